#pragma once
// The host application: the database window, the 2D viewers it opens, and the plug-ins loaded
// from the plug-ins folder. In screenshot mode it opens the first series of the database once the
// import asked for on the command line is done, saves pictures of its windows and quits. That mode
// runs unattended: from start() until the application object goes, no dialog waits for a user;
// each is logged and gets its default answer (alerts their first button, panels are cancelled).
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace platform {
class DialogResponder;
}

class CPRController;
class SRController;
class QWidget;
class ViewerController;

struct HostOptions {
    QString databaseFolder;   // --database DIR
    QString pluginsFolder;    // --plugins DIR
    QStringList importPaths;  // --import PATH (imported unless the database already holds studies)
    QString screenshotFolder; // --screenshots DIR: open the first series, save pictures, quit
    bool openFirstSeries = false;  // --open-first
    // --cpr-curve FILE: a JSON file whose "arch" "centreLine" lists patient points (mm); the first
    // series then also opens in the curved-reformation window with a curve through those points.
    QString cprCurveFile;
    bool openSurfaceWindow = false;  // --surface: the first series also opens in the 3D window
    // --start-plugin TITLE: the plug-in of that menu title is started from the first series'
    // Plugins menu (after the curve of --cpr-curve was drawn in the host's curved reformation).
    QString startPluginTitle;
};

// Up to `count` evenly chosen points of the "arch" "centreLine" of a JSON file; empty (with an
// error) when the file has none.
std::vector<std::array<double, 3>> readCurvePoints(const QString& file, int count, QString* error);

// Parses the command line; an error message (and no options) for bad input.
bool parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error);
QString hostUsage();

// Quits as the user does: the plug-ins are told (NSApplicationWillTerminateNotification) and the
// windows are asked to close, so that plug-ins end their runs and save. A window that stays open
// (its owner kept it, e.g. a planning workspace whose plan could not be saved) stops the quit: it
// is named in the log and false is answered. True when every window closed.
bool closeWindowsToQuit();

class HostApplication : public QObject {
    Q_OBJECT
public:
    explicit HostApplication(HostOptions options, QObject* parent = nullptr);
    ~HostApplication() override;

    // Loads the plug-ins, shows the database window and starts the import; false when the
    // database cannot be used.
    bool start();
    // Opens a series of the database in a new 2D viewer; null (with an alert) when it cannot be read.
    ViewerController* openSeries(qint64 seriesId);

signals:
    // Screenshot mode finished (0: pictures saved).
    void finished(int exitCode);

private:
    void afterImport();
    CPRController* openCurvedReformation(ViewerController* viewer);
    void saveScreenshots(ViewerController* viewer, CPRController* cpr, SRController* surface, const QList<QWidget*>& pluginWindows);
    // Starts the plug-in of `title` from the viewer's Plugins menu, as the user does.
    bool startPluginFromMenu(ViewerController* viewer, const QString& title);

    HostOptions options_;
    std::vector<std::unique_ptr<ViewerController>> viewers_;
    // Screenshot mode: the responder that answers every dialog, and the one it replaced.
    std::unique_ptr<platform::DialogResponder> unattended_;
    platform::DialogResponder* replacedResponder_ = nullptr;
};
