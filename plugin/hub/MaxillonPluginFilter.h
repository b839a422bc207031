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


namespace mx {

class CPRControllerMXAdd;
class ImageExport;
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

class MaxillonPluginFilter : public MXPluginHub, public MXFRFeedbackReporterDelegate {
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

    void _checkExecutableName();

    // ---- Version checks, update check and usage ping (hub::Updates) ---------------------------
    hub::Updates updates() const { return hub::Updates(pluginVersion_); }

    // ---- Hooks and observers (hub::HostHooks) -------------------------------------------------
    void undoManagerCheckpointNotificationObserver(const platform::Notification& notification);
    // ---- Implant planning entries ----
    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) when a value is not a number or all four are 0.
    std::optional<std::pair<platform::Point2D, platform::Point2D>> _relativePointsForRoi(const ROIPtr& roi) const override;
    // Stores `roi` as the implant axis of the current section, relative to the section centre.
    void _saveImplantParentROI(const ROIPtr& roi);
    // Asks before an implant edit erases the current section's drill volume; true when the edit
    // may go on (the user agreed, or no question was asked), false on "No".
    bool roiEditingWarning() override;
    void alertDeleteAllROI();
    void moveXTransverseViewRoiWithDistance(float distance);
    void moveYTransverseViewRoiWithDistance(float distance);
    bool moveXCPRViewRoisWithDistance(float step);
    void rotateImplantWithDeltaBLAngle(float delta);
    void rotateImplantWithDeltaMDAngle(float delta);
    void flip() override;
    float yCprViewFromYTransverseView(float y, const ROIPtr& roi) const override;
    void displayTransverseViewICPModelUniqueOutline() override;
    // Redraws the implant marks of the panoramic view, section by section.
    void cprViewRoiRefresh() override;
    // Redraws the current section's regions on the middle transverse view.
    void loadROIfromDIC() override;
    // Asks first ("Delete Implant"), then deletes the implant of the key (running `whenConfirmed`
    // just before).
    void deleteImplantParentROIForTspKey(const QString& tspKey, std::function<void()> whenConfirmed = {}) override;

