#pragma once
// Helpers every Qt test program can use. The shared main gives each test an empty temporary
// home, config folder and database folder (HOME, XDG_CONFIG_HOME, MX_DATABASE_DIR).
#include <QString>

namespace mxtest {

// The temporary folders of the running test (fresh for every test).
QString homeDir();
QString configDir();
QString databaseDir();

// The source tree and the build tree (for resources and generated data).
QString sourceDir();
QString binaryDir();

}  // namespace mxtest
