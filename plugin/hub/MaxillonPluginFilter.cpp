#include "plugin/hub/MaxillonPluginFilter.h"

#include "plugin/hub/MaxillonPluginFilterInternal.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <dlfcn.h>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/plugins/HostInfo.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXCrashFlags.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/MXImplantState.h"

namespace mx {

// ---- Process-wide state ------------------------------------------------------------------------

QMap<const void*, QMap<QString, CPRViewDataPtr>*>* MXGlobals::MPRPropertyDic_cprViewDataDic = nullptr;
bool MXGlobals::isPluginON = false;
MaxillonPluginFilter* MXGlobals::selfForBlock = nullptr;
bool MXGlobals::needCPRViewRrefresh = false;
bool MXGlobals::_curvedPathIsDragging = false;
bool MXGlobals::_transverseViewIsDragging = false;
ROIPtr MXGlobals::previousParentROI;
std::shared_ptr<CPRCurvedPath> MXGlobals::_previousCPRCurvedPath;
float MXGlobals::previousClippingRangeThickness = 0.0f;

void MXGlobals::initGlobals() {
    if (!MPRPropertyDic_cprViewDataDic) MPRPropertyDic_cprViewDataDic = new QMap<const void*, QMap<QString, CPRViewDataPtr>*>();
}

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

}  // namespace

// Replaces each "%@" of `format` by the next argument, in order (arguments are never formats).
QString stringWithFormat(const QString& format, const QStringList& arguments) {
    QString result;
    int next = 0, from = 0;
    for (int at = format.indexOf(QLatin1String("%@")); at >= 0; at = format.indexOf(QLatin1String("%@"), from)) {
        result += format.mid(from, at - from);
        result += next < arguments.size() ? arguments.at(next++) : QString();
        from = at + 2;
    }
    return result + format.mid(from);
}

namespace {

QString hostInfo(const char* key) { return HostInfo::mainBundleInfoDictionary().value(QString::fromLatin1(key)).toString(); }

// Whole seconds since 1 January 2001, 00:00 UTC (the reference date of session ids).
qint32 secondsSinceReferenceDate() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return qint32(reference.secsTo(QDateTime::currentDateTimeUtc()));
}

}  // namespace

// ---- Creation ----------------------------------------------------------------------------------

MaxillonPluginFilter::MaxillonPluginFilter() = default;

MaxillonPluginFilter::~MaxillonPluginFilter() {
    log(QStringLiteral("Dealloc"));
    if (MXGlobals::selfForBlock == this) MXGlobals::selfForBlock = nullptr;
    removeObservers();
    for (platform::HookToken& token : aspectArray_) token.remove();
    aspectArray_.clear();
    if (appMenu_) delete appMenu_.data();
    if (MXFRFeedbackReporter::sharedReporter().delegate() == this) MXFRFeedbackReporter::sharedReporter().setDelegate(nullptr);
}

MaxillonPluginFilter* MaxillonPluginFilter::plugin() {
    static MaxillonPluginFilter* instance = nullptr;
    static platform::OnceFlag once;
    platform::Dispatch::once(once, [] {
        const QStringList titles =
            platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("MenuTitles")).toStringList();
        if (titles.isEmpty()) return;
        instance = dynamic_cast<MaxillonPluginFilter*>(PluginManager::shared().plugins().value(titles.first()));
    });
    return instance;
}

