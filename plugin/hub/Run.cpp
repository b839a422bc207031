// hub::Run: one planning run of the plug-in, from the workspace's build to its stop (see Run.h).
//
// The start (configurePlugin) and the stop (windowWillCloseNotificationObserver) run their steps in
// a fixed order that the rest of the plug-in relies on.
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/hub/Run.h"

#include "plugin/hub/Alerts.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimeZone>
#include <cmath>
#include <utility>
#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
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
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Formatting.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXCrashFlags.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXAddStudyWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CurveHeightEditor.h"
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
#include "plugin/cpr/ViewerControllerMXAdd.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

// Empties the models' records of the run: the model files by slot and the clipping plane's pose.
void clearModelRecords(MXPluginHub& hub) {
    if (MXModelServices* models = MXModelServices::shared()) {
        models->modelsDictionary(hub).clear();
        models->clippingPlanePositions(hub).clear();
    }
}

}  // namespace

hub::Run::Run(MaxillonPluginFilter& filter, MXRunState& state) : filter_(filter), state_(state) {}

hub::Run::~Run() = default;

// ---- Slice interval check (before the CPR window opens) -----------------------------------

void hub::Run::checkPixInterval() {
    ViewerController* viewer = filter_.viewerController;
    if (!viewer || ViewerControllerMXAdd(viewer).mx_checkPixInterval()) return;
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Warning! Slice interval is varying"));
    spec.informativeText = L(QStringLiteral(
        "This will produce distortion in 3D representations and in measurements.\n\nDo you want to fix the slice interval now?"));
    spec.buttons = QStringList{L(QStringLiteral("Fix")), L(QStringLiteral("Ignore"))};
    if (platform::Alert::runModal(spec).response != platform::AlertFirstButton) return;
    QString failure;
    if (!changePixData(&failure)) {
        hub::Alerts::alertChangePixDataError(failure);
        platform::logError(QStringLiteral("_changePixData error"));
    }
}

bool hub::Run::changePixData(QString* failure) {
    ViewerController* viewer = filter_.viewerController;
    if (!viewer) return false;
    auto pixArray = std::make_shared<DCMPixList>();
    ViewerControllerMXAdd::FileList fileArray;
    std::shared_ptr<PixelData> data;
    WaitRendering wait(L(QStringLiteral("Computing New Data...")));
    wait.showWindow();
    ViewerControllerMXAdd extension(viewer);
    bool result = false;
    QString reason;
    if (extension.mx_resampleDataInPixArray(pixArray, fileArray, data, &reason)) {
        if (viewer->changeImageData(pixArray, std::move(fileArray), data, true)) {
            result = extension.mx_checkPixInterval();
            if (!result) platform::logError(QStringLiteral("ChangePixData wrong fixed"));
        } else {
            reason = QStringLiteral("the viewer refused the rebuilt series");
            platform::logError(QStringLiteral("_changePixData error : the viewer refused the rebuilt series"));
        }
    } else {
        platform::logError(QStringLiteral("_changePixData error : mx_resampleDataInPixArray error"));
    }
    if (!result && failure) *failure = reason;
    wait.close();
    return result;
}

// ---- Start -------------------------------------------------------------------------------------

