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
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include <QMainWindow>
#include <QMenu>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/plugins/PluginFilter.h"
#include "host/surface/SRController.h"
#include "host/view2d/ROI.h"
#include "platform/BoxedValues.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "plugin/core/MXFeedbackReporter.h"

class CPRController;
class CPRCurvedPath;
class CPRTransverseView;
class CPRView;
class QMainWindow;
class QMenu;
class SRController;
class SRView;
class WaitRendering;

namespace mx {

class CPRControllerMXAdd;
class CPRViewData;
class MX3DPoint;
class MXArticulator;
class MXCatalogueDyn;
class MXDrillGuide;
class MXUndoManager;
class TransverseViewData;

using TransverseViewDataPtr = std::shared_ptr<TransverseViewData>;
using CPRViewDataPtr = std::shared_ptr<CPRViewData>;
using MX3DPointPtr = std::shared_ptr<MX3DPoint>;
using TransverseViewDataDic = QMap<QString, TransverseViewDataPtr>;

// Build-time constants of this build.
inline constexpr bool MXPluginRequiresOsiriX = true;
inline constexpr bool MXIsBetaVersion = false;
inline constexpr char MXBetaVersion[] = "5.9.20220325";
inline constexpr char MXMainExecutableNameRequired[] = "OsiriX";
inline constexpr char MXMainExecutableMinVersionRequired[] = "14.0.1";
inline constexpr char MXMainExecutableMaxVersionRequired[] = "14.1.0";
// Default nerve canal radius (mm).
inline constexpr float MXNerveRadius = 1.25f;
// The throttle of the delayed archive request (seconds).
inline constexpr double MXAutoArchiveDelayInSeconds = 10.0;

// Notifications of the plug-in.
inline constexpr char MXPluginOffNotification[] = "PluginOffNotification";
inline constexpr char MXImplantDidChangeNotification[] = "ImplantChanged";
inline constexpr char MXTSPChangedNotification[] = "TSPChanged";
inline constexpr char MXDeletedCurvedPathNotification[] = "MPROsirixDeletedCurvedPathNotification";

class MaxillonPluginFilter : public PluginFilter, public MXFRFeedbackReporterDelegate {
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
    // The plug-in bundle's "CFBundleVersion".
    static QString pluginVersion();
    // A planning run is active.
    static bool isPluginON();

    void _checkExecutableName();
    bool isOsiriX() const { return _isOsiriX; }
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
    void roiEditingWarning();
    bool checkDrillGuideRenderingAllowsEditing();
    void alertDeleteAllROI();
    void moveXTransverseViewRoiWithDistance(float distance);
    void moveYTransverseViewRoiWithDistance(float distance);
    bool moveXCPRViewRoisWithDistance(float step);
    void rotateImplantWithDeltaBLAngle(float delta);
    void rotateImplantWithDeltaMDAngle(float delta);
    void flip();
    float yCprViewFromYTransverseView(float y, const ROIPtr& roi) const;
    void displayTransverseViewICPModelUniqueOutline();
    // Redraws the implant marks of the panoramic view, section by section.
    void cprViewRoiRefresh();
    // Redraws the current section's regions on the middle transverse view.
    void loadROIfromDIC();

    // ---- Application menu ----------------------------------------------------------------------
    void addMenu();
    void removeMenu();
    QMenu* applicationMenu() const { return appMenu_.data(); }

    // ---- Planning archives and arch positions ------------------------------------------------
    QString dataPathForPathName(const QString& pathName);
    std::optional<QByteArray> dataForPathName(const QString& pathName);
    void archivePluginObjects();
    void archivePluginObjectsForCurvedPathPosition(qint64 position);
    void _archivePluginObjectsDictionaryForCurrentCurvedPathPosition();
    void _archivePluginObjectsAfterDelay();
    void unarchivePluginObjects();
    void unarchiveCurvedPathForCurvedPathPosition(qint64 position);
    void unarchivePluginObjectsForCurvedPathPosition(qint64 position);
    void _checkIfImplantExist();
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    void removeDepreciatedPaths();
    // The objects dictionary of the current arch position, keys in the order they are written.
    // With `snapshot` the 3D view's jaw question is not asked (background archives never ask).
    std::vector<std::pair<QString, QVariant>> pluginObjectsEntries(bool snapshot = false);
    // Writes an objects file (any thread); false (logged) when it cannot be written.
    static bool writePluginObjects(const std::vector<std::pair<QString, QVariant>>& entries, const QString& path);
    // Reads and writes the arch-position file "DENTAL-CPT" (nullopt when absent or unreadable).
    std::optional<qint64> storedCurvedPathPosition();
    bool storeCurvedPathPosition(qint64 position);