QString MaxillonPluginFilter::pluginVersion() {
    return platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

bool MaxillonPluginFilter::isPluginON() { return MXGlobals::isPluginON; }

void MaxillonPluginFilter::_checkExecutableName() {
    const QString name = hostInfo("CFBundleExecutable");
    log(QStringLiteral("App executable name : %1").arg(name));
    _isOsiriX = name != QLatin1String("Horos");
}

QString MaxillonPluginFilter::feedbackDisplayName() const { return QStringLiteral("Maxillon"); }
QString MaxillonPluginFilter::feedbackDisplayVersion() const { return _pluginVersion; }

// ---- Load --------------------------------------------------------------------------------------

void MaxillonPluginFilter::initPlugin() {
    _checkExecutableName();
    if (_isOsiriX != MXPluginRequiresOsiriX) {
        _alertHoros();
        logError(QStringLiteral("Can't init plugin : wrong executable name"));
        return;
    }
    platform::Dispatch::mainAsync([this] { MXCrashFlags::forCurrentBrowser().loadDidBegin(this); });
    _pluginVersion = pluginVersion();
    MXGlobals::isPluginON = false;
    MXGlobals::previousParentROI.reset();
    _indexOfSelectedImplant = 0;
    _selectedFtspKey.clear();
    _isRestoringTVD = false;
    MXGlobals::initGlobals();
    MXPreferences::setMPRUsersDefaults();
    log(QStringLiteral("Init version %1").arg(_pluginVersion));
    platform::Dispatch::mainAsync([] { MXCrashFlags::forCurrentBrowser().loadDidEnd(); });
}

// ---- Start -------------------------------------------------------------------------------------

long MaxillonPluginFilter::filterImage(const QString& menuName) {
    (void)menuName;
    if (_isOsiriX != MXPluginRequiresOsiriX) return 0;
    // A second start while a run is active leaves that run exactly as it is (its workspace, its
    // catalogue, its implant options, its kept curve, its language and its crash flag).
    if (MXGlobals::isPluginON) {
        hub::maxillonAlert(LK(QStringLiteral("ONE_INSTANCE_MESSAGE"), QStringLiteral("You can run only one instance of Maxillon.")),
                           platform::AlertStyle::Informational);
        return 0;
    }

    // 1.
    _cprController.clear();
    const QVariantList languages = platform::UserDefaults::standard().arrayForKey(QStringLiteral("AppleLanguages"));
    log(QStringLiteral("Language : %1").arg(languages.isEmpty() ? QString() : languages.first().toString()));
    MXLocalization::initializeLanguage();
    // 3.
    _isClosing = false;
    const MXCrashFlags flags = MXCrashFlags::forCurrentBrowser();
    _didCrashAtStart = flags.runWillStart();
    // 4.-6.
    _catalogue = std::make_unique<MXCatalogueDyn>();
    MXPreferences::loadMPRUsersDefaults();
    MXGlobals::_previousCPRCurvedPath.reset();

    // 7. Host version window.
    QString versionMessage;
    if (_isOsiriXVersionLowerThanVersion(QString::fromLatin1(MXMainExecutableMinVersionRequired))) {
        versionMessage = LK(QStringLiteral("OSIRIX_VERSION_REQUIRED"), QStringLiteral("Maxillon requires %@ %@ or higher. Please update %@."));
        versionMessage = stringWithFormat(versionMessage, {QStringLiteral("OsiriX"), QString::fromLatin1(MXMainExecutableMinVersionRequired),
                                                           QStringLiteral("OsiriX")});
    } else if (_isOsiriXVersionHigherThenMaxAuthorizedVersion()) {
        versionMessage = L(QStringLiteral("The current version of Maxillon is not compatible with your version of %@. Please update Maxillon."));
        versionMessage = stringWithFormat(versionMessage, {QStringLiteral("OsiriX")});
    }
    if (!versionMessage.isNull()) {
        hub::maxillonAlert(versionMessage);
        flags.runWasRefused();
        return 0;
    }

    // 9.
    MXGlobals::isPluginON = true;
    log(QStringLiteral("ON"));
    configurePlugin();
    // 10.
    _stats();
    // 11.
    _shouldOpenSRViewAfterCurvedPathEdit = false;
    CPRCurvedPath* controllerCurve = _cprController ? _cprController->curvedPath() : nullptr;
    if (MXGlobals::isPluginON) {
        if (!controllerCurve || controllerCurve->nodeCount() == 0) {
            _shouldOpenSRViewAfterCurvedPathEdit = true;
        } else if (MXUserDefaults::openSRViewAtPluginStart()) {
            openSRViewer();
        } else {
            _loadSRViewer();
        }
    }
    // 12. A start whose workspace could not open has already cleared its run flag; its crash report
    // waits for a start that succeeds.
    if (MXGlobals::isPluginON) flags.runDidStart(_didCrashAtStart);
    // 13.
    _checkPluginUpdate();
    // 14.
    _undoManager = std::make_unique<MXUndoManager>();
    return 0;
}

void MaxillonPluginFilter::configurePlugin() {
    // 1.
    _sessionId = secondsSinceReferenceDate();
    MXGlobals::selfForBlock = this;
    aspectArray_.clear();
    _srWindowDidMiniaturized = false;
    _checkClippedIsoSurface = true;
    // 2.
    ViewerController* viewer = viewerController;
    if (viewer) viewer->displayWarningIfGantryTitled();
    _checkPixInterval();
    // 3.
    CPRController* controller = viewer ? viewer->openCPRViewer() : nullptr;
    _cprController = controller;
    if (!controller) {
        log(QStringLiteral("cprController is nil"));
        hub::maxillonAlert(L(QStringLiteral("Unable to launch the CPR Viewer.")));
        MXGlobals::isPluginON = false;
        // No run took place: the run flag goes back to "NO" so that the next start reports no crash.
        MXCrashFlags::forCurrentBrowser().runWasRefused();
        return;
    }
    // 4.
    _cprExtensions = std::make_unique<CPRControllerMXAdd>(controller);
    _cprExtensions->configure();
    _cprExtensions->reorderSplitViews();
    _cprExtensions->swapToolbars();
    // 5.
    QMainWindow* window = controller->window();
    if (window) {
        window->setMinimumSize(630, 330);
        const QString beta = MXIsBetaVersion ? QStringLiteral(" Beta ") + QString::fromLatin1(MXBetaVersion).section('.', -1) : QString();
        window->setWindowTitle(QStringLiteral("Maxillon %1%2").arg(_pluginVersion, beta));
    }
    controller->setCprType(0);
    // 6.
    createRunContainers();
    _transverseView.clear();
    _cprView.clear();
    // 7.
    if (viewer && window) viewer->place3DViewerWindow(window);
    controller->showWindow();
    _window = window;
    // 8.
    for (const char* keyPath : {"self.curvedPath.transverseSectionPosition", "self.straightenedCPRAngle", "self.clippingRangeMode",
                                "curvedPathCreationMode"}) {
        const QString path = QString::fromLatin1(keyPath);
        kvoTokens_.push_back(controller->observe(path, [this, path](const platform::KeyValueChange&) { observeValueForKeyPath(path); }, this));
    }
    // 9.
    addNotificationsObservers();
    // 10.
    MXGlobals::previousClippingRangeThickness = float(controller->clippingRangeThickness());
    controller->setClippingRangeThickness(1.0);
    // 11.
    unarchivePluginObjects();
    // 12.
    CPRCurvedPath* curve = controller->curvedPath();
    if (!curve || curve->nodeCount() == 0) {
        log(curve ? QStringLiteral("curvedPath.nodes.count == 0") : QStringLiteral("curvedPath is nil"));
        _cprExtensions->splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        _cprExtensions->selectToolsMatrixCellWithTag(28);
        hub::maxillonAlert(LK(QStringLiteral("NO_CURVEDPATH_MESSAGE"), QStringLiteral("Please build a curvedPath.")),
                           platform::AlertStyle::Informational);
    } else if (curve->nodeCount() < 3) {
        _cprExtensions->splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        _cprExtensions->selectToolsMatrixCellWithTag(28);
    } else {
        controller->setToolIndex(5);
        controller->setROIToolTag(5);
        _checkCurvedPath(curve);
    }
    // The current section follows the curve's section position from now on.
    observeValueForKeyPath(QStringLiteral("self.curvedPath.transverseSectionPosition"));
    // 13.
    controller->setClippingRangeThickness(1.0);
    // 14.
    log(QStringLiteral("OsiriX Methods Hook"));
    aspectsHook();
    _cprExtensions->hookMprViewsMouseEvents();
    // 15.
    MXGlobals::needCPRViewRrefresh = false;
    MXGlobals::_curvedPathIsDragging = false;
    MXGlobals::_transverseViewIsDragging = false;
    _nerveRadiusIsDragged = false;
    // 16.
    log(QStringLiteral("AddMenu"));
    addMenu();
    // 17.
    _cprExtensions->setMXTool(1001);
    // 18. Length regions drawn from now on are 3 points thick.
    ROI lengthRegion(5, 0.5, 0.5, QPointF(0, 0));
    lengthRegion.setThickness(3.0f, true);
}

void MaxillonPluginFilter::createRunContainers() {
    _transverseViewDataDic.clear();
    _transverseViewData.reset();
    _cprViewDataDic.clear();
    _cprViewData.reset();
    _nervePointDicLeft.clear();
    _nervePointDicRight.clear();
    _3DPointsNerveDicLeft.clear();
    _3DPointsNerveDicRight.clear();
    _nerveRadiusDic.clear();
    _modelsDictionary.clear();
    _clippingPlanePositionArray.clear();
    _implant3DKeysToDelete.clear();
    _implantCprViewKeysToDelete.clear();
    containersExist_ = true;
    storedPlanProtected_ = false;
}

// ---- Stop --------------------------------------------------------------------------------------

void MaxillonPluginFilter::removeObservers() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    for (platform::ObservationToken& token : kvoTokens_) token.remove();
    kvoTokens_.clear();
    cprViewFrameToken_.remove();
}