void hub::Run::configurePlugin() {
    // What exports killed in the middle of their writing left in the folders written to lately
    // (hidden temporary folders with partial files) goes.
    if (const int removed = platform::removeStaleTemporaryFoldersOfRecentWrites())
        log(QStringLiteral("%1 temporary folders of interrupted exports removed").arg(removed));
    // An export stopped while its files were put in place may have left new files beside an older
    // report that names others: the dentist is told.
    if (MXModelServices* models = MXModelServices::shared()) models->tellReportsNamingOtherFiles();
    // Session identifier; no hooks yet; the clipped surfaces are checked at the 3D window's first set-up.
    filter_.planArchive().beginSession();
    MaxillonPluginFilter::selfForBlock = &filter_;
    filter_.hostHooks().forgetHooks();
    state_.flags.checkClippedIsoSurface = true;
    // The host's gantry-tilt warning and the slice interval check.
    ViewerController* viewer = filter_.viewerController;
    if (viewer) viewer->displayWarningIfGantryTitled();
    checkPixInterval();
    // The host's CPR window becomes the workspace; without it there is no run.
    CPRController* controller = viewer ? viewer->openCPRViewer() : nullptr;
    state_.host.cprController = controller;
    if (!controller) {
        log(QStringLiteral("cprController is nil"));
        hub::maxillonAlert(L(QStringLiteral("Unable to launch the CPR Viewer.")));
        MXGlobals::isPluginON = false;
        // No run took place: the run flag goes back to "NO" so that the next start reports no crash.
        MXCrashFlags::forCurrentBrowser().runWasRefused();
        return;
    }
    // The window's own set-up: tools, split views, toolbars.
    cprExtensions_ = std::make_unique<CPRControllerMXAdd>(controller, &filter_);
    cprExtensions_->setUpWindow();
    // The window asks its extensions, then the run, which saves the plan before it lets it close.
    controller->setWindowShouldCloseDelegate([this](CPRController*) { return workspaceShouldClose(); });
    cprExtensions_->splitViews().reorderSplitViews();
    cprExtensions_->toolbar().swapToolbars();
    // Minimum size and title.
    QMainWindow* window = controller->window();
    if (window) {
        window->setMinimumSize(630, 330);
        const QString beta = MXIsBetaVersion ? QStringLiteral(" Beta ") + QString::fromLatin1(MXBetaVersion).section('.', -1) : QString();
        window->setWindowTitle(QStringLiteral("Maxillon %1%2").arg(filter_.loadedVersion(), beta));
    }
    controller->setCprType(0);
    // The features' records of the run, emptied; the middle transverse and panoramic views are bound at their first draw.
    createRunContainers();
    filter_.cprRecords().transverseView.clear();
    filter_.cprRecords().cprView.clear();
    // The window is placed and shown.
    if (viewer && window) viewer->place3DViewerWindow(window);
    controller->showWindow();
    state_.host.window = window;
    // Key-value observations of the CPR controller.
    filter_.hostHooks().addKeyValueObservers(controller);
    // Notification observers.
    filter_.hostHooks().addNotificationsObservers();
    // The clipping-range thickness is kept to be given back, then set to 1.
    MXGlobals::previousClippingRangeThickness = float(controller->clippingRangeThickness());
    controller->setClippingRangeThickness(1.0);
    // The saved plan: last arch position, its curve and records.
    filter_.archPositions().unarchivePluginObjects();
    // The current section is the curve's section (set without a change notice: nothing changed).
    if (CPRCurvedPath* restored = controller->curvedPath()) {
        implant::RunRecords& implants = filter_.implantRecords();
        implants.transverseSectionPosition = restored->transverseSectionPosition();
        implants.ftspKey = MXPluginHub::ftspKeyWithFtsp(implants.transverseSectionPosition);
        implants.ftsp = implants.ftspKey.toFloat();
        implants.transverseViewData = implants.transverseViewDataDic.value(implants.ftspKey);
        implants.cprViewData = implants.cprViewDataDic.value(implants.ftspKey);
        // The implant of that section is the current implant.
        MXImplantFollowing(filter_).loadCurrentImplant(implants.transverseViewData.get(), false);
    }
    // Without a curve of three nodes: the no-curve layout and the host's curve tool (the message only
    // without any node); with one: the curve layout, the length tool and the curve's normalisation.
    CPRCurvedPath* curve = controller->curvedPath();
    if (!curve || curve->nodeCount() == 0) {
        log(curve ? QStringLiteral("curvedPath.nodes.count == 0") : QStringLiteral("curvedPath is nil"));
        cprExtensions_->splitViews().splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        cprExtensions_->tools().selectToolsMatrixCellWithTag(28);
        hub::maxillonAlert(LK(QStringLiteral("NO_CURVEDPATH_MESSAGE"), QStringLiteral("Please build a curvedPath.")),
                           platform::AlertStyle::Informational);
    } else if (curve->nodeCount() < 3) {
        cprExtensions_->splitViews().splitViewForNoCurvedPath();
        controller->setToolIndex(28);
        controller->setROIToolTag(28);
        cprExtensions_->tools().selectToolsMatrixCellWithTag(28);
    } else {
        // The window's first layout: the curve's, also for a curve the window took over from the
        // host's earlier window.
        cprExtensions_->splitViews().splitViewForCurvedPath();
        controller->setToolIndex(5);
        controller->setROIToolTag(5);
        filter_.archPositions().checkCurvedPath();
        // The height slider shows the curve's place, also for a curve taken over from the host's
        // window (a restored curve had its slider set by the restore already).
        cpr::CurveHeightEditor(&filter_, cprExtensions_.get()).curveLaidOut();
    }
    // The restore may have changed the thickness: 1 again.
    controller->setClippingRangeThickness(1.0);
    // Method hooks on the host's classes and views.
    log(QStringLiteral("OsiriX Methods Hook"));
    filter_.hostHooks().aspectsHook();
    cprExtensions_->hooks().hookMprViewsMouseEvents();
    // No drag and no pending panoramic refresh.
    MXGlobals::needCPRViewRrefresh = false;
    MXGlobals::curvedPathIsDragging = false;
    MXGlobals::transverseViewIsDragging = false;
    // The application menu.
    log(QStringLiteral("AddMenu"));
    filter_.menu().addMenu();
    // The implant tool.
    cprExtensions_->tools().setMXTool(1001);
    // Length regions drawn from now on are 3 points thick.
    ROI lengthRegion(5, 0.5, 0.5, QPointF(0, 0));
    lengthRegion.setThickness(3.0f, true);
}

