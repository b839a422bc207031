/*
 * Turns command-line options into a running host and, when asked, into an unattended demonstration
 * run. parseHostOptions fills the options, start() sets up dialogs, database, plug-ins and browser
 * in that order, and afterImport() then opens the first series and whatever else the options ask
 * for. With a screenshot folder, control ends in saveScreenshots(), and the finished signal
 * carries the exit code. Viewers are owned by viewers_ and the other windows are passed along as
 * plain pointers, so everything here relies on the viewers living until the destructor.
 */
#include "apps/HostApplication.h"

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "host/database/BrowserController.h"
#include "host/plugins/HostInfo.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/database/DatabaseIndex.h"
#include "host/database/DatabaseWindow.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/surface/SRController.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"

// Every study of the index (added after the epoch).
static DatabasePredicate allStudies() { return DatabasePredicate::dateAddedAfter(QDateTime::fromSecsSinceEpoch(0)); }

namespace {

// Answers dialogs when nobody is there to: logs each one and gives the default answer (an
// alert's first button, which Return would press; a cancelled panel).
class UnattendedResponder : public platform::DialogResponder {
public:
    // Returns at once without running an event loop, so the code that asked goes on as if a user
    // had answered. The request kind decides which half of the request is read: panel for the two
    // file panels, alert for everything else.
    platform::DialogAnswer respond(const platform::DialogRequest& request) override {
        platform::DialogAnswer answer;
        if (request.kind == platform::DialogKind::OpenPanel || request.kind == platform::DialogKind::SavePanel) {
            answer.ok = false;
            platform::logError(QStringLiteral("Unattended: %1 panel \"%2\" cancelled")
                                   .arg(request.kind == platform::DialogKind::OpenPanel ? QStringLiteral("open")
                                                                                        : QStringLiteral("save"),
                                        request.panel.title.isEmpty() ? request.panel.message : request.panel.title));
            return answer;
        }
        const platform::AlertSpec& alert = request.alert;
        answer.response = platform::AlertFirstButton;
        // The text already in the alert's field is handed back unchanged, as when a user presses
        // Return without typing.
        answer.fieldText = alert.fieldText;
        const QString text = alert.informativeText.isEmpty()
                                 ? alert.messageText
                                 : QStringLiteral("%1 (%2)").arg(alert.messageText, alert.informativeText);
        // An alert that lists no buttons is logged as answered "OK"; the response given is the
        // first button either way.
        platform::logError(QStringLiteral("Unattended: alert \"%1\" answered \"%2\"")
                               .arg(text, alert.buttons.value(0, QStringLiteral("OK"))));
        return answer;
    }
};

}  // namespace

// Options are gathered in a local and copied out only at the end, so a bad argument leaves
// *options untouched. A repeated option replaces its earlier value, except --import, which adds to
// the list. Both error and options must be valid pointers.
bool parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error) {
    HostOptions result;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Takes the argument after the current one and moves the loop index past it, so the loop
        // does not read the value as an option. With "--database" as the last argument there is
        // nothing to take and the error names that option.
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        QString text;
        if (arg == QLatin1String("--database")) {
            if (!value(&result.databaseFolder)) return false;
        } else if (arg == QLatin1String("--plugins")) {
            if (!value(&result.pluginsFolder)) return false;
        } else if (arg == QLatin1String("--import")) {
            if (!value(&text)) return false;
            result.importPaths << text;
        } else if (arg == QLatin1String("--screenshots")) {
            if (!value(&result.screenshotFolder)) return false;
        } else if (arg == QLatin1String("--cpr-curve")) {
            if (!value(&result.cprCurveFile)) return false;
        } else if (arg == QLatin1String("--start-plugin")) {
            if (!value(&result.startPluginTitle)) return false;
        } else if (arg == QLatin1String("--surface")) {
            result.openSurfaceWindow = true;
        } else if (arg == QLatin1String("--open-first")) {
            result.openFirstSeries = true;
        } else {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
    }
    *options = result;
    return true;
}

QString hostUsage() {
    return QStringLiteral(
        "usage: maxillon [--database DIR] [--plugins DIR] [--import PATH]... [--open-first] [--cpr-curve FILE]\n"
        "                [--surface] [--start-plugin TITLE] [--screenshots DIR]\n"
        "  --database DIR     the database folder (default: the user's data folder)\n"
        "  --plugins DIR      the folder of plug-in libraries\n"
        "  --import PATH      import a DICOM file or folder when the database holds no study yet\n"
        "  --open-first       open the first series of the database in a 2D viewer\n"
        "  --cpr-curve FILE   also open it in the curved-reformation window with the curve of FILE\n"
        "                     (JSON: \"arch\": {\"centreLine\": [[x, y, z], ...]}, patient mm)\n"
        "  --surface          also open it in the 3D surface window\n"
        "  --start-plugin TITLE  start that plug-in from the series' Plugins menu (after the curve of\n"
        "                     --cpr-curve was drawn and its window closed)\n"
        "  --screenshots DIR  open the first series, save pictures of the windows to DIR and quit\n");
}

