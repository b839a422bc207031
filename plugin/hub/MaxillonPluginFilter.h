#pragma once
// The plug-in's principal class: the filter the host loads, starts from a 2D viewer and stops when
// the planning workspace (the host's curved-reformation window) closes, and the hub that holds the
// state of one planning run for every other part of the plug-in.
//
// Load (initPlugin), start (filterImage) and stop (windowWillCloseNotificationObserver) run their
// steps in a fixed order that the rest of the plug-in relies on; see the .cpp file. Everything else
// reaches the running instance through MaxillonPluginFilter::plugin().
//
// The run's containers are keyed by the section key of a transverse section (the section position
// along the arch curve rounded to two decimals, formatted "%f", see ftspKeyWithFtsp).
//
// Main thread only, except the background snapshot archive (see archivePluginObjects).
#include <QDateTime>
#include <QSet>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/BoxedValues.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXFeedbackReporter.h"
#include "plugin/services/MXPluginHub.h"


class WaitRendering;

namespace mx {

class CPRControllerMXAdd;
class MXAboutWindowController;
class MXAddStudyWindowController;
class MXDrillGuide;
class MXImplantInfoWindowController;
class MXPreferences;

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
    // Builds the workspace (called by filterImage only).
    void configurePlugin();

    // The running filter: the instance the host registered under the bundle's first menu title,
    // looked up once at the first call (nullptr for the life of the process when that failed).
    static MaxillonPluginFilter* plugin();
    // The filter of the running planning run, for the blocks the hub queues on the main thread
    // (null outside a run once the filter is gone).
    static MaxillonPluginFilter* selfForBlock;
    // The plug-in bundle's "CFBundleVersion".
    static QString pluginVersion();

    void _checkExecutableName();
    // Observer of every window-will-close notification; acts only for the CPR window (the stop).
    void windowWillCloseNotificationObserver(const platform::Notification& notification);
    // Puts back the CT voxels changed by drill and hole volumes.
    void _restoreROIVolumesPixels();
    // Puts back the CT voxels under a section's burned drill or hole volume.
    void revertROIVolume(const TransverseViewData& record);
    // Closes the CPR window, which stops the run.
    void close();

    // ---- Version checks, update check and usage ping ----------------------------------------
    static bool _isVersion(const QString& a, const QString& lowerThenVersion);
    bool _isOsiriXVersionLowerThanVersion(const QString& version) const;
    bool _isOsiriXVersionHigherThenMaxAuthorizedVersion() const;
    // The latest version when it is newer than the running one; nullopt otherwise, with `error`
    // set to 1 (no address to ask) or 2 (no answer) on failure and 0 otherwise.
    std::optional<QString> _pluginRequiredUpdateWithError(int* error);
    void _checkPluginUpdate();
    void _stats();

    // ---- Hooks and observers -----------------------------------------------------------------
    void aspectsHook();
    void aspectHookCPRStraigthenedView();
    void _didSetToolIndex(int index);
    void restoreCPRViewFrame();
    void _configureFlip();
    void addNotificationsObservers();
    void NSWindowDidBecomeKeyNotificationObserver(const platform::Notification& notification);
    // Removable hook tokens of this run (empty outside a run).
    const std::vector<platform::HookToken>& aspectArray() const { return aspectArray_; }

