#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/Alerts.h"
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

void MaxillonPluginFilter::checkExecutableName() {
    const QString name = hostInfo("CFBundleExecutable");
    log(QStringLiteral("App executable name : %1").arg(name));
    state_.flags.isOsiriX = name != QLatin1String("Horos");
}

bool MaxillonPluginFilter::handleEvent(const platform::Event& event, QObject* viewer) { return workspaceInput_.handleEvent(event, viewer); }

QString MaxillonPluginFilter::feedbackDisplayName() const { return QStringLiteral("Maxillon"); }
QString MaxillonPluginFilter::feedbackDisplayVersion() const { return pluginVersion_; }

// ---- Load --------------------------------------------------------------------------------------

namespace {
// The implant catalogue was read at the load; a run never starts without it.
bool gCatalogueLoaded = false;
}  // namespace

void MaxillonPluginFilter::initPlugin() {
    checkExecutableName();
    if (state_.flags.isOsiriX != MXPluginRequiresOsiriX) {
        hub::Alerts::alertHoros();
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
        hub::Alerts::alertWithLocalizedTitle(QStringLiteral("Implant Catalogue"),
                                 QStringLiteral("The implant catalogue of Maxillon is missing or damaged. Please reinstall the plugin."));
        return;
    }
    platform::Dispatch::mainAsync([this] { MXCrashFlags::forCurrentBrowser().loadDidBegin(this); });
    pluginVersion_ = pluginVersion();
    MXGlobals::isPluginON = false;
    implantRecords().previousParentROI.reset();
    implantRecords().indexOfSelectedImplant = 0;
    implantRecords().selectedFtspKey.clear();
    implantRecords().isRestoringTVD = false;
    MXGlobals::initGlobals();
    MXPreferences::setMPRUsersDefaults();
    log(QStringLiteral("Init version %1").arg(pluginVersion_));
    platform::Dispatch::mainAsync([] { MXCrashFlags::forCurrentBrowser().loadDidEnd(); });
}

// ---- Start -------------------------------------------------------------------------------------

long MaxillonPluginFilter::filterImage(const QString& menuName) {
    (void)menuName;
    if (state_.flags.isOsiriX != MXPluginRequiresOsiriX || !gCatalogueLoaded) return 0;
    // A second start while a run is active leaves that run exactly as it is (its workspace, its
    // catalogue, its implant options, its kept curve, its language and its crash flag).
    if (MXGlobals::isPluginON) {
        hub::maxillonAlert(LK(QStringLiteral("ONE_INSTANCE_MESSAGE"), QStringLiteral("You can run only one instance of Maxillon.")),
                           platform::AlertStyle::Informational);
        return 0;
    }

    // The language of the run's texts.
    state_.host.cprController.clear();
    planArchive_.runWillStart();
    const QVariantList languages = platform::UserDefaults::standard().arrayForKey(QStringLiteral("AppleLanguages"));
    log(QStringLiteral("Language : %1").arg(languages.isEmpty() ? QString() : languages.first().toString()));
    MXLocalization::initializeLanguage();
    // Whether the last run crashed, and this run's crash flag.
    state_.flags.isClosing = false;
    const MXCrashFlags flags = MXCrashFlags::forCurrentBrowser();
    didCrashAtStart_ = flags.runWillStart();
    // The catalogue and the preferences (the default implant goes into the run's current implant).
    state_.host.catalogue = std::make_unique<MXCatalogueDyn>();
    MXPreferences::loadMPRUsersDefaults(implantRecords().currentImplant);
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
    run_.configurePlugin();
    // The usage ping.
    updates().ping();
    // The 3D window: prepared now with a curve (shown when the preference says so), else after the
    // first curve edit.
    state_.flags.shouldOpenSRViewAfterCurvedPathEdit = false;
    CPRCurvedPath* controllerCurve = state_.host.cprController ? state_.host.cprController->curvedPath() : nullptr;
    if (MXGlobals::isPluginON) {
        if (!controllerCurve || controllerCurve->nodeCount() == 0) {
            state_.flags.shouldOpenSRViewAfterCurvedPathEdit = true;
        } else if (MXUserDefaults::openSRViewAtPluginStart()) {
            view3DWindow_.openSRViewer();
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
    state_.host.undoManager = std::make_unique<MXUndoManager>();
    menu_.configureUndoMenuItems();
    return 0;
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