    void setCurrentCurvedPathPosition(qint64 position);
    qint64 currentCurvedPathPosition() const { return _currentCurvedPathPosition; }
    void resetArchivedPluginObjects();
    void noCurvedPathForPositionAlert();
    void clearPath();
    bool isCurvedPathAPlaneCurve();
    bool _alertShouldFixCurvedPathNotPlanar(bool notPlanar);
    void _checkCurvedPath(CPRCurvedPath* ignored = nullptr);
    // Clears the run's section data, nerves and implant actors.
    void resetData();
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
    void render3DTspPlane();
    SRView* getSRView() const;

    // ---- Slice interval check (before the CPR window opens) ----------------------------------
    void _checkPixInterval();

    // ---- Hub services --------------------------------------------------------------------------
    static QString formatFloat(float value);
    void message(const QString& message, float value, int integer);
    void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key, std::shared_ptr<MXDrillGuide> guide);
    void restoreDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    static QString ftspKeyWithFtsp(float ftsp);
    CPRCurvedPath* transverseViewCurvedPath() const;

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
    void _alertImplantDeletionForTspKey(const QString& tspKey);
    void _deleteImplantParentROIForTspKey(const QString& tspKey);

    // Crash reporter delegate.
    QString feedbackDisplayName() const override;
    QString feedbackDisplayVersion() const override;

    // ---- Accessors -----------------------------------------------------------------------------
    CPRController* cprController() const { return _cprController.data(); }
    QMainWindow* window() const { return _window.data(); }
    CPRView* cprView() const { return _cprView.data(); }
    CPRTransverseView* transverseView() const { return _transverseView.data(); }
    // The CPR controller's arch curve (always the controller's current one; null without a run).
    CPRCurvedPath* curvedPath() const;
    SRController* srController() const { return _srController.data(); }
    void setSrController(SRController* controller);
    MXCatalogueDyn* catalogue() const { return _catalogue.get(); }
    MXUndoManager* undoManager() const { return _undoManager.get(); }
    MXArticulator* articulator() const { return _articulator; }
    void setArticulator(MXArticulator* articulator) { _articulator = articulator; }
    CPRControllerMXAdd* cprExtensions() const { return _cprExtensions.get(); }