HostApplication::HostApplication(HostOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

HostApplication::~HostApplication() {
    // Members are destroyed in reverse order of declaration, so without this line unattended_
    // would go before the viewers.
    viewers_.clear();  // closing a viewer may still ask something: the unattended answers hold till then
    // Puts the old responder back only if ours is still installed; a responder set by someone else
    // in the meantime is left in place. Skipping this would leave the dialogs pointing at an
    // object about to be destroyed.
    if (unattended_ && platform::Dialogs::responder() == unattended_.get())
        platform::Dialogs::setResponder(replacedResponder_);
}

bool HostApplication::start() {
    if (!options_.screenshotFolder.isEmpty() && !unattended_) {
        // Nobody watches the screenshots run: a modal alert must never wait for a click.
        unattended_ = std::make_unique<UnattendedResponder>();
        replacedResponder_ = platform::Dialogs::responder();
        platform::Dialogs::setResponder(unattended_.get());
    }
    // Set before the browser is asked for its database folder below, and left alone when no folder
    // was given.
    if (!options_.databaseFolder.isEmpty()) HostInfo::setDatabaseFolderOption(options_.databaseFolder);
    ViewerController::registerHostDefaults();
    BrowserController* browser = BrowserController::currentBrowser();
    platform::log(QStringLiteral("Database folder : %1").arg(browser->databaseFolder()));

    const QString plugins = options_.pluginsFolder.isEmpty() ? QStringLiteral(MX_BUILD_PLUGINS_DIR) : options_.pluginsFolder;
    // Plug-ins are loaded before afterImport() can run, because --start-plugin looks for its title
    // among the entries of the Plugins menu.
    const int loaded = PluginManager::shared().loadPluginsFromFolder(plugins);
    platform::log(QStringLiteral("Plug-ins loaded : %1").arg(loaded));

    connect(browser, &BrowserController::seriesOpenRequested, this, [this](qint64 id) { openSeries(id); });
    browser->window()->show();

    // Decides whether --import applies: one study already in the database is enough for the import
    // paths to be ignored, so repeated runs on the same folder do not import again.
    const bool empty = browser->database()
                           ->objectsForEntity(browser->database()->studyEntity(), allStudies())
                           .empty();
    if (empty && !options_.importPaths.isEmpty()) {
        // The slot has to disconnect itself, but its connection is known only once connect() has
        // returned; the shared pointer lets the lambda read it later. Being one-shot, it keeps
        // later imports by the user from opening the first series again. It is connected before
        // the import starts so that the signal cannot be missed.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(browser, &BrowserController::importDidFinish, this, [this, connection] {
            disconnect(*connection);
            afterImport();
        });
        browser->addFilesAndFolderToDatabase(options_.importPaths);
    } else {
        // Queued instead of called directly, so start() returns first and its caller can still
        // connect to finished before it is emitted.
        platform::Dispatch::mainAsync([this] { afterImport(); });
    }
    return true;
}

void HostApplication::afterImport() {
    // The curve, surface and plug-in options are handled below this line, so they take effect only
    // together with --open-first or --screenshots.
    if (options_.screenshotFolder.isEmpty() && !options_.openFirstSeries) return;
    BrowserController* browser = BrowserController::currentBrowser();
    const auto studies = browser->database()->objectsForEntity(browser->database()->studyEntity(), allStudies());
    ViewerController* viewer = nullptr;
    // Studies without series are passed over. The search ends at the first study that has one,
    // even if that series cannot be read; viewer is then null and the steps that need it are
    // skipped.
    for (const auto& study : studies) {
        if (!study.series.empty()) {
            viewer = openSeries(study.series.front().id);
            break;
        }
    }
    CPRController* cpr = viewer && !options_.cprCurveFile.isEmpty() ? openCurvedReformation(viewer) : nullptr;
    SRController* surface = viewer && options_.openSurfaceWindow ? viewer->openSRViewer() : nullptr;
    if (surface) surface->showWindow();
    QList<QWidget*> pluginWindows;
    if (viewer && !options_.startPluginTitle.isEmpty()) {
        // The user drew the curve in the host's window, closed it and starts the plug-in.
        if (cpr && cpr->window()) cpr->window()->close();
        // Cleared so that saveScreenshots() does not try to capture the window just closed.
        cpr = nullptr;
        // The plug-in's windows are found by comparison: those present after the start but not in
        // this list, and only visible main windows. Dialogs and hidden helpers are left out, as is
        // a window that opens after the menu action has returned.
        const QWidgetList before = QApplication::topLevelWidgets();
        if (!startPluginFromMenu(viewer, options_.startPluginTitle)) {
            platform::logError(QStringLiteral("No plug-in named %1 in the Plugins menu").arg(options_.startPluginTitle));
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && qobject_cast<QMainWindow*>(w)) pluginWindows << w;
        // In screenshot mode the plug-in's windows are made large (1280 x 880 at most, within the
        // screen), as a user would.
        if (!options_.screenshotFolder.isEmpty())
            for (QWidget* w : pluginWindows)
                if (QScreen* screen = w->screen()) {
                    const QRect available = screen->availableGeometry();
                    // Each dimension is limited separately: an available area of 1920 x 1040 gives
                    // 1280 x 880, one of 1366 x 728 gives 1280 x 728.
                    w->setGeometry(QRect(available.topLeft(), available.size().boundedTo(QSize(1280, 880))));
                }
    }
    if (options_.screenshotFolder.isEmpty()) return;
    if (!viewer) {
        platform::logError("No series to show in the database");
        // Without a viewer no pictures are attempted, but finished must still be emitted, or
        // whoever waits for the exit code would wait forever.
        emit finished(1);
        return;
    }
    // Let the windows lay themselves out and paint before they are captured.
    platform::Dispatch::after(0.5, [this, viewer, cpr, surface, pluginWindows] {
        saveScreenshots(viewer, cpr, surface, pluginWindows);
    });
}

