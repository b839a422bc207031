#pragma once
// The plug-in's principal class: the filter the host loads, starts from a 2D viewer and stops when
// the planning workspace (the host's curved-reformation window) closes, and the hub that holds the
// state of one planning run for every other part of the plug-in.
//
// Load (initPlugin), start (filterImage, which builds the workspace through hub::Run) and stop
// (hub::Run::windowWillCloseNotificationObserver) run their steps in a fixed order that the rest of
// the plug-in relies on; see the .cpp files. The roles split from this class (hub::PlanArchive,
// hub::ArchPositions, hub::HostHooks, hub::AppWindows, hub::View3DWindow, hub::Toolbar, hub::Run,
// hub::Menu) are owned by it and read the run's state through it. Everything else reaches the
// running instance through MaxillonPluginFilter::plugin().
//
// The run's containers are keyed by the section key of a transverse section (the section position
// along the arch curve rounded to two decimals, formatted "%f", see ftspKeyWithFtsp).
//
// Main thread only, except the background snapshot archive (see archivePluginObjects).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/view2d/MyPoint.h"
#include "platform/BoxedValues.h"
#include "platform/Events.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXFeedbackReporter.h"
#include "plugin/hub/Menu.h"
#include "plugin/hub/Updates.h"
#include "plugin/hub/AppWindows.h"
#include "plugin/hub/ArchPositions.h"
#include "plugin/hub/HostHooks.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/hub/Run.h"
#include "plugin/hub/Toolbar.h"
#include "plugin/hub/View3DWindow.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"


namespace mx {

class CPRControllerMXAdd;
class MXImplantInfoWindowController;

// Build-time constants of this build.
inline constexpr bool MXPluginRequiresOsiriX = true;
inline constexpr bool MXIsBetaVersion = false;
inline constexpr char MXBetaVersion[] = "5.9.20220325";
inline constexpr char MXMainExecutableNameRequired[] = "OsiriX";
inline constexpr char MXMainExecutableMinVersionRequired[] = "14.0.1";
inline constexpr char MXMainExecutableMaxVersionRequired[] = "14.1.0";
// The throttle of the delayed archive request (seconds).
inline constexpr double MXAutoArchiveDelayInSeconds = 10.0;

// It is also the run's services (MXRunServices) and, for now, the 3D view's (MXView3DServices,
// forwarded to the run's 3D view in View3DServices.cpp).
class MaxillonPluginFilter : public MXPluginHub,
                             public MXRunServices,
                             public MXView3DServices,
                             public MXFRFeedbackReporterDelegate {
public:
    MaxillonPluginFilter();
    ~MaxillonPluginFilter() override;
    MaxillonPluginFilter(const MaxillonPluginFilter&) = delete;
    MaxillonPluginFilter& operator=(const MaxillonPluginFilter&) = delete;

    // ---- Host entry points ------------------------------------------------------------------
    void initPlugin() override;
    long filterImage(const QString& menuName) override;

    // The running filter: the instance the host registered under the bundle's first menu title,
    // looked up once at the first call (nullptr for the life of the process when that failed).
    static MaxillonPluginFilter* plugin();
    // The filter of the running planning run, for the blocks the hub queues on the main thread
    // (null outside a run once the filter is gone).
    static MaxillonPluginFilter* selfForBlock;
    // The plug-in bundle's "CFBundleVersion".
    static QString pluginVersion();

    void checkExecutableName();

    // ---- Version checks, update check and usage ping (hub::Updates) ---------------------------
    hub::Updates updates() const { return hub::Updates(pluginVersion_); }

    // ---- Hooks and observers (hub::HostHooks) -------------------------------------------------
    void undoManagerCheckpointNotificationObserver(const platform::Notification& notification);
    // ---- Services of the run and of its 3D view (see MXRunServices, MXView3DServices) ----
    void renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red, float green,
                             float blue) override;
    void deleteImplantActorsForKey(const QString& key) override;
    void selectImplantIn3DView(const QString& key) override;
    void render3DTspPlane() override;
    void render3DNerves() override;
    void render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) override;
    std::optional<QList<QList<QPointF>>> cachedModelOutlineAtTsp(float tsp, int slot) override;
    std::optional<QList<QList<QPointF>>> modelOutlineAtTsp(float tsp, int slot) override;
    bool isInMatchingMode() override;
    QList<int> matchedModelSlots() override;
    QMap<QString, QList<QList<QPointF>>> implantContoursAtCurrentTsp() override;
    float importedModelOpacity(int slot) override;
    void toogleImplantInformationPanel() override;

    // ---- Key and mouse events of the workspace --------------------------------------------------
    // The host's events: true when the plug-in consumed the event (the host then does nothing with
    // it). See MaxillonPluginFilterEvents.cpp.
    bool handleEvent(const platform::Event& event, QObject* viewer) override;
    // The nerve point of the current section is being dragged.
    static bool nervePointIsDragged();
    // The event time of the last guarded action (seconds; 0 before the first).
    double lastEventTimestamp() const { return lastEventTimestamp_; }
    // The repeat guard: more than 0.3 s since the last guarded action.
    bool repeatGuardPasses(const platform::Event& event) const;
    // A view point of a nerve point drag kept 15 view units inside every edge of a view of `size`
    // (the upper bound first, so 15 wins in a view narrower than 30).
    static QPointF clampedNervePointDragLocation(QPointF viewPoint, QSizeF size);
    // The radius (mm) of a nerve circle dragged to `imagePoint` about `centre`, at most 7.5.
    static float nerveRadiusForDrag(QPointF centre, QPointF imagePoint, double pixelSpacingX);
    static float lengthBetweenPoint(QPointF a, QPointF b);
    // The drill-volume warning before an implant moves: true when the move may go on.
    bool drillVolumeWarningAllowsEditing();

    // The JPEG export (cpr::ImageExportHolder): one exporter at a time.
    void launchImageExportWindow();
    void configureMaximizeViewMenuItems() override;

    // ---- Toolbar of the workspace (hub::Toolbar) and the plan queries ----------------------------
    // The host's toolbar entry: items of the workspace's toolbar and of the 3D window's mini
    // toolbars (null outside a run or for another window).
    QAction* toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) override;
    void toolBarUpdate() override;
    void didSetOsiriXTool() override;
    bool containsObjects() override;
    bool containsImplant();
    bool containsImplantExcludedDiscard();
    bool containsImplantIncludeDiscard(bool includeDiscarded);

    // ---- Application menu (hub::Menu) ------------------------------------------------------------
    hub::Menu& menu() { return menu_; }
    const hub::Menu& menu() const { return menu_; }
    void configureUndoMenuItems() override { menu_.configureUndoMenuItems(); }
    void resetUndoManager() override { menu_.resetUndoManager(); }
    void disableUndoManager() override { menu_.disableUndoManager(); }
    void enableUndoManager() override { menu_.enableUndoManager(); }
    // The menu's check (hub::Updates::checkNow).
    void checkForUpdates() { updates().checkNow(); }

    // ---- Planning archives and arch positions (hub::PlanArchive, hub::ArchPositions) ------------
    bool archivePluginObjects() override;
    void archivePluginObjectsAfterDelay() override;
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() override;
    void srViewWillClose() override;
    void setCurrentCurvedPathPosition(qint64 position) override;
    bool isCurvedPathAPlaneCurve() override;
    void resetData() override;

    // ---- 3D window (hub::View3DWindow) ---------------------------------------------------------
    // Opens the host's 3D window for planning; shows it again when it exists.
    void openSRViewer();
    void shouldOpenSRView() override;
    // The 3D window's section slider moves the section.
    void moveTransverseSection(float position) override;
    void undo() override;
    void redo() override;
    void configureMenuItems() override;

    // ---- Hub services --------------------------------------------------------------------------
    void message(const QString& message, float value, int integer);
    void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) override;

    // Alerts of the hub.
    void alertWithLocalizedTitle(const QString& title, const QString& message);
    qint64 alertWithLocalizedTitle(const QString& title, const QString& message, const QString& firstButtonTitle,
                                    const QString& secondButtonTittle);
    static void alertPluginUpdateAvailable(const QString& version);
    static void alertPluginIsUpToDate();
    static void alertPluginUpdateError();
    void alertHoros();
    void alertSRControllerShouldOpen();
    // The rebuild's "Error" alert; the reason, when given, follows the text.
    void alertChangePixDataError(const QString& reason = QString());
    void alertImplantDeletionForTspKey(const QString& tspKey, std::function<void()> whenConfirmed = {});

    // Crash reporter delegate.
    QString feedbackDisplayName() const override;
    QString feedbackDisplayVersion() const override;

    // ---- Hub-only accessors ------------------------------------------------------------------
    CPRControllerMXAdd* cprExtensions() const { return cprExtensions_.get(); }
    // The implant information panel of the run (null until it was first shown).
    MXImplantInfoWindowController* implantInfoWindowController() const override { return implantInfoWindowController_.get(); }
    // Creates the implant information panel on first use, shows it when hidden and selects the
    // current section's key in it.
    void showImplantInformationPanel();
    // Hides the implant information panel when it is shown.
    void hideImplantInformationPanel();

    // ---- Implant panel services (see MXRunServices, MXView3DServices) ----
    void implantROIInfo() override;
    void toolBarUpdateShouldDisable(bool disable) override;
    void deleteDrillSleeveActorForKey(const QString& key) override;
    void setImplantTubeActorsOpacity(double opacity) override;


