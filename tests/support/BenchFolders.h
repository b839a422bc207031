#pragma once
// A benchmark program's own files (the plug-in's log, preferences, plans and, when asked for, the
// database) go to a temporary folder of the run while this object lives: HOME and XDG_CONFIG_HOME
// (and MX_DATABASE_DIR) point into it. Made before the application.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace mxtest {

class BenchFolders {
public:
    explicit BenchFolders(bool database = false) {
        for (const char* sub : {"home", "config", "database"}) QDir(folder_.path()).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", (folder_.path() + "/home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (folder_.path() + "/config").toLocal8Bit());
        if (database) qputenv("MX_DATABASE_DIR", (folder_.path() + "/database").toLocal8Bit());
    }

private:
    QTemporaryDir folder_;
};

}  // namespace mxtest