// Serves both the browser's open request and afterImport(). On failure the alert is modal, so null
// is returned only after it has been answered.
ViewerController* HostApplication::openSeries(qint64 seriesId) {
    const QStringList files = BrowserController::currentBrowser()->imagePathsOfSeries(seriesId);
    DicomSeries series = DicomSeriesReader::readFiles(files);
    if (series.isEmpty()) {
        platform::AlertSpec alert;
        alert.messageText = QStringLiteral("Cannot open the series");
        alert.informativeText = QStringLiteral("None of its %1 files could be read as a CT image.").arg(files.size());
        platform::Alert::runModal(alert);
        return nullptr;
    }
    auto viewer = std::make_unique<ViewerController>(std::move(series));
    viewer->showWindow();
    // The list only grows until the destructor, so the returned pointer stays valid after the
    // viewer's window is closed. Growth of the vector moves the owning pointers, not the
    // controllers.
    viewers_.push_back(std::move(viewer));
    return viewers_.back().get();
}

bool closeWindowsToQuit() {
    // Posted before any window closes, so plug-ins can still work with their windows. It goes out
    // on every call, including one that ends with the quit stopped, so a receiver may get it more
    // than once.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSApplicationWillTerminateNotification),
                                                       static_cast<const void*>(QCoreApplication::instance()));
    QApplication::closeAllWindows();
    QStringList open;
    // Looks at what is still visible instead of trusting the close request. Only main windows
    // count; a leftover tool window or dialog does not stop the quit. Closing ends at the first
    // window that refuses, so the list may also name windows not yet asked.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && qobject_cast<QMainWindow*>(widget)) open << widget->windowTitle();
    if (open.isEmpty()) return true;
    platform::logError(QStringLiteral("The application does not quit: %1 stayed open").arg(open.join(QStringLiteral(", "))));
    return false;
}

std::vector<std::array<double, 3>> readCurvePoints(const QString& file, int count, QString* error) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file);
        return {};
    }
    // Broken JSON or a missing key gives an empty array at each stage, so these cases all end in
    // the error for too few points below.
    const QJsonArray line = QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("arch")).toObject().value(QStringLiteral("centreLine")).toArray();
    std::vector<std::array<double, 3>> all;
    for (const QJsonValue& v : line) {
        const QJsonArray p = v.toArray();
        // Entries that are not triples are dropped without an error; a coordinate that is not a
        // number reads as 0.
        if (p.size() != 3) continue;
        all.push_back({p[0].toDouble(), p[1].toDouble(), p[2].toDouble()});
    }
    // Two points are the least that make a curve, and this check also keeps n - 1 below from being
    // zero.
    if (all.size() < 2 || count < 2) {
        *error = QStringLiteral("%1 holds no arch centre line").arg(file);
        return {};
    }
    std::vector<std::array<double, 3>> chosen;
    const int n = std::min<int>(count, int(all.size()));
    // Spreads n indices evenly from the first point to the last, both included. With 12 points and
    // a count of 9, i * 11 / 8 rounds to 0, 1, 3, 4, 6, 7, 8, 10, 11. With fewer points than the
    // count, each is taken once.
    for (int i = 0; i < n; ++i) chosen.push_back(all[size_t(std::lround(double(i) * double(all.size() - 1) / double(n - 1)))]);
    return chosen;
}

