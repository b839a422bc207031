#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/services/MXGlobals.h"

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
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXAddStudyWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/MXAutoCurvedPathTbiController.h"
#include "plugin/cpr/MXCPRBarTools.h"
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"
#include "plugin/hub/MX3DSRTbiController.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MXCatalogue.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/logic/Selection.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

MaxillonPluginFilter* MaxillonPluginFilter::selfForBlock = nullptr;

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
    if (selfForBlock == this) selfForBlock = nullptr;
    hostHooks_.removeObservers();
    hostHooks_.removeHooks();
    if (QMenu* appMenu = menu_.applicationMenu()) delete appMenu;
    if (MXFRFeedbackReporter::sharedReporter().delegate() == this) MXFRFeedbackReporter::sharedReporter().setDelegate(nullptr);
}

MaxillonPluginFilter* MaxillonPluginFilter::plugin() { return dynamic_cast<MaxillonPluginFilter*>(MXPluginHub::plugin()); }

QString MaxillonPluginFilter::pluginVersion() {
    return platform::Bundle::plugin().objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}


void MaxillonPluginFilter::_checkExecutableName() {
    const QString name = hostInfo("CFBundleExecutable");
    log(QStringLiteral("App executable name : %1").arg(name));
    isOsiriX_ = name != QLatin1String("Horos");
}

QString MaxillonPluginFilter::feedbackDisplayName() const { return QStringLiteral("Maxillon"); }
QString MaxillonPluginFilter::feedbackDisplayVersion() const { return pluginVersion_; }

// ---- Load --------------------------------------------------------------------------------------

namespace {
// The implant catalogue was read at the load; a run never starts without it.
bool gCatalogueLoaded = false;
}  // namespace

void MaxillonPluginFilter::initPlugin() {
    _checkExecutableName();
    if (isOsiriX_ != MXPluginRequiresOsiriX) {
        _alertHoros();
        logError(QStringLiteral("Can't init plugin : wrong executable name"));
        return;
    }
    // The implant catalogue, the bundle's data file: without it no run can plan an implant.
    QString catalogueError;
    gCatalogueLoaded = MXCatalogue::load(platform::Bundle::plugin().pathForResource(QLatin1String(MXCatalogue::kResourceName),
                                                                                   QLatin1String(MXCatalogue::kResourceType)),
                                         &catalogueError);
    if (!gCatalogueLoaded) {
        logError(QStringLiteral("Can't init plugin : implant catalogue not loaded : %1").arg(catalogueError));
        _alertWithLocalizedTitle(QStringLiteral("Implant Catalogue"),
                                 QStringLiteral("The implant catalogue of Maxillon is missing or damaged. Please reinstall the plugin."));
        return;
    }
    platform::Dispatch::mainAsync([this] { MXCrashFlags::forCurrentBrowser().loadDidBegin(this); });
    pluginVersion_ = pluginVersion();
    MXGlobals::isPluginON = false;
    MXGlobals::previousParentROI.reset();
    indexOfSelectedImplant_ = 0;
    selectedFtspKey_.clear();
    isRestoringTVD_ = false;
    MXGlobals::initGlobals();
    MXPreferences::setMPRUsersDefaults();
    log(QStringLiteral("Init version %1").arg(pluginVersion_));
    platform::Dispatch::mainAsync([] { MXCrashFlags::forCurrentBrowser().loadDidEnd(); });
}

// ---- Start -------------------------------------------------------------------------------------