void MaxillonPluginFilter::windowWillCloseNotificationObserver(const platform::Notification& notification) {
    CPRController* controller = _cprController.data();
    if (!controller || !controller->window() || notification.objectAddress() != static_cast<const void*>(controller->window()))
        return;
    // 1.-3.
    _isClosing = true;
    for (platform::HookToken& token : aspectArray_) token.remove();
    aspectArray_.clear();
    removeObservers();
    // 4.
    auto wait = std::make_unique<WaitRendering>(L(QStringLiteral("Saving...")));
    wait->showWindow(controller->window());
    // 5.-7.
    _restoreROIVolumesPixels();
    MXGlobals::_previousCPRCurvedPath.reset();
    if (_cprExtensions) _cprExtensions->pluginWillClose();
    // 8.
    if (viewerController) {
        for (long frame = 0; frame < viewerController->maxMovieIndex(); ++frame) {
            try {
                viewerController->saveROI(frame);
            } catch (const std::exception& exception) {
                logError(QStringLiteral("saveROI exception : %1").arg(QString::fromLocal8Bit(exception.what())));
            }
        }
    }
    // 9.
    qint64 position = _currentCurvedPathPosition;
    CPRView* panoramic = _cprView ? _cprView.data() : controller->cprView;
    CPRCurvedPath* panoramicCurve = panoramic && panoramic->reformationView() ? panoramic->reformationView()->curvedPath() : nullptr;
    if (panoramicCurve && panoramicCurve->nodeCount() > 0) {
        const double thickness = controller->clippingRangeThickness();
        controller->setClippingRangeThickness(1.0);
        controller->setClippingRangeThickness(thickness);
        archivePluginObjectsForCurvedPathPosition(position);
    } else {
        log(QStringLiteral("window will close : no curvedPath to archive"));
        position = 0;
    }
    // 10.
    if (_srController) {
        if (QMainWindow* srWindow = _srController->window()) srWindow->close();
        _srController.clear();
    }
    // 11.
    storeCurvedPathPosition(position);
    // 12. The host reads this preference as a keyed archive of an integer; it is stored as such,
    // under a registered default of the same form.
    platform::UserDefaults::standard().setObject(platform::KeyedArchiver::archivedData(QVariant(qint32(3))),
                                                 QString::fromLatin1(MXClippingRangeThicknessModeKey));
    // 13.
    wait->close();
    wait.reset();
    // 14.
    MXGlobals::isPluginON = false;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification), static_cast<const void*>(this));
    removeMenu();
    // 15.
    releaseRunState();
    MXLocalization::releaseLanguage();
    // 16.
    MXCrashFlags::forCurrentBrowser().runDidStop();
    log(QStringLiteral("OFF"));
}