private:
    void moveTransverseViewRoi(double dx, double dy);
    void rotateImplant(float deltaBL, float deltaMD);

    // Host objects and flags of the run that only the hub keeps (the rest is in MXPluginHub).
    QString pluginVersion_;
    std::unique_ptr<CPRControllerMXAdd> cprExtensions_;
    std::unique_ptr<MXImplantInfoWindowController> implantInfoWindowController_;
    bool didCrashAtStart_ = false;

    // Events.
    double lastEventTimestamp_ = 0.0;


    // The application menu of the run (reads the run's controllers and replaces the undo manager).
    friend class hub::Menu;
    hub::Menu menu_{*this};

    // ---- Roles of the run split from this class (each reads the run's state through the class) ----
public:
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
    hub::Run& run() { return run_; }
    const hub::Toolbar& toolbar() const { return toolbar_; }

private:
    friend class hub::PlanArchive;
    friend class hub::ArchPositions;
    friend class hub::HostHooks;
    friend class hub::View3DWindow;
    friend class hub::Toolbar;
    friend class hub::Run;
    hub::PlanArchive planArchive_{*this};
    hub::ArchPositions archPositions_{*this};
    hub::HostHooks hostHooks_{*this};
    hub::AppWindows appWindows_;
    hub::View3DWindow view3DWindow_{*this};
    hub::Toolbar toolbar_{*this};
    hub::Run run_{*this};
};

// Replaces each "%@" of `format` by the next argument, in order.
QString stringWithFormat(const QString& format, const QStringList& arguments);

}  // namespace mx