long MaxillonPluginFilter::filterImage(const QString& menuName) {
    (void)menuName;
    if (isOsiriX_ != MXPluginRequiresOsiriX || !gCatalogueLoaded) return 0;
    // A second start while a run is active leaves that run exactly as it is (its workspace, its
    // catalogue, its implant options, its kept curve, its language and its crash flag).
    if (MXGlobals::isPluginON) {
        hub::maxillonAlert(LK(QStringLiteral("ONE_INSTANCE_MESSAGE"), QStringLiteral("You can run only one instance of Maxillon.")),
                           platform::AlertStyle::Informational);
        return 0;
    }

    // The language of the run's texts.
    cprController_.clear();
    planArchive_.runWillStart();
    const QVariantList languages = platform::UserDefaults::standard().arrayForKey(QStringLiteral("AppleLanguages"));
    log(QStringLiteral("Language : %1").arg(languages.isEmpty() ? QString() : languages.first().toString()));
    MXLocalization::initializeLanguage();
    // Whether the last run crashed, and this run's crash flag.
    isClosing_ = false;
    const MXCrashFlags flags = MXCrashFlags::forCurrentBrowser();
    didCrashAtStart_ = flags.runWillStart();
    // The catalogue and the preferences (the default implant goes into the implant state).
    catalogue_ = std::make_unique<MXCatalogueDyn>();
    MXPreferences::loadMPRUsersDefaults();
    MXGlobals::previousCPRCurvedPath.reset();

    // Host versions outside the supported window are refused.
    QString versionMessage;
    if (hub::Updates::isHostVersionLowerThan(QString::fromLatin1(MXMainExecutableMinVersionRequired))) {
        versionMessage = LK(QStringLiteral("OSIRIX_VERSION_REQUIRED"), QStringLiteral("Maxillon requires %@ %@ or higher. Please update %@."));
        versionMessage = stringWithFormat(versionMessage, {QStringLiteral("OsiriX"), QString::fromLatin1(MXMainExecutableMinVersionRequired),
                                                           QStringLiteral("OsiriX")});
    } else if (hub::Updates::isHostVersionAboveMaximum()) {
        versionMessage = L(QStringLiteral("The current version of Maxillon is not compatible with your version of %@. Please update Maxillon."));
        versionMessage = stringWithFormat(versionMessage, {QStringLiteral("OsiriX")});
    }
    if (!versionMessage.isNull()) {
        hub::maxillonAlert(versionMessage);
        flags.runWasRefused();
        return 0;
    }

    // The run: the workspace, its plan, hooks and menu.
    MXGlobals::isPluginON = true;
    log(QStringLiteral("ON"));
    configurePlugin();
    // The usage ping.
    updates().ping();
    // The 3D window: prepared now with a curve (shown when the preference says so), else after the
    // first curve edit.
    shouldOpenSRViewAfterCurvedPathEdit_ = false;
    CPRCurvedPath* controllerCurve = cprController_ ? cprController_->curvedPath() : nullptr;
    if (MXGlobals::isPluginON) {
        if (!controllerCurve || controllerCurve->nodeCount() == 0) {
            shouldOpenSRViewAfterCurvedPathEdit_ = true;
        } else if (MXUserDefaults::openSRViewAtPluginStart()) {
            openSRViewer();
        } else {
            view3DWindow_.loadSRViewer();
        }
    }
    // The crash report of the last run. A start whose workspace could not open has already cleared its run flag; its crash report
    // waits for a start that succeeds.
    if (MXGlobals::isPluginON) flags.runDidStart(didCrashAtStart_);
    // The update check.
    updates().checkAtStart();
    // The undo history of the run; the menu's Undo and Redo items show it.
    undoManager_ = std::make_unique<MXUndoManager>();
    configureUndoMenuItems();
    return 0;
}