void hub::Run::createRunContainers() {
    // Every record of an earlier run goes.
    clearModelRecords(filter_);
    implant::RunRecords& implants = filter_.implantRecords();
    implants.clearRecords();
    cpr::RunRecords& workspace = filter_.cprRecords();
    workspace.clearNerveCanals();
    workspace.burnedVolumes = MXBurnedVolumes();
    implants.measureCount = 0;
    implants.isRoiRefreshing = false;
    state_.flags.containersExist = true;
    filter_.planArchive().forgetStoredPlan();
    filter_.planArchive().srViewGone();
}

// ---- Close -------------------------------------------------------------------------------------

namespace {

// The panoramic curve of the workspace when it has a node (its plan is saved then).
CPRCurvedPath* workspaceCurve(MaxillonPluginFilter& filter) {
    CPRStraightenedView* panoramic = cpr::RunRecords::panoramicView(filter);
    CPRCurvedPath* curve = panoramic ? panoramic->curvedPath() : nullptr;
    return curve && curve->nodeCount() > 0 ? curve : nullptr;
}

// The copy Save Elsewhere writes: a file of its own type, named for the user (the plan's own file
// names are the program's), offered beside the plan's own files (their folder, or the nearest
// folder above it that exists).
const QString kPlanCopyType = QStringLiteral("mxplan");

QString planCopyName(qint64 archPosition) {
    const QString arch = archPosition == 1 ? QStringLiteral(" (Maxilla)") : archPosition == 2 ? QStringLiteral(" (Mandible)") : QString();
    return L(QStringLiteral("Maxillon Plan")) + arch + QLatin1Char('.') + kPlanCopyType;
}

QString folderBeside(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    for (QString up = QFileInfo(folder).absolutePath(); !QFileInfo(folder).isDir() && up != folder; up = QFileInfo(folder).absolutePath())
        folder = up;
    return folder;
}

}  // namespace

bool hub::Run::workspaceShouldClose() {
    if (cprExtensions_ && !cprExtensions_->windowShouldClose(nullptr)) return false;
    if (!MXGlobals::isPluginON || state_.flags.isClosing) return true;
    return saveBeforeClosing();
}

qint64 hub::Run::savePlanOfTheWorkspace() {
    CPRController* controller = state_.host.cprController.data();
    if (!controller || !workspaceCurve(filter_)) {
        log(QStringLiteral("window will close : no curvedPath to archive"));
        return 0;
    }
    const qint64 position = state_.section.currentCurvedPathPosition;
    const double thickness = controller->clippingRangeThickness();
    controller->setClippingRangeThickness(1.0);
    controller->setClippingRangeThickness(thickness);
    filter_.planArchive().archivePluginObjectsForCurvedPathPosition(position);
    return position;
}

