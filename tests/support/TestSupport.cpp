#include "TestSupport.h"

#include <QDir>

namespace mxtest {

QString homeDir() { return qEnvironmentVariable("HOME"); }
QString configDir() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
QString databaseDir() { return qEnvironmentVariable("MX_DATABASE_DIR"); }
QString sourceDir() { return qEnvironmentVariable("MX_SOURCE_DIR", QDir::currentPath()); }
QString binaryDir() { return qEnvironmentVariable("MX_BINARY_DIR", QDir::currentPath()); }

}  // namespace mxtest