void MaxillonPluginFilter::configurePlugin() {
    // Session identifier; no hooks yet; the 3D window is not minimised.
    sessionId_ = secondsSinceReferenceDate();
    selfForBlock = this;
    hostHooks_.forgetHooks();
    srWindowDidMiniaturized_ = false;
    checkClippedIsoSurface_ = true;
    // The host's gantry-tilt warning and the slice interval check.
    ViewerController* viewer = viewerController;
    if (viewer) viewer->displayWarningIfGantryTitled();
    _checkPixInterval();
    // The host's CPR window becomes the workspace; without it there is no run.
    CPRController* controller = viewer ? viewer->openCPRViewer() : nullptr;
    cprController_ = controller;
    if (!controller) {
        log(QStringLiteral("cprController is nil"));
        hub::maxillonAlert(L(QStringLiteral("Unable to launch the CPR Viewer.")));
        MXGlobals::isPluginON = false;
        // No run took place: the run flag goes back to "NO" so that the next start reports no crash.
        MXCrashFlags::forCurrentBrowser().runWasRefused();
        return;
    }
    // The window's own set-up: tools, split views, toolbars.
    cprExtensions_ = std::make_unique<CPRControllerMXAdd>(controller);
    cprExtensions_->configure();
    cprExtensions_->reorderSplitViews();
    cprExtensions_->swapToolbars();
    // Minimum size and title.
    QMainWindow* window = controller->window();
    if (window) {
        window->setMinimumSize(630, 330);
        const QString beta = MXIsBetaVersion ? QStringLiteral(" Beta ") + QString::fromLatin1(MXBetaVersion).section('.', -1) : QString();
        window->setWindowTitle(QStringLiteral("Maxillon %1%2").arg(pluginVersion_, beta));
    }
    controller->setCprType(0);
    // The run's containers; the middle transverse and panoramic views are bound at their first draw.
    createRunContainers();
    transverseView_.clear();
    cprView_.clear();
    // The window is placed and shown.
    if (viewer && window) viewer->place3DViewerWindow(window);
    controller->showWindow();
    window_ = window;
    // Key-value observations of the CPR controller.
    hostHooks_.addKeyValueObservers(controller);
    // Notification observers.
    hostHooks_.addNotificationsObservers();
    // The clipping-range thickness is kept to be given back, then set to 1.
    MXGlobals::previousClippingRangeThickness = float(controller->clippingRangeThickness());
    controller->setClippingRangeThickness(1.0);
    // The saved plan: last arch position, its curve and records.
    archPositions_.unarchivePluginObjects();
    // The current section is the curve's section (set without a change notice: nothing changed).
    if (CPRCurvedPath* restored = controller->curvedPath()) {
        transverseSectionPosition_ = restored->transverseSectionPosition();
        ftspKey_ = ftspKeyWithFtsp(transverseSectionPosition_);
        ftsp_ = ftspKey_.toFloat();
        transverseViewData_ = transverseViewDataDic_.value(ftspKey_);
        cprViewData_ = cprViewDataDic_.value(ftspKey_);
        // The implant of that section is the current implant.
        MXImplantFollowing(*this).loadCurrentImplant(transverseViewData_.get(), false);
    }
    // Without a curve of three nodes: the no-curve layout and the host's curve tool (the message only
    // without any node); with one: the curve layout, the length tool and the curve's normalisation.
    CPRCurvedPath* curve = controller->curvedPath();
    if (!curve || curve->nodeCount() == 0) {
        log(curve ? QStringLiteral("curvedPath.nodes.count == 0") : QStringLiteral("curvedPath is nil"));
        cprExtensions_->splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        cprExtensions_->selectToolsMatrixCellWithTag(28);
        hub::maxillonAlert(LK(QStringLiteral("NO_CURVEDPATH_MESSAGE"), QStringLiteral("Please build a curvedPath.")),
                           platform::AlertStyle::Informational);
    } else if (curve->nodeCount() < 3) {
        cprExtensions_->splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        cprExtensions_->selectToolsMatrixCellWithTag(28);
    } else {
        // The window's first layout: the curve's, also for a curve the window took over from the
        // host's earlier window.
        cprExtensions_->splitViewForCurvedPath();
        controller->setToolIndex(5);
        controller->setROIToolTag(5);
        archPositions_.checkCurvedPath();
    }
    // The restore may have changed the thickness: 1 again.
    controller->setClippingRangeThickness(1.0);
    // Method hooks on the host's classes and views.
    log(QStringLiteral("OsiriX Methods Hook"));
    hostHooks_.aspectsHook();
    cprExtensions_->hookMprViewsMouseEvents();
    // No drag and no pending panoramic refresh.
    MXGlobals::needCPRViewRrefresh = false;
    MXGlobals::curvedPathIsDragging = false;
    MXGlobals::transverseViewIsDragging = false;
    nerveRadiusIsDragged_ = false;
    // The application menu.
    log(QStringLiteral("AddMenu"));
    menu_.addMenu();
    // The implant tool.
    cprExtensions_->setMXTool(1001);
    // Length regions drawn from now on are 3 points thick.
    ROI lengthRegion(5, 0.5, 0.5, QPointF(0, 0));
    lengthRegion.setThickness(3.0f, true);
}

void MaxillonPluginFilter::createRunContainers() {
    transverseViewDataDic_.clear();
    transverseViewData_.reset();
    cprViewDataDic_.clear();
    cprViewData_.reset();
    nervePointDicLeft_.clear();
    nervePointDicRight_.clear();
    nerve3DPointsDicLeft_.clear();
    nerve3DPointsDicRight_.clear();
    nerveRadiusDic_.clear();
    modelsDictionary_.clear();
    clippingPlanePositionArray_.clear();
    implant3DKeysToDelete_.clear();
    implantCprViewKeysToDelete_.clear();
    burnedVolumes_ = MXBurnedVolumes();
    measureCount_ = 0;
    isRoiRefreshing_ = false;
    containersExist_ = true;
    planArchive_.forgetStoredPlan();
    planArchive_.srViewGone();
}

// ---- Stop --------------------------------------------------------------------------------------