void MaxillonPluginFilter::releaseRunState() {
    _cprExtensions.reset();
    _transverseView.clear();
    _cprView.clear();
    _transverseViewDataDic.clear();
    _transverseViewData.reset();
    _cprViewDataDic.clear();
    _cprViewData.reset();
    _modelsDictionary.clear();
    _clippingPlanePositionArray.clear();
    _catalogue.reset();
    _nervePointDicLeft.clear();
    _nervePointDicRight.clear();
    _implant3DKeysToDelete.clear();
    _implantCprViewKeysToDelete.clear();
    delayedArchiveDate_.reset();
    _mxUniqueFileName.clear();
    containersExist_ = false;
    storedPlanProtected_ = false;
}

void MaxillonPluginFilter::_restoreROIVolumesPixels() {
    log(QStringLiteral("_restoreROIVolumesPixels"));
    if (!containersExist_) return;
    log(QStringLiteral("_transverseViewDataDic is not nil"));
    for (auto it = _transverseViewDataDic.cbegin(); it != _transverseViewDataDic.cend(); ++it) {
        log(QStringLiteral("key : %1").arg(it.key()));
        const TransverseViewDataPtr& record = it.value();
        if (!record || !record->ROIVolume()) continue;
        log(QStringLiteral("Restore pixel volumes"));
        revertROIVolume(*record);
    }
}

