// maxillon: the host application. Starts the database window, loads the plug-ins and opens
// series in 2D viewers; see hostUsage() for the options.
#include <QApplication>
#include <QTextStream>

#if defined(MX_KEEP_GL_DRIVER)
#include <dlfcn.h>
#endif

#include "apps/HostApplication.h"
#include "platform/QtLog.h"

int main(int argc, char** argv) {
#if defined(MX_KEEP_GL_DRIVER)
    // Sanitizer builds: Mesa unloads its software driver when the last OpenGL context goes (the 3D
    // window closing), before the leak check at exit; the blocks the driver's own globals still
    // point to then have no root and no module to be named by, and are reported as leaked. Loaded
    // once more here and never unloaded, the driver keeps its globals (as the tests' main does).
    dlopen(MX_KEEP_GL_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maxillon"));
    QApplication::setOrganizationName(QStringLiteral("Maxillon"));

    const QStringList arguments = QApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << hostUsage();
        return 0;
    }
    HostOptions options;
    QString error;
    if (!parseHostOptions(arguments, &options, &error)) {
        QTextStream(stderr) << "maxillon: " << error << "\n" << hostUsage();
        return 2;
    }
    HostApplication host(options);
    QObject::connect(&host, &HostApplication::finished, &app, [](int code) {
        // Windows close as when the user quits, so that plug-ins end their runs and save. The
        // screenshot mode that finishes runs unattended: a window that stayed open (its question
        // got the default answer, which keeps it) fails the run, as the log says, rather than
        // leaving it waiting for nobody.
        if (closeWindowsToQuit()) {
            QApplication::exit(code);
            return;
        }
        platform::logError(QStringLiteral("Unattended run: it ends with a window still open (exit code 1)"));
        QApplication::exit(code != 0 ? code : 1);
    });
    if (!host.start()) return 1;
    return app.exec();
}