void MaxillonPluginFilter::windowWillCloseNotificationObserver(const platform::Notification& notification) {
    // The 3D window (its controller's extension tears its set-up down): the run no longer has a 3D
    // view.
    if (srController_ && srController_->window() && notification.objectAddress() == static_cast<const void*>(srController_->window())) {
        // Its 3D side of the plan is kept (when the view's own closing did not keep it already).
        srViewWillClose();
        srController_.clear();
        planArchive_.srViewGone();
        // The 3D items go off with the window.
        configureMenuItems();
        return;
    }
    CPRController* controller = cprController_.data();
    if (!controller || !controller->window() || notification.objectAddress() != static_cast<const void*>(controller->window()))
        return;
    // Closing: hooks, observers and key-value observations go first.
    isClosing_ = true;
    // A JPEG export in progress stops before its views go.
    _stopImageExport();
    hostHooks_.removeHooks();
    hostHooks_.removeObservers();
    // "Saving..." while the plan is saved.
    auto wait = std::make_unique<WaitRendering>(L(QStringLiteral("Saving...")));
    wait->showWindow(controller->window());
    // CT voxels changed by drill and hole volumes come back; the window's extensions remove their
    // own hooks.
    _restoreROIVolumesPixels();
    MXGlobals::previousCPRCurvedPath.reset();
    if (cprExtensions_) cprExtensions_->pluginWillClose();
    // The host saves the regions of the 2D series.
    if (viewerController) {
        for (long frame = 0; frame < viewerController->maxMovieIndex(); ++frame) {
            try {
                viewerController->saveROI(frame);
            } catch (const std::exception& exception) {
                logError(QStringLiteral("saveROI exception : %1").arg(QString::fromLocal8Bit(exception.what())));
            }
        }
    }
    // The plan of the current arch position, when the panoramic curve has a node (arch position 0
    // is stored otherwise).
    qint64 position = currentCurvedPathPosition_;
    CPRView* panoramic = cprView_ ? cprView_.data() : controller->cprView;
    CPRCurvedPath* panoramicCurve = panoramic && panoramic->reformationView() ? panoramic->reformationView()->curvedPath() : nullptr;
    if (panoramicCurve && panoramicCurve->nodeCount() > 0) {
        const double thickness = controller->clippingRangeThickness();
        controller->setClippingRangeThickness(1.0);
        controller->setClippingRangeThickness(thickness);
        planArchive_.archivePluginObjectsForCurvedPathPosition(position);
    } else {
        log(QStringLiteral("window will close : no curvedPath to archive"));
        position = 0;
    }
    // The 3D window closes.
    if (srController_) {
        if (QMainWindow* srWindow = srController_->window()) srWindow->close();
        srController_.clear();
        planArchive_.srViewGone();
    }
    // The arch position of the next start.
    planArchive_.storeCurvedPathPosition(position);
    // The host reads this preference as a keyed archive of an integer; it is stored as such,
    // under a registered default of the same form.
    platform::UserDefaults::standard().setObject(platform::KeyedArchiver::archivedData(QVariant(qint32(3))),
                                                 QString::fromLatin1(MXClippingRangeThicknessModeKey));
    // The wait window goes.
    wait->close();
    wait.reset();
    // The run is over: every panel closes on "PluginOffNotification"; the menu goes.
    MXGlobals::isPluginON = false;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification), static_cast<const void*>(this));
    menu_.removeMenu();
    // The run's state is released.
    releaseRunState();
    MXLocalization::releaseLanguage();
    // The run ended without a crash: the crash flag goes back to "NO". A plan that could not be
    // saved was reported to the user when it happened; the last line says so too.
    MXCrashFlags::forCurrentBrowser().runDidStop();
    log(planArchive_.planSaveFailed() ? QStringLiteral("OFF (the plan could not be saved)") : QStringLiteral("OFF"));
}

void MaxillonPluginFilter::releaseRunState() {
    toolbar_.releaseToolbarItemControllers();
    undoManager_.reset();
    cprExtensions_.reset();
    implantInfoWindowController_.reset();
    transverseView_.clear();
    cprView_.clear();
    transverseViewDataDic_.clear();
    transverseViewData_.reset();
    cprViewDataDic_.clear();
    cprViewData_.reset();
    modelsDictionary_.clear();
    clippingPlanePositionArray_.clear();
    catalogue_.reset();
    nervePointDicLeft_.clear();
    nervePointDicRight_.clear();
    implant3DKeysToDelete_.clear();
    implantCprViewKeysToDelete_.clear();
    planArchive_.releaseRun();
    mxUniqueFileName_.clear();
    ftsp_ = 0.0f;
    ftspKey_.clear();
    containersExist_ = false;
}

