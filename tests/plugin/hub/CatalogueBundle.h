#pragma once
// A copy of the staged plug-in bundle (links to its files) whose implant catalogue is missing or
// replaced, made the plug-in bundle (MX_BUNDLE_DIR) for the life of the object.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

namespace pluginfx {

class CatalogueBundle {
public:
    // Without the catalogue when `catalogue` is null, else with a file of that text.
    explicit CatalogueBundle(const char* catalogue) {
        const QString staged = mxtest::binaryDir() + QStringLiteral("/resources");
        for (const QFileInfo& entry : QDir(staged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry.fileName() != QLatin1String("ImplantCatalogue.json"))
                QFile::link(entry.absoluteFilePath(), dir_.path() + QLatin1Char('/') + entry.fileName());
        if (catalogue) {
            QFile file(dir_.path() + QStringLiteral("/ImplantCatalogue.json"));
            if (file.open(QIODevice::WriteOnly)) file.write(catalogue);
        }
        qputenv("MX_BUNDLE_DIR", dir_.path().toLocal8Bit());
    }
    ~CatalogueBundle() { qunsetenv("MX_BUNDLE_DIR"); }
    CatalogueBundle(const CatalogueBundle&) = delete;
    CatalogueBundle& operator=(const CatalogueBundle&) = delete;

private:
    QTemporaryDir dir_;
};

// The plug-in loaded from such a bundle: one alert at the load, an error line naming the reason,
// and no start ever after.
inline void expectLoadRefusedForCatalogue(const char* catalogue, const char* reason) {
    CatalogueBundle bundle(catalogue);
    platform::LogCapture log;
    mxtest::expectAlert()
        .message(QStringLiteral("Implant Catalogue"))
        .informative(QStringLiteral("The implant catalogue of Maxillon is missing or damaged. Please reinstall the plugin."))
        .buttons({QStringLiteral("OK")});
    mx::MaxillonPluginFilter* filter = loadedPlugin();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(log.contains("Maxillon : *** Can't init plugin : implant catalogue not loaded"));
    EXPECT_TRUE(log.contains(reason)) << reason;
    EXPECT_FALSE(log.contains("Maxillon : Init version"));

    ViewerController viewer(phantom().series);
    EXPECT_EQ(PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), &viewer), 0);
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(filter->cprController(), nullptr);
}

}  // namespace pluginfx