bool hub::Run::saveBeforeClosing() {
    closingSave_ = ClosingSave::Saved;
    modelFilesSettled_ = false;
    const bool planToSave = workspaceCurve(filter_) != nullptr;
    SRView* view = filter_.getSRView();
    MXModelServices* models = view ? MXModelServices::shared() : nullptr;
    if (!planToSave && !models) return true;  // nothing to save: the stop stores position 0
    PlanArchive& archive = filter_.planArchive();
    QString path, error;
    QList<MXModelSaveFailure> modelFailures;
    // The model files, then the plan naming them, as the stop saves it; failures are kept (not told)
    // for the question below.
    auto save = [&] {
        modelFailures = models ? models->saveModelFilesBeforeClosing(view) : QList<MXModelSaveFailure>();
        path.clear();
        error.clear();
        if (planToSave) {
            archive.beginClosingSave();
            savePlanOfTheWorkspace();
            const QList<PlanArchive::SaveFailure> failures = archive.endClosingSave();
            if (!failures.isEmpty()) {
                path = failures.front().path;
                error = failures.front().error;
            }
        }
        return path.isEmpty() && modelFailures.isEmpty();
    };
    // Whatever the user chooses but Cancel, the model files are settled: no save writes one after.
    auto settled = [&](ClosingSave how) {
        closingSave_ = how;
        modelFilesSettled_ = true;
        return true;
    };
    if (save()) return settled(ClosingSave::Saved);
    // The file Try Again writes to: the plan's own (empty), or the one chosen with Save
    // Elsewhere... that could not be written, which the question names.
    QString retryElsewhere;
    for (;;) {
        platform::AlertSpec spec;
        spec.messageText = QStringLiteral("Maxillon");
        QStringList failed;
        if (!path.isEmpty())
            failed << stringWithFormat(L(QStringLiteral("The plan could not be saved to %@ (%@).")), {QDir::toNativeSeparators(path), error});
        for (const MXModelSaveFailure& model : std::as_const(modelFailures))
            failed << stringWithFormat(L(QStringLiteral("The %@ could not be saved to %@ (%@).")),
                                       {model.model, QDir::toNativeSeparators(model.path), model.error});
        spec.informativeText =
            failed.join(QLatin1Char(' ')) + QLatin1Char(' ') +
            (failed.size() > 1 ? L(QStringLiteral("They are still open in the workspace.")) : L(QStringLiteral("It is still open in the workspace."))) +
            QStringLiteral("\n\n") +
            L(QStringLiteral("Cancel keeps the workspace open with your changes. Try Again saves the plan there once more. Save "
                             "Elsewhere... writes the plan file to a file you choose and closes the workspace. Close Without Saving "
                             "closes it and loses the changes not saved: the next start shows the plan saved before.")) +
            (modelFailures.isEmpty() ? QString()
                                     : QLatin1Char(' ') + L(QStringLiteral("Try Again saves the models too, and Save Elsewhere... writes "
                                                                           "the models that could not be saved beside the plan file.")));
        spec.buttons = QStringList{L(QStringLiteral("Cancel")), L(QStringLiteral("Try Again")), L(QStringLiteral("Save Elsewhere...")),
                                   L(QStringLiteral("Close Without Saving"))};
        switch (platform::Alert::runModal(spec).response) {
        case platform::AlertSecondButton:
            log(QStringLiteral("closing save : tried again"));
            if (retryElsewhere.isEmpty()) {
                if (save()) return settled(ClosingSave::Saved);
            } else {
                QString failedPath = retryElsewhere;
                if (writePlanElsewhere(retryElsewhere, &failedPath, &error)) return settled(ClosingSave::SavedElsewhere);
                path = failedPath;
                modelFailures.clear();
            }
            break;
        case platform::AlertThirdButton: {
            QString failedPath;
            switch (savePlanElsewhere(&failedPath, &error, &retryElsewhere)) {
            case ElsewhereSave::Saved: return settled(ClosingSave::SavedElsewhere);
            case ElsewhereSave::Failed:
                path = failedPath;
                modelFailures.clear();
                break;
            case ElsewhereSave::Cancelled: break;
            }
            break;
        }
        case platform::AlertFourthButton: return settled(ClosingSave::ClosedWithoutSaving);
        default:
            log(QStringLiteral("closing save : the workspace stays open"));
            return false;
        }
    }
}