    TransverseViewDataDic& transverseViewDataDic() { return _transverseViewDataDic; }
    TransverseViewDataPtr transverseViewData() const { return _transverseViewData; }
    void setTransverseViewData(TransverseViewDataPtr record) { _transverseViewData = std::move(record); }
    QMap<QString, CPRViewDataPtr>& cprViewDataDic() { return _cprViewDataDic; }
    QMap<QString, platform::Point2D>& nervePointDicLeft() { return _nervePointDicLeft; }
    QMap<QString, platform::Point2D>& nervePointDicRight() { return _nervePointDicRight; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicLeft() { return _3DPointsNerveDicLeft; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicRight() { return _3DPointsNerveDicRight; }
    const QMap<QString, float>& nerveRadiusDic() const { return _nerveRadiusDic; }
    QMap<QString, float>& mutableNerveRadiusDic() { return _nerveRadiusDic; }
    QVariantMap& modelsDictionary() { return _modelsDictionary; }
    QVariantList& clippingPlanePositionArray() { return _clippingPlanePositionArray; }
    QStringList& implant3DKeysToDelete() { return _implant3DKeysToDelete; }
    QStringList& implantCprViewKeysToDelete() { return _implantCprViewKeysToDelete; }
    bool containersExist() const { return containersExist_; }

    float ftsp() const { return _ftsp; }
    QString ftspKey() const { return _ftspKey; }
    void setTransverseSectionPosition(float position) { _transverseSectionPosition = position; }
    float transverseSectionPosition() const { return _transverseSectionPosition; }
    QString selectedFtspKey() const { return _selectedFtspKey; }
    void setSelectedFtspKey(const QString& key) { _selectedFtspKey = key; }
    qint64 indexOfSelectedImplant() const { return _indexOfSelectedImplant; }
    void setIndexOfSelectedImplant(qint64 index) { _indexOfSelectedImplant = index; }
    bool XFlipped() const { return _XFlipped; }
    bool YFlipped() const { return _YFlipped; }
    void setYFlipped(bool flag) { _YFlipped = flag; }
    float transverseViewOriginX() const { return _transverseViewOriginX; }
    void setTransverseViewOriginX(float x) { _transverseViewOriginX = x; }
    QString mxUniqueFileName() const { return _mxUniqueFileName; }
    qint32 sessionId() const { return _sessionId; }

    bool isClosing() const { return _isClosing; }
    bool isRestoringTVD() const { return _isRestoringTVD; }
    bool ROIVolumeIsComputing() const { return _ROIVolumeIsComputing; }
    void setROIVolumeIsComputing(bool flag) { _ROIVolumeIsComputing = flag; }
    bool topTransverseViewDidDrag() const { return _topTransverseViewDidDrag; }
    void setTopTransverseViewDidDrag(bool flag) { _topTransverseViewDidDrag = flag; }
    bool middleTransverseViewDidDrag() const { return _middleTransverseViewDidDrag; }
    void setMiddleTransverseViewDidDrag(bool flag) { _middleTransverseViewDidDrag = flag; }
    bool shouldRestoreCurvedPath() const { return _shouldRestoreCurvedPath; }
    bool srWindowDidMiniaturized() const { return _srWindowDidMiniaturized; }
    void setSrWindowDidMiniaturized(bool flag) { _srWindowDidMiniaturized = flag; }
    bool shouldOpenSRViewAfterCurvedPathEdit() const { return _shouldOpenSRViewAfterCurvedPathEdit; }
    void setShouldOpenSRViewAfterCurvedPathEdit(bool flag) { _shouldOpenSRViewAfterCurvedPathEdit = flag; }
    bool checkClippedIsoSurface() const { return _checkClippedIsoSurface; }
    bool nerveRadiusIsDragged() const { return _nerveRadiusIsDragged; }
    bool curvedPathIsMovingOnZAxis() const { return _curvedPathIsMovingOnZAxis; }

private:
    void createRunContainers();
    void releaseRunState();
    void removeObservers();
    QByteArray planFingerprint();
    void moveTransverseViewRoi(double dx, double dy);
    void rotateImplant(float deltaBL, float deltaMD);
    void protectStoredPlan();
    // True while the stored plan is protected and the plan in memory is still the one it was then.
    bool storedPlanStillProtected();
    void restoredCurveNotPlanar();
    void append3DPluginObjectsEntries(std::vector<std::pair<QString, QVariant>>& entries, bool snapshot);

    // Host objects of the run.
    QString _pluginVersion;
    QPointer<CPRController> _cprController;
    QPointer<QMainWindow> _window;
    QPointer<CPRView> _cprView;
    QPointer<CPRTransverseView> _transverseView;
    QPointer<SRController> _srController;
    std::unique_ptr<MXCatalogueDyn> _catalogue;
    std::unique_ptr<MXUndoManager> _undoManager;
    MXArticulator* _articulator = nullptr;
    std::unique_ptr<CPRControllerMXAdd> _cprExtensions;

    // Containers of the run.
    bool containersExist_ = false;
    TransverseViewDataDic _transverseViewDataDic;
    TransverseViewDataPtr _transverseViewData;
    QMap<QString, CPRViewDataPtr> _cprViewDataDic;
    CPRViewDataPtr _cprViewData;
    QMap<QString, platform::Point2D> _nervePointDicLeft, _nervePointDicRight;
    QMap<QString, MX3DPointPtr> _3DPointsNerveDicLeft, _3DPointsNerveDicRight;
    QMap<QString, float> _nerveRadiusDic;
    QVariantMap _modelsDictionary;
    QVariantList _clippingPlanePositionArray;
    QStringList _implant3DKeysToDelete, _implantCprViewKeysToDelete;

    // Selection and view state.
    float _ftsp = 0.0f;
    QString _ftspKey;
    float _transverseSectionPosition = 0.0f;
    qint64 _currentCurvedPathPosition = 0;
    QString _selectedFtspKey;
    qint64 _indexOfSelectedImplant = 0;
    bool _XFlipped = false, _YFlipped = false;
    float _transverseViewOriginX = 0.0f;
    QString _mxUniqueFileName;
    qint32 _sessionId = 0;

    // Flags.
    bool _isOsiriX = true;
    bool _isClosing = false;
    bool _didCrashAtStart = false;
    bool _isRestoringTVD = false;
    bool _ROIVolumeIsComputing = false;
    bool _topTransverseViewDidDrag = false, _middleTransverseViewDidDrag = false, _bottomTransverseViewDidDrag = false;
    bool _shouldRestoreCurvedPath = false;
    bool _srWindowDidMiniaturized = false;
    bool _nerveRadiusIsDragged = false;
    bool _shouldOpenSRViewAfterCurvedPathEdit = false;
    bool _checkClippedIsoSurface = false;
    bool _curvedPathIsMovingOnZAxis = false;
    bool isRoiRefreshing = false;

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

// The process-wide state shared by the principal class's parts (one copy per process).
struct MXGlobals {
    // Creates the global property dictionary when it does not exist yet; called once at load.
    static void initGlobals();
    // 2D viewer (boxed reference) -> that run's panoramic mark dictionary.
    static QMap<const void*, QMap<QString, CPRViewDataPtr>*>* MPRPropertyDic_cprViewDataDic;
    static bool isPluginON;
    static MaxillonPluginFilter* selfForBlock;
    static bool needCPRViewRrefresh;
    static bool _curvedPathIsDragging;
    static bool _transverseViewIsDragging;
    static ROIPtr previousParentROI;
    static std::shared_ptr<CPRCurvedPath> _previousCPRCurvedPath;
    static float previousClippingRangeThickness;
};

}  // namespace mx