CPRController* HostApplication::openCurvedReformation(ViewerController* viewer) {
    QString error;
    const auto points = readCurvePoints(options_.cprCurveFile, 9, &error);
    if (points.empty()) {
        platform::logError(QStringLiteral("No curve for the curved reformation: %1").arg(error));
        return nullptr;
    }
    CPRController* cpr = viewer->openCPRViewer();
    if (!cpr) return nullptr;
    CPRCurvedPath path;
    for (const auto& p : points) path.addPatientNode(N3VectorMake(p[0], p[1], p[2]));
    path.setTransverseSectionPosition(0.5f);
    cpr->setCurvedPath(path);
    cpr->showWindow();
    return cpr;
}

static bool grabTo(QWidget* widget, const QString& path) {
    if (!widget) return false;
    // Renders the widget itself, not the screen, so a window covered by others still comes out
    // whole.
    const QPixmap picture = widget->grab();
    const bool ok = !picture.isNull() && picture.save(path, "PNG");
    if (ok) platform::log(QStringLiteral("Screenshot saved : %1").arg(path));
    else platform::logError(QStringLiteral("Screenshot not saved : %1").arg(path));
    return ok;
}

// The entry's text must equal the title exactly, and only the menu's own entries are compared, not
// those of submenus. The first match is triggered and its directly connected slots run before this
// returns, which lets afterImport() look for new windows right away.
bool HostApplication::startPluginFromMenu(ViewerController* viewer, const QString& title) {
    QMainWindow* window = viewer->window();
    QMenu* menu = window ? window->findChild<QMenu*>(QStringLiteral("pluginsMenu")) : nullptr;
    if (!menu) return false;
    emit menu->aboutToShow();  // the menu lists the loaded plug-ins when it opens
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void HostApplication::saveScreenshots(ViewerController* viewer, CPRController* cpr, SRController* surface,
                                      const QList<QWidget*>& pluginWindows) {
    // Creates missing parent folders too, and comes before the notification so that plug-ins
    // receive a folder they can write to.
    QDir().mkpath(options_.screenshotFolder);
    const QDir dir(options_.screenshotFolder);
    // The plug-ins add the pictures of their own views.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(HostWillSaveScreenshotsNotification), QVariant(),
                                                       QVariantMap{{QStringLiteral("folder"), dir.absolutePath()}});
    bool ok = grabTo(BrowserController::currentBrowser()->window(), dir.filePath(QStringLiteral("database-window.png")));
    // The capture stands left of && so that it is made even after an earlier one failed; one
    // failure still turns the exit code to 1.
    ok = grabTo(viewer->window(), dir.filePath(QStringLiteral("viewer-2d.png"))) && ok;
    if (cpr) ok = grabTo(cpr->window(), dir.filePath(QStringLiteral("cpr-window.png"))) && ok;
    if (surface) ok = grabTo(surface->window(), dir.filePath(QStringLiteral("surface-window.png"))) && ok;
    // Keeps only lower-case letters and digits for file names: a title "Arch Tool 2" becomes
    // "archtool2". The first window is then saved as archtool2-workspace.png and the second as
    // archtool2-window-2.png.
    const QString stem = options_.startPluginTitle.toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    for (int i = 0; i < pluginWindows.size(); ++i) {
        const QString name = i == 0 ? QStringLiteral("%1-workspace.png").arg(stem) : QStringLiteral("%1-window-%2.png").arg(stem).arg(i + 1);
        ok = grabTo(pluginWindows.at(i), dir.filePath(name)) && ok;
    }
    // The workspace's panoramic view enlarged: the user double-clicks it.
    QPointer<QWidget> workspace = pluginWindows.value(0);
    CPRStraightenedView* panoramic = workspace ? workspace->findChild<CPRStraightenedView*>() : nullptr;
    if (!panoramic) {
        emit finished(ok ? 0 : 1);
        return;
    }
    const QPointF centre(panoramic->width() / 2.0, panoramic->height() / 2.0);
    QMouseEvent click(QEvent::MouseButtonDblClick, centre, QPointF(panoramic->mapToGlobal(centre.toPoint())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(panoramic, &click);
    // Ends the double-click, so the view does not go on treating the left button as held; the
    // buttons still down after a release are none.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, QPointF(panoramic->mapToGlobal(centre.toPoint())), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(panoramic, &release);
    // The wait lets the enlarged view be laid out and painted. Name, folder and result are
    // captured by value because this method has returned by then; a workspace gone in the meantime
    // counts as a failed picture.
    platform::Dispatch::after(0.5, [this, workspace, stem, dir, ok] {
        const bool zoomed = workspace && grabTo(workspace, dir.filePath(QStringLiteral("%1-zoom-panoramic.png").arg(stem)));
        emit finished(ok && zoomed ? 0 : 1);
    });
}