    // Handlers of the host's notifications (filled in by the implant planning).
    void roiSelected(const platform::Notification& notification);
    void roiRemovedFromArray(const platform::Notification& notification);
    void _implantDidChangeNotificationObserver(const platform::Notification& notification);
    void osirixDrawObjectNotificationObserver(const platform::Notification& notification);
    void NSViewFrameDidChangeNotificationObserver(const platform::Notification& notification);
    void osirixROIChangeNotificationObserver(const platform::Notification& notification);
    void OsirixDeletedCurvedPathNotificationOberver(const platform::Notification& notification);
    void undoManagerCheckpointNotificationObserver(const platform::Notification& notification);
    void observeValueForKeyPath(const QString& keyPath);
    // ---- Implant planning entries ----
    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) when a value is not a number or all four are 0.
    std::optional<std::pair<platform::Point2D, platform::Point2D>> _relativePointsForRoi(const ROIPtr& roi) const;
    // Stores `roi` as the implant axis of the current section, relative to the section centre.
    void _saveImplantParentROI(const ROIPtr& roi);
    void roiEditingWarning() override;
    bool checkDrillGuideRenderingAllowsEditing() override;
    void alertDeleteAllROI();
    void moveXTransverseViewRoiWithDistance(float distance);
    void moveYTransverseViewRoiWithDistance(float distance);
    bool moveXCPRViewRoisWithDistance(float step);
    void rotateImplantWithDeltaBLAngle(float delta);
    void rotateImplantWithDeltaMDAngle(float delta);
    void flip() override;
    float yCprViewFromYTransverseView(float y, const ROIPtr& roi) const;
    void displayTransverseViewICPModelUniqueOutline();
    // Redraws the implant marks of the panoramic view, section by section.
    void cprViewRoiRefresh();
    // Redraws the current section's regions on the middle transverse view.
    void loadROIfromDIC();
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
    void generateDrillGuideForPreview() override;
    void _displayTransverseViewModelOutlines() override;
    void _displayTransverseViewImplantOutline() override;
    void drawDynamicNervePoint() override;
    void _displayNerveCurvesOnCprView() override;
    void toogleImplantInformationPanel() override;
    void showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) override;

    // ---- Application menu ----------------------------------------------------------------------
    void addMenu();
    void removeMenu();
    QMenu* applicationMenu() const { return appMenu_.data(); }

    // ---- Planning archives and arch positions ------------------------------------------------
    QString dataPathForPathName(const QString& pathName);
    std::optional<QByteArray> dataForPathName(const QString& pathName);
    void archivePluginObjects() override;
    void archivePluginObjectsForCurvedPathPosition(qint64 position);
    void _archivePluginObjectsDictionaryForCurrentCurvedPathPosition();
    void _archivePluginObjectsAfterDelay() override;
    void unarchivePluginObjects();
    void unarchiveCurvedPathForCurvedPathPosition(qint64 position);
    void unarchivePluginObjectsForCurvedPathPosition(qint64 position);
    void _checkIfImplantExist();
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    void removeDepreciatedPaths();
    // The objects dictionary of the current arch position, keys in the order they are written.
    // Asks the user nothing (a background archive calls it too).
    std::vector<std::pair<QString, QVariant>> pluginObjectsEntries();
    // Writes an objects file (any thread); false (logged) when it cannot be written.
    static bool writePluginObjects(const std::vector<std::pair<QString, QVariant>>& entries, const QString& path);
    // Writes a curve file (any thread); false when it cannot be written.
    static bool writeCurve(const CPRCurvedPath& curve, const QString& path);
    // Logs that a plan file could not be written and tells the user (on the main thread).
    static void reportPlanNotSaved(const QString& path, const QString& error);
    // Copies a damaged stored file to "<file>.damaged-<yyyyMMddHHmmss>" (once per file and run).
    void keepDamagedCopy(const QString& path);
    // A plan file could not be written during this run.
    bool planSaveFailed() const { return planSaveFailed_; }
    // Reads and writes the arch-position file "DENTAL-CPT" (nullopt when absent or unreadable).
    std::optional<qint64> storedCurvedPathPosition();
    bool storeCurvedPathPosition(qint64 position);

    void setCurrentCurvedPathPosition(qint64 position);
    void resetArchivedPluginObjects();
    void noCurvedPathForPositionAlert();
    void clearPath();
    bool isCurvedPathAPlaneCurve() override;
    bool _alertShouldFixCurvedPathNotPlanar(bool notPlanar);
    void _checkCurvedPath(CPRCurvedPath* ignored = nullptr);
    // Clears the plan data of the current arch position: the plug-in's 3D actors, the section records
    // and marks with their regions, the nerve points and radii.
    void resetData();
    // Clears the section records and panoramic marks only (implant actors, both dictionaries, the
    // current record and mark, the regions of the middle transverse and panoramic views) and lets
    // the implant panel reload.
    void deleteAllTransverseAndCPRViewData();
    // Completes the nerve radius dictionary: every nerve section without a radius gets MXNerveRadius.
    void _loadNerveRadiusDic();
    void render3DNerves();
    // Whether stored plan files of the current position are kept from being overwritten by the
    // plan in memory (a restored plan the user has not agreed to give up yet).
    bool storedPlanProtected() const { return storedPlanProtected_; }

    // ---- 3D window -----------------------------------------------------------------------------
    void openSRViewer();
    void _loadSRViewer();
    void shouldOpenSRView();
    void render3DTspPlane() override;

    // ---- Slice interval check (before the CPR window opens) ----------------------------------
    void _checkPixInterval();

    // ---- Hub services --------------------------------------------------------------------------
    void message(const QString& message, float value, int integer);
    void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key, std::shared_ptr<MXDrillGuide> guide);
    void restoreDrillGuide(std::shared_ptr<MXDrillGuide> guide);

    // Alerts of the hub.
    void _alertWithLocalizedTitle(const QString& title, const QString& message);
    qint64 _alertWithLocalizedTitle(const QString& title, const QString& message, const QString& firstButtonTitle,
                                    const QString& secondButtonTittle);
    void _alertPluginUpdateAvailable(const QString& version);
    void _alertPluginIsUpToDate();
    void _alertPluginUpdateError();
    void _alertSingleNervePoint();
    void _alertCrossNerves();
    void _alertHoros();
    void _alertSRControllerShouldOpen();
    void _alertChangePixDataError();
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
    // The image the CPR window's "ImplantInfo" toolbar item was last given ("ImplantInfo" or
    // "ImplantInfoDisabled"; empty before the first update).
    QString implantInfoToolbarImageName() const { return implantInfoToolbarImageName_; }
    void undo() override;
    void redo() override;
    void deleteDrillSleeveActorForKey(const QString& key) override;
    void setImplantTubeActorsOpacity(double opacity) override;

    // ---- Windows of the application menu, help and support mail ----
    // The preferences window (made on first use, kept for the life of the filter), shown in front.
    void _openPreferencesWindow();
    // The About window, likewise.
    void _openAboutWindow();
    // Asks first (Continue / Cancel), then opens a new window that adds a blank CBCT study for a
    // new patient to the host database.
    void _addBlankCT();
    MXPreferences* preferencesWindowController() const { return prefWindowController_.get(); }
    MXAboutWindowController* aboutWindowController() const { return aboutWindowController_.get(); }
    MXAddStudyWindowController* addStudyWindowController() const { return addStudyWindowController_.get(); }
    // Opens the help page of the maker's web site (setting "MXWebServerURL") in the browser.
    void openHelpUrl();
    // A new mail to the support address (setting "MXSupportMailAddress") with the subject "Bug report".
    void sendBugReportMail();
    // A new mail to the support address with `subject` and a body naming the host and the plug-in
    // versions; nothing without a subject or without a support address.
    static void sendMailWithSubject(const QString& subject);