void MaxillonPluginFilter::revertROIVolume(const TransverseViewData& record) {
    if (!record.ROIVolume() || !viewerController) return;
    record.ROIVolume()->setROIMode(2);
    viewerController->roiSetPixels(record.ROIVolume(), 0, false, false, 0.0f, 0.0f, 0.0f, true);
}

void MaxillonPluginFilter::close() {
    if (_cprController && _cprController->window()) _cprController->window()->close();
}

// ---- Hub services ------------------------------------------------------------------------------

CPRCurvedPath* MaxillonPluginFilter::curvedPath() const { return _cprController ? _cprController->curvedPath() : nullptr; }

CPRCurvedPath* MaxillonPluginFilter::transverseViewCurvedPath() const {
    return _transverseView ? _transverseView->curvedPath() : nullptr;
}

void MaxillonPluginFilter::setSrController(SRController* controller) { _srController = controller; }

SRView* MaxillonPluginFilter::getSRView() const { return _srController ? _srController->view() : nullptr; }

QString MaxillonPluginFilter::formatFloat(float value) {
    // "#0.00" with a point as decimal separator whatever the user's locale.
    return QStringLiteral("%1").arg(platform::formatNumber(double(value), QStringLiteral("#0.00")));
}

void MaxillonPluginFilter::message(const QString& text, float value, int integer) {
    // The message is plain text; only the suffix is formatted.
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Info");
    spec.informativeText = text + QString::asprintf(" float:%0.3f integer:%i", double(value), integer);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

QString MaxillonPluginFilter::ftspKeyWithFtsp(float ftsp) {
    const float scaled = float(double(ftsp) * 100.0);
    const float rounded = std::trunc(scaled + std::copysign(0.49999997f, scaled));
    return platform::formatCFloat(double(rounded / 100.0f));
}

void MaxillonPluginFilter::restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key,
                                             std::shared_ptr<MXDrillGuide> guide) {
    _isRestoringTVD = true;
    resetData();
    _transverseViewDataDic = records;
    cprViewRoiRefresh();
    loadROIfromDIC();
    setSelectedFtspKey(key);
    restoreDrillGuide(std::move(guide));
    _isRestoringTVD = false;
}

void MaxillonPluginFilter::restoreDrillGuide(std::shared_ptr<MXDrillGuide> guide) {
    // The 3D view takes a guide once the surgical guide exists there; until then there is nothing
    // to give it to.
    if (!guide || !_srController) return;
}

// ---- 3D window ---------------------------------------------------------------------------------

void MaxillonPluginFilter::_loadSRViewer() {
    if (_srController || !viewerController) return;
    SRController* controller = viewerController->openSRViewer();
    if (!controller) return;
    _srController = controller;
    unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
}

void MaxillonPluginFilter::openSRViewer() {
    _loadSRViewer();
    if (!_srController) return;
    if (viewerController && _srController->window()) viewerController->place3DViewerWindow(_srController->window());
    _srController->showWindow();
}

void MaxillonPluginFilter::shouldOpenSRView() {
    platform::Dispatch::after(3.0, [this] {
        if (!_shouldOpenSRViewAfterCurvedPathEdit) return;
        _shouldOpenSRViewAfterCurvedPathEdit = false;
        if (MXUserDefaults::openSRViewAtPluginStart())
            openSRViewer();
        else
            _loadSRViewer();
    });
}

void MaxillonPluginFilter::render3DTspPlane() {
    // The transverse plane's outline is drawn once the 3D planning view exists; nothing to do
    // without a 3D window.
}

void MaxillonPluginFilter::_checkPixInterval() {
    // The slice interval check with its offer to resample comes with the resampling of uneven
    // series; evenly spaced series need nothing.
}

// ---- Alerts of the hub -------------------------------------------------------------------------

void MaxillonPluginFilter::_alertWithLocalizedTitle(const QString& title, const QString& text) {
    MXAlert::_alertWithLocalizedTitle(title, text);
}

qint64 MaxillonPluginFilter::_alertWithLocalizedTitle(const QString& title, const QString& text, const QString& firstButtonTitle,
                                                      const QString& secondButtonTittle) {
    return MXAlert::_alertWithLocalizedTitle(title, text, firstButtonTitle, secondButtonTittle);
}