void MaxillonPluginFilter::_restoreROIVolumesPixels() {
    log(QStringLiteral("_restoreROIVolumesPixels"));
    if (!containersExist_) return;
    log(QStringLiteral("transverseViewDataDic_ is not nil"));
    // Every volume of the run goes back, whatever became of its record.
    for (const MXBurnedVolume& volume : burnedVolumes_.volumes()) log(QStringLiteral("key : %1").arg(volume.key));
    if (!burnedVolumes_.isEmpty()) log(QStringLiteral("Restore pixel volumes"));
    CPRTransverseViewMD::revertAllBurnedVolumes();
}

void MaxillonPluginFilter::revertROIVolume(const TransverseViewData& record) {
    if (!record.ROIVolume()) return;
    for (const MXBurnedVolume& volume : burnedVolumes_.volumes()) {
        if (volume.region != record.ROIVolume()) continue;
        CPRTransverseViewMD::revertBurnedVolume(volume.key);
        return;
    }
}

void MaxillonPluginFilter::close() {
    if (cprController_ && cprController_->window()) cprController_->window()->close();
}

// ---- Hub services ------------------------------------------------------------------------------






void MaxillonPluginFilter::message(const QString& text, float value, int integer) {
    // The message is plain text; only the suffix is formatted.
    platform::AlertSpec spec;
    spec.messageText = QStringLiteral("Info");
    spec.informativeText = text + QString::asprintf(" float:%0.3f integer:%i", double(value), integer);
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}


void MaxillonPluginFilter::restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) {
    isRestoringTVD_ = true;
    // The section records and marks only: nerves and radii are not part of an implant snapshot.
    archPositions_.deleteAllTransverseAndCPRViewData();
    transverseViewDataDic_ = records;
    // The volumes were put back with the records they belonged to; the snapshot's copies of their
    // regions burn nothing.
    for (const TransverseViewDataPtr& record : std::as_const(transverseViewDataDic_))
        if (record) record->setROIVolume(nullptr);
    transverseViewData_ = transverseViewDataDic_.value(ftspKey_);
    cprViewRoiRefresh();
    loadROIfromDIC();
    // The panel, when there is one, selects the key and gives the filter the key it shows.
    setSelectedFtspKey(key);
    implant::Selection::shared().select(key);
    isRestoringTVD_ = false;
}

void MaxillonPluginFilter::showImplantInformationPanel() {
    if (!implantInfoWindowController_) implantInfoWindowController_ = MXImplantInfoWindowController::initWIthPlugin(this);
    if (!implantInfoWindowController_->window()->isVisible()) implantInfoWindowController_->toggleVisibility();
    toolBarUpdate();
    implantInfoWindowController_->setSelectedFtspKey(ftspKey_);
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
    MXAlert::_alertWithLocalizedTitle(QStringLiteral("No Update Available"), QStringLiteral("Maxillon is up to date."));
}

void MaxillonPluginFilter::_alertPluginUpdateError() {
    MXAlert::_alertWithLocalizedTitle(QStringLiteral("Unable to Check for Update"),
                                      QStringLiteral("An error occured while checking for update. Please check your internet "
                                                     "connection, or try again later."));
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

void MaxillonPluginFilter::_alertChangePixDataError(const QString& reason) {
    const QString text = QStringLiteral("Slice interval can't be fixed. Distortion in 3D representations and in measurements still remain.");
    if (reason.isEmpty()) {
        _alertWithLocalizedTitle(QStringLiteral("Error"), text);
        return;
    }
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Error"));
    spec.informativeText = L(text) + QStringLiteral("\n\n") + reason;
    spec.buttons = QStringList{QStringLiteral("OK")};
    platform::Alert::runModal(spec);
}

void MaxillonPluginFilter::_alertImplantDeletionForTspKey(const QString& tspKey, std::function<void()> whenConfirmed) {
    implant::Entries(*this).askDeleteImplant(tspKey, std::move(whenConfirmed));
}

// ---- Plan queries --------------------------------------------------------------------------------

bool MaxillonPluginFilter::containsObjects() {
    return !transverseViewDataDic_.isEmpty() || !nervePointDicLeft_.isEmpty() || !nervePointDicRight_.isEmpty();
}

bool MaxillonPluginFilter::_containsImplantIncludeDiscard(bool includeDiscarded) {
    if (!containsObjects()) return false;
    for (auto it = transverseViewDataDic_.cbegin(); it != transverseViewDataDic_.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (record && record->containsImplant() && (includeDiscarded || !record->discardFromDrillguide())) return true;
    }
    return false;
}

bool MaxillonPluginFilter::containsImplant() { return _containsImplantIncludeDiscard(true); }

bool MaxillonPluginFilter::containsImplantExcludedDiscard() { return _containsImplantIncludeDiscard(false); }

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