private:
    void createRunContainers();
    // Marks the middle transverse and panoramic views for display.
    void updatePlanningViews();
    // The panoramic reformation view of the run (null without a CPR window).
    CPRStraightenedView* panoramicReformationView() const;
    void releaseRunState();
    void removeObservers();
    QByteArray planFingerprint();
    void moveTransverseViewRoi(double dx, double dy);
    void rotateImplant(float deltaBL, float deltaMD);
    void protectStoredPlan();
    // True while the stored plan is protected and the plan in memory is still the one it was then.
    bool storedPlanStillProtected();
    void restoredCurveNotPlanar();
    void append3DPluginObjectsEntries(std::vector<std::pair<QString, QVariant>>& entries);

    // Host objects and flags of the run that only the hub keeps (the rest is in MXPluginHub).
    QString pluginVersion_;
    std::unique_ptr<CPRControllerMXAdd> cprExtensions_;
    std::unique_ptr<MXImplantInfoWindowController> implantInfoWindowController_;
    QString implantInfoToolbarImageName_;
    // Windows of the application menu: kept for the life of the filter.
    std::unique_ptr<MXPreferences> prefWindowController_;
    std::unique_ptr<MXAboutWindowController> aboutWindowController_;
    std::unique_ptr<MXAddStudyWindowController> addStudyWindowController_;
    bool didCrashAtStart_ = false;
    bool planSaveFailed_ = false;
    QSet<QString> keptDamagedFiles_;

    // Hooks, observers, menu.
    std::vector<platform::HookToken> aspectArray_;
    std::vector<platform::ObservationToken> kvoTokens_;
    platform::ObservationToken cprViewFrameToken_;
    QPointer<QMenu> appMenu_;

    // Archives.
    std::optional<QDateTime> delayedArchiveDate_;
    bool storedPlanProtected_ = false;
    QByteArray protectedPlanFingerprint_;
    QString storedPlanProtectedKey_;
};

// The series' unique file name reduced to [A-Za-z0-9._-] (every other character becomes "_"), so
// that it can be part of a file name inside the archive folder.
QString sanitizedUniqueFileName(const QString& name);

// Replaces each "%@" of `format` by the next argument, in order.
QString stringWithFormat(const QString& format, const QStringList& arguments);

}  // namespace mx
