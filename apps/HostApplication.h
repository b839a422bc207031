#pragma once
// The host application: the database window, the 2D viewers it opens, and the plug-ins loaded
// from the plug-ins folder. In screenshot mode it opens the first series of the database once the
// import asked for on the command line is done, saves pictures of its windows and quits.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ViewerController;

struct HostOptions {
    QString databaseFolder;   // --database DIR
    QString pluginsFolder;    // --plugins DIR
    QStringList importPaths;  // --import PATH (imported unless the database already holds studies)
    QString screenshotFolder; // --screenshots DIR: open the first series, save pictures, quit
    bool openFirstSeries = false;  // --open-first
};

// Parses the command line; an error message (and no options) for bad input.
bool parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error);
QString hostUsage();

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
    void saveScreenshots(ViewerController* viewer);

    HostOptions options_;
    std::vector<std::unique_ptr<ViewerController>> viewers_;
};