hub::Run::ElsewhereSave hub::Run::savePlanElsewhere(QString* failurePath, QString* failure, QString* chosenPath) {
    const QString stored = filter_.planArchive().dataPathForPathName(pathNameForPluginObjectsForCPP(state_.section.currentCurvedPathPosition));
    platform::FilePanelOptions options;
    options.title = L(QStringLiteral("Save Elsewhere"));
    options.message = L(QStringLiteral("Choose the file the plan is written to."));
    options.nameFieldValue = planCopyName(state_.section.currentCurvedPathPosition);
    options.allowedFileTypes = QStringList{kPlanCopyType};
    options.directory = stored.isEmpty() ? QDir::homePath() : folderBeside(stored);
    const platform::PanelResult chosen = platform::FilePanel::runSavePanel(options);
    if (!chosen.ok || chosen.path().isEmpty()) return ElsewhereSave::Cancelled;  // back to the question, as it was
    *chosenPath = chosen.path();
    if (writePlanElsewhere(chosen.path(), failurePath, failure)) return ElsewhereSave::Saved;
    return ElsewhereSave::Failed;
}

bool hub::Run::writePlanElsewhere(const QString& path, QString* failurePath, QString* failure) {
    QString why;
    *failurePath = path;
    if (!filter_.planArchive().exportPlanFile(path, &why)) {
        logError(QStringLiteral("plan not saved to %1 : %2").arg(path, why));
        *failure = why;
        return false;
    }
    // The models that could not be saved go beside it.
    SRView* view = filter_.getSRView();
    MXModelServices* models = view ? MXModelServices::shared() : nullptr;
    if (models && !models->saveUnsavedModelsInto(view, QFileInfo(path).absolutePath(), failurePath, failure)) return false;
    return true;
}

// ---- Stop --------------------------------------------------------------------------------------