    // ---- Services of the hub for the implant planning (see MXPluginHub) ----
    void _closeAllRoiInfoPanels() override;
    int currentMXTool() const override;
    bool transverseViewIsZooming() const override;
    void setTransverseViewIsZooming(bool flag) override;
    void renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red, float green,
                             float blue) override;
    void deleteImplantActorsForKey(const QString& key) override;
    void selectImplantIn3DView(const QString& key) override;
    void _displayTransverseViewModelOutlines() override;
    void _displayTransverseViewImplantOutline() override;
    void displayTransverseViewOutlineForModelAtIndex(int slot) override;
    void displayTransverseViewUniqueOutlineForModelAtIndex(int slot) override;
    // The transverse-plane outlines (MaxillonPluginFilterOutlines.cpp): the implant contours' regions
    // removed; the matching model's regions removed; the regions of one comment replaced by
    // contours (u, v in mm; each implant contour styled by its own section record).
    void _deleteTransverseViewImplantOutline();
    void deleteTransverseViewICPModelOutline() override;
    void _displayTransverseViewROIOutlineForPoints(const QList<QList<QPointF>>* points, const QString& commentTitle,
                                                   const QString& implantKey = QString());
    // The plane of the current section in the 3D view (from the transverse image's corners), and
    // the angle of a section's plane to the patient's Y axis (degrees).
    void _render3DTspPlane();
    double angleBetweenTspPlaneAndYAxisAtTsp(float tsp) const;
    void drawDynamicNervePoint() override;
    void _displayNerveCurvesOnCprView() override;
    void toogleImplantInformationPanel() override;
    void showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) override;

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
    static float _lengthBetweenPoint(QPointF a, QPointF b);
    // The drill-volume warning before an implant moves: true when the move may go on.
    bool drillVolumeWarningAllowsEditing();

    // ---- Nerve canals (cpr::NerveMarks, cpr::NerveCanals; MaxillonPluginFilterNerves.cpp) -------
    // Relative coordinates (mm from the transverse image centre) of an image point, and back.
    platform::Point2D _tvRelativeCoordinateFromPoint(QPointF imagePoint) const;
    QPointF _pointFromRelativeCoordinates(platform::Point2D relative) const;
    // A new oval region on the middle transverse view at `imagePoint`: a dot for radius 0, else a
    // circle of the radius (mm).
    ROIPtr _nervePointROIWithPoint(QPointF imagePoint, float radius) const;
    // A point of the current section on the middle transverse view (image pixels); refused with an
    // error line outside the image or when not finite, with an alert when it would cross the other
    // canal or the section shows the other canal.
    void addNervePointLeft(const MyPoint& point) override;
    void addNervePointRight(const MyPoint& point) override;
    void _addNervePointFromCPRViewLeft(bool left, const MyPoint& point);
    bool _crossNerveForNervePointRight(bool right);
    void render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) override;
    // A stored radius kept within (0, 7.5] mm; MXNerveRadius when it is not a usable number.
    static float boundedNerveRadius(float radius);

    // ---- Moving the arch curve (cpr::CurveMove, cpr::CurveEditGuard; MaxillonPluginFilterCurveMove.cpp) ----
    void moveCurvedPath(float dz);
    float _cprViewCurDCMWidthInMm() const;
    void moveCurvedPathRelative(float relativeHeight) override;
    float MPRView1DCMHeightInMM() const;
    void _restorePreviousCurvedPath();
    // The JPEG export (MaxillonPluginFilterImageExport.cpp): one exporter at a time.
    void launchImageExportWindow();
    void _stopImageExport();
    std::shared_ptr<ImageExport> imageExport() const;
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
    bool _containsImplantIncludeDiscard(bool includeDiscarded);

    // ---- Application menu (hub::Menu) ------------------------------------------------------------
    hub::Menu& menu() { return menu_; }
    const hub::Menu& menu() const { return menu_; }
    void configureUndoMenuItems() override { menu_.configureUndoMenuItems(); }
    void resetUndoManager() override { menu_.resetUndoManager(); }
    void disableUndoManager() override { menu_.disableUndoManager(); }
    void enableUndoManager() override { menu_.enableUndoManager(); }
    // The menu's check (hub::Updates::checkNow).
    void _checkForUpdates() { updates().checkNow(); }

    // ---- Planning archives and arch positions (hub::PlanArchive, hub::ArchPositions) ------------
    bool archivePluginObjects() override;
    void _archivePluginObjectsAfterDelay() override;
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() override;
    void srViewWillClose() override;
    void setCurrentCurvedPathPosition(qint64 position) override;
    bool isCurvedPathAPlaneCurve() override;
    void resetData() override;
    // Completes the nerve radius dictionary: every nerve section without a radius gets MXNerveRadius.
    void _loadNerveRadiusDic();
    void render3DNerves() override;

    // ---- 3D window (hub::View3DWindow) ---------------------------------------------------------
    // Opens the host's 3D window for planning; shows it again when it exists.
    void openSRViewer();
    void shouldOpenSRView() override;
    void render3DTspPlane() override;
    // The implant axis end points of a section in 3D (see MXPluginHub).
    bool computeP0(double p0[3], double p1[3], const QString& key) override;
    // The 3D window's section slider moves the section.
    void moveTransverseSection(float position) override;
    void undo() override;
    void redo() override;
    void configureMenuItems() override;

    // ---- Hub services --------------------------------------------------------------------------
    void message(const QString& message, float value, int integer);
    void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) override;

    // Alerts of the hub.
    void _alertWithLocalizedTitle(const QString& title, const QString& message);
    qint64 _alertWithLocalizedTitle(const QString& title, const QString& message, const QString& firstButtonTitle,
                                    const QString& secondButtonTittle);
    static void _alertPluginUpdateAvailable(const QString& version);
    static void _alertPluginIsUpToDate();
    static void _alertPluginUpdateError();
    void _alertSingleNervePoint();
    void _alertCrossNerves();
    void _alertHoros();
    void _alertSRControllerShouldOpen();
    // The rebuild's "Error" alert; the reason, when given, follows the text.
    void _alertChangePixDataError(const QString& reason = QString());
    void _alertImplantDeletionForTspKey(const QString& tspKey, std::function<void()> whenConfirmed = {});
    // Deletes the implant of the key (nothing when the guide question is answered No or there is
    // no record); `beforeDeletion` runs once the deletion is sure to happen.
    void _deleteImplantParentROIForTspKey(const QString& tspKey, std::function<void()> beforeDeletion = {});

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

    // ---- Implant panel services (see MXPluginHub) ----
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
