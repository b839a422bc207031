#pragma once
// The plug-in's principal class: the filter the host loads, starts from a 2D viewer and stops when
// the planning workspace (the host's curved-reformation window) closes, and the hub that holds the
// state of one planning run for every other part of the plug-in.
//
// Load (initPlugin), start (filterImage, which builds the workspace through hub::Run) and stop
// (hub::Run::windowWillCloseNotificationObserver) run their steps in a fixed order that the rest of
// the plug-in relies on; see the .cpp files. The roles of the run (hub::Run, hub::PlanArchive,
// hub::ArchPositions, hub::HostHooks, hub::AppWindows, hub::View3DWindow, hub::Toolbar, hub::Menu,
// hub::ImplantPanel, hub::WorkspaceInput, and the services other folders call: hub::RunServices,
// hub::View3DServices) are owned by it; it hands each role, by reference, the groups of the run's
// state (MXRunState) that role reads and writes, and a role keeps what no other part uses (the run
// keeps the workspace window's extensions, the plan archive the series' file name and the session
// id). Roles call each other through the accessors below. hub::Alerts and hub::PlanQueries are made
// on the spot. Everything else reaches the running instance through
// MaxillonPluginFilter::plugin() or the services.
//
// The features' records of the run (the workspace's, cpr::RunRecords, the implant planning's,
// implant::RunRecords, and the models', models::RunRecords) live in the run's registry; the
// principal class reaches the first two through cprRecords() and implantRecords(), the models'
// (the folder it does not include) through MXModelServices, and says when each group is cleared.
// The workspace's and the implant planning's are keyed by the section key of a transverse section
// (the section position along the arch curve rounded to two decimals, formatted "%f", see
// ftspKeyWithFtsp).
//
// Main thread only, except the background snapshot archive (see archivePluginObjects).
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/Events.h"
#include "plugin/core/MXFeedbackReporter.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/hub/AppWindows.h"
#include "plugin/hub/ArchPositions.h"
#include "plugin/hub/HostHooks.h"
#include "plugin/hub/ImplantPanel.h"
#include "plugin/hub/Menu.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/hub/Run.h"
#include "plugin/hub/RunServices.h"
#include "plugin/hub/Toolbar.h"
#include "plugin/hub/Updates.h"
#include "plugin/hub/View3DServices.h"
#include "plugin/hub/View3DWindow.h"
#include "plugin/hub/WorkspaceInput.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"


namespace mx {

class CPRControllerMXAdd;

// Build-time constants of this build.
inline constexpr bool MXPluginRequiresOsiriX = true;
inline constexpr bool MXIsBetaVersion = false;
inline constexpr char MXBetaVersion[] = "5.9.20220325";
inline constexpr char MXMainExecutableNameRequired[] = "OsiriX";
inline constexpr char MXMainExecutableMinVersionRequired[] = "14.0.1";
inline constexpr char MXMainExecutableMaxVersionRequired[] = "14.1.0";
// The throttle of the delayed archive request (seconds).
inline constexpr double MXAutoArchiveDelayInSeconds = 10.0;

// The host's entry points and the run's state; what the run does is in the roles it owns.
class MaxillonPluginFilter : public MXPluginHub, public MXFRFeedbackReporterDelegate {
public:
    MaxillonPluginFilter();
    ~MaxillonPluginFilter() override;
    MaxillonPluginFilter(const MaxillonPluginFilter&) = delete;
    MaxillonPluginFilter& operator=(const MaxillonPluginFilter&) = delete;

    // ---- Host entry points ------------------------------------------------------------------
    void initPlugin() override;
    long filterImage(const QString& menuName) override;
    // The host's events: true when the plug-in consumed the event (hub::WorkspaceInput).
    bool handleEvent(const platform::Event& event, QObject* viewer) override;
    // The host's toolbar entry: items of the workspace's toolbar and of the 3D window's mini
    // toolbars (null outside a run or for another window; hub::Toolbar).
    QAction* toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) override;

    // The running filter: the instance the host registered under the bundle's first menu title,
    // looked up once at the first call (nullptr for the life of the process when that failed).
    static MaxillonPluginFilter* plugin();
    // The filter of the running planning run, for the blocks the hub queues on the main thread
    // (null outside a run once the filter is gone).
    static MaxillonPluginFilter* selfForBlock;
    // The plug-in bundle's "CFBundleVersion".
    static QString pluginVersion();
    // The version read at the load (empty before it).
    const QString& loadedVersion() const { return pluginVersion_; }