void hub::Run::windowWillCloseNotificationObserver(const platform::Notification& notification) {
    // The 3D window (its controller's extension tears its set-up down): the run no longer has a 3D
    // view.
    if (state_.host.srController && state_.host.srController->window() && notification.objectAddress() == static_cast<const void*>(state_.host.srController->window())) {
        // Its 3D side of the plan is kept (when the view's own closing did not keep it already).
        filter_.planArchive().srViewWillClose();
        state_.host.srController.clear();
        filter_.planArchive().srViewGone();
        // The 3D items go off with the window.
        filter_.menu().configureMenuItems();
        return;
    }
    CPRController* controller = state_.host.cprController.data();
    if (!controller || !controller->window() || notification.objectAddress() != static_cast<const void*>(controller->window()))
        return;
    // Closing: hooks, observers and key-value observations go first.
    state_.flags.isClosing = true;
    // A JPEG export in progress stops before its views go.
    cpr::ImageExportHolder::stop();
    filter_.hostHooks().removeHooks();
    filter_.hostHooks().removeObservers();
    // "Saving..." while the plan is saved.
    auto wait = std::make_unique<WaitRendering>(L(QStringLiteral("Saving...")));
    wait->showWindow(controller->window());
    // CT voxels changed by drill and hole volumes come back; the window's extensions remove their
    // own hooks.
    restoreROIVolumesPixels();
    MXGlobals::previousCPRCurvedPath.reset();
    if (cprExtensions_) cprExtensions_->pluginWillClose();
    // The host saves the regions of the 2D series.
    if (filter_.viewerController) {
        for (long frame = 0; frame < filter_.viewerController->maxMovieIndex(); ++frame) {
            try {
                filter_.viewerController->saveROI(frame);
            } catch (const std::exception& exception) {
                logError(QStringLiteral("saveROI exception : %1").arg(QString::fromLocal8Bit(exception.what())));
            }
        }
    }
    // The plan of the current arch position, when the panoramic curve has a node (arch position 0
    // is stored otherwise); not when the close found that it cannot be written and the user chose
    // to save it elsewhere or not at all.
    qint64 position = 0;
    if (closingSave_ == ClosingSave::Saved) {
        position = savePlanOfTheWorkspace();
    } else {
        position = workspaceCurve(filter_) ? state_.section.currentCurvedPathPosition : 0;
        logError(closingSave_ == ClosingSave::SavedElsewhere ? QStringLiteral("window will close : the plan was saved elsewhere only")
                                                             : QStringLiteral("window will close : closed without saving the plan"));
    }
    closingSave_ = ClosingSave::Saved;
    // The close settled the model files (its save wrote them, or the user chose to leave them): the
    // 3D window's closing writes none.
    if (std::exchange(modelFilesSettled_, false))
        if (SRView* view = filter_.getSRView(); view && MXModelServices::shared()) MXModelServices::shared()->closeModelFiles(view);
    // The 3D window closes.
    if (state_.host.srController) {
        if (QMainWindow* srWindow = state_.host.srController->window()) srWindow->close();
        state_.host.srController.clear();
        filter_.planArchive().srViewGone();
    }
    // The arch position of the next start.
    filter_.planArchive().storeCurvedPathPosition(position);
    // The host reads this preference as a keyed archive of an integer; it is stored as such,
    // under a registered default of the same form.
    platform::UserDefaults::standard().setObject(platform::KeyedArchiver::archivedData(QVariant(qint32(3))),
                                                 QString::fromLatin1(MXClippingRangeThicknessModeKey));
    // The wait window goes.
    wait->close();
    wait.reset();
    // The run is over: every panel closes on "PluginOffNotification"; the menu goes.
    MXGlobals::isPluginON = false;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXPluginOffNotification), static_cast<const void*>(&filter_));
    filter_.menu().removeMenu();
    // The run's state is released.
    releaseRunState();
    MXLocalization::releaseLanguage();
    // The run ended without a crash: the crash flag goes back to "NO". A plan that could not be
    // saved was reported to the user when it happened; the last line says so too.
    MXCrashFlags::forCurrentBrowser().runDidStop();
    log(filter_.planArchive().planSaveFailed() ? QStringLiteral("OFF (the plan could not be saved)") : QStringLiteral("OFF"));
}

void hub::Run::releaseRunState() {
    filter_.toolbar().releaseToolbarItemControllers();
    state_.host.undoManager.reset();
    cprExtensions_.reset();
    filter_.implantPanel().releasePanel();
    cpr::RunRecords& workspace = filter_.cprRecords();
    implant::RunRecords& implants = filter_.implantRecords();
    workspace.transverseView.clear();
    workspace.cprView.clear();
    implants.clearRecords();
    clearModelRecords(filter_);
    state_.host.catalogue.reset();
    workspace.nervePointDicLeft.clear();
    workspace.nervePointDicRight.clear();
    filter_.planArchive().releaseRun();
    implants.ftsp = 0.0f;
    implants.ftspKey.clear();
    state_.flags.containersExist = false;
}

void hub::Run::restoreROIVolumesPixels() {
    log(QStringLiteral("_restoreROIVolumesPixels"));
    if (!state_.flags.containersExist) return;
    log(QStringLiteral("transverseViewDataDic_ is not nil"));
    // Every volume of the run goes back, whatever became of its record.
    for (const MXBurnedVolume& volume : filter_.cprRecords().burnedVolumes.volumes()) log(QStringLiteral("key : %1").arg(volume.key));
    if (!filter_.cprRecords().burnedVolumes.isEmpty()) log(QStringLiteral("Restore pixel volumes"));
    CPRTransverseViewMD::revertAllBurnedVolumes();
}

void hub::Run::close() {
    if (state_.host.cprController && state_.host.cprController->window()) state_.host.cprController->window()->close();
}

}  // namespace mx