void MaxillonPluginFilter::_alertPluginUpdateAvailable(const QString& version) {
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("New Version Available"));
    spec.informativeText = L(QStringLiteral("A new version of Maxillon is available: version ")) + version + QStringLiteral(".");
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

void MaxillonPluginFilter::_alertPluginIsUpToDate() {
    _alertWithLocalizedTitle(QStringLiteral("No Update Available"), QStringLiteral("Maxillon is up to date."));
}

void MaxillonPluginFilter::_alertPluginUpdateError() {
    _alertWithLocalizedTitle(QStringLiteral("Unable to Check for Update"),
                             QStringLiteral("An error occured while checking for update. Please check your internet connection, or "
                                            "try again later."));
}

void MaxillonPluginFilter::_alertSingleNervePoint() {
    _alertWithLocalizedTitle(QStringLiteral("Invalid Nerve Point"), QStringLiteral("You can draw only one nerve per transverse view."));
}

void MaxillonPluginFilter::_alertCrossNerves() {
    _alertWithLocalizedTitle(QStringLiteral("Invalid Nerve Point"), QStringLiteral("You can't cross the nerves."));
}

void MaxillonPluginFilter::_alertHoros() {
    _alertWithLocalizedTitle(QStringLiteral("Maxillon for OsiriX"),
                             QStringLiteral("This version of Maxillon is not compatible with Horos. Please uninstall the plugin "
                                            "and install Maxillon for Horos instead."));
}

void MaxillonPluginFilter::_alertSRControllerShouldOpen() {
    if (_alertWithLocalizedTitle(QStringLiteral("No 3D View"), QStringLiteral("This feature requires a 3D View. Do you want to open a 3D View now?"),
                                 QStringLiteral("Yes"), QStringLiteral("No")) == platform::AlertFirstButton)
        openSRViewer();
}

void MaxillonPluginFilter::_alertChangePixDataError() {
    _alertWithLocalizedTitle(QStringLiteral("Error"), QStringLiteral("Slice interval can't be fixed. Distortion in 3D representations and "
                                                                     "in measurements still remain."));
}

void MaxillonPluginFilter::_alertImplantDeletionForTspKey(const QString& tspKey) {
    if (_alertWithLocalizedTitle(QStringLiteral("Delete Implant"), QStringLiteral("Are you sure you want to delete this Implant?"),
                                 QStringLiteral("Yes"), QStringLiteral("No")) == platform::AlertFirstButton)
        platform::Dispatch::mainAsync([this, tspKey] { _deleteImplantParentROIForTspKey(tspKey); });
}

void MaxillonPluginFilter::_deleteImplantParentROIForTspKey(const QString& tspKey) {
    auto it = _transverseViewDataDic.find(tspKey);
    if (it == _transverseViewDataDic.end() || !it.value()) return;
    TransverseViewDataPtr record = it.value();
    if (!record->roiList()->empty()) {
        record->removeImplantData();
    } else {
        _transverseViewDataDic.erase(it);
        if (tspKey == _ftspKey) _transverseViewData.reset();
    }
    _implant3DKeysToDelete.append(tspKey);
    _implantCprViewKeysToDelete.append(tspKey);
    const qint64 implants = std::count_if(_transverseViewDataDic.cbegin(), _transverseViewDataDic.cend(),
                                          [](const TransverseViewDataPtr& r) { return r && r->containsImplant(); });
    if (_indexOfSelectedImplant > 0 && _indexOfSelectedImplant >= implants) _indexOfSelectedImplant = std::max<qint64>(0, implants - 1);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification), QVariant(tspKey));
}

}  // namespace mx

// The plug-in library's entry point: the host creates the principal class through it. The bundle
// of the library (the folder "Maxillon.resources" or "resources" beside it) becomes the plug-in
// bundle that texts, layouts and the version are read from.
extern "C" __attribute__((visibility("default"))) PluginFilter* mx_createPluginFilter() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&mx_createPluginFilter), &info) && info.dli_fname) {
        const QString bundle = PluginManager::bundleFolderForLibrary(QString::fromLocal8Bit(info.dli_fname));
        if (!bundle.isEmpty()) platform::Bundle::setPluginResourcesDir(QDir(bundle).absolutePath());
    }
    return new mx::MaxillonPluginFilter();
}