    // The services of the run and of its 3D view (hub::RunServices, hub::View3DServices).
    MXRunServices& runServices() override { return runServices_; }
    MXView3DServices& view3DServices() override { return view3DServices_; }

    // Crash reporter delegate.
    QString feedbackDisplayName() const override;
    QString feedbackDisplayVersion() const override;

    // The curved-reformation window's extensions of the run (null outside a run).
    CPRControllerMXAdd* cprExtensions() const { return run_.cprExtensions(); }

    // ---- Run state only the hub's roles use --------------------------------------------------------
    // The curved-reformation workspace's records of the run (views, nerve canals, burned volumes).
    cpr::RunRecords& cprRecords() { return cpr::RunRecords::of(*this); }
    // The implant planning's records of the run (section records, current section, selection).
    implant::RunRecords& implantRecords() { return implant::RunRecords::of(*this); }
    // Binds the middle transverse view and the panoramic pane (at the first draw of the former).
    void bindPlanningViews(CPRTransverseView* transverseView, CPRView* cprView) {
        cprRecords().transverseView = transverseView;
        cprRecords().cprView = cprView;
    }
    // The run's records exist (from the workspace's build to the stop).
    bool containersExist() const { return state_.flags.containersExist; }
    // The arch position (0, 1 or 2) whose plan is open.
    qint64 currentCurvedPathPosition() const { return state_.section.currentCurvedPathPosition; }
    // The 3D window opens after the first curve edit (the run started without a curve).
    bool shouldOpenSRViewAfterCurvedPathEdit() const { return state_.flags.shouldOpenSRViewAfterCurvedPathEdit; }

    // ---- Roles of the run --------------------------------------------------------------------------
    // Version checks, update check and usage ping for the running version.
    hub::Updates updates() const { return hub::Updates(pluginVersion_); }
    hub::Menu& menu() { return menu_; }
    const hub::Menu& menu() const { return menu_; }
    hub::PlanArchive& planArchive() { return planArchive_; }
    const hub::PlanArchive& planArchive() const { return planArchive_; }
    hub::ArchPositions& archPositions() { return archPositions_; }
    hub::HostHooks& hostHooks() { return hostHooks_; }
    const hub::HostHooks& hostHooks() const { return hostHooks_; }
    // The windows of the application menu: kept for the life of the filter.
    hub::AppWindows& appWindows() { return appWindows_; }
    const hub::AppWindows& appWindows() const { return appWindows_; }
    hub::View3DWindow& view3DWindow() { return view3DWindow_; }
    hub::Toolbar& toolbar() { return toolbar_; }
    const hub::Toolbar& toolbar() const { return toolbar_; }
    hub::Run& run() { return run_; }
    hub::ImplantPanel& implantPanel() { return implantPanel_; }
    hub::WorkspaceInput& workspaceInput() { return workspaceInput_; }
    const hub::WorkspaceInput& workspaceInput() const { return workspaceInput_; }

private:
    void checkExecutableName();

    // The services other folders call (they live as long as the filter's other members).
    hub::RunServices runServices_{*this, state_};
    hub::View3DServices view3DServices_{*this};
    // The version read at the load.
    QString pluginVersion_;
    // The run (it keeps the curved-reformation window's extensions, which go after the roles below
    // when the filter goes).
    hub::Run run_{*this, state_};
    hub::ImplantPanel implantPanel_{*this};
    bool didCrashAtStart_ = false;

    hub::WorkspaceInput workspaceInput_{*this};

    hub::Menu menu_{*this, state_.host, state_.flags};
    hub::PlanArchive planArchive_{*this, state_};
    hub::ArchPositions archPositions_{*this, state_};
    hub::HostHooks hostHooks_{*this, state_};
    hub::AppWindows appWindows_;
    hub::View3DWindow view3DWindow_{*this, state_.host, state_.flags};
    hub::Toolbar toolbar_{*this, state_.host};
};

// Replaces each "%@" of `format` by the next argument, in order.
QString stringWithFormat(const QString& format, const QStringList& arguments);

}  // namespace mx
