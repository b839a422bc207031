#pragma once
// The implant catalogue's data file for the tests of the catalogue: the source tree's
// resources/ImplantCatalogue.json (MX_SOURCE_DIR, set by ctest), else the staged bundle's; loaded
// once per test program, before the first test.
#include <QString>

#include "plugin/plan/MXCatalogue.h"
#include "tests/support/TestSupport.h"

namespace catalogfx {

inline QString catalogueFile() {
    const QString source = qEnvironmentVariable("MX_SOURCE_DIR");
    if (!source.isEmpty()) return source + QStringLiteral("/resources/ImplantCatalogue.json");
    return mxtest::binaryDir() + QStringLiteral("/resources/ImplantCatalogue.json");
}

inline bool loadCatalogue() {
    static const bool loaded = [] {
        QString error;
        const bool ok = mx::MXCatalogue::load(catalogueFile(), &error);
        if (!ok) qWarning("implant catalogue not loaded: %s", qPrintable(error));
        return ok;
    }();
    return loaded;
}

// Loaded when the test program starts.
inline const bool kCatalogueLoaded = loadCatalogue();

}  // namespace catalogfx
