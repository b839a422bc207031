// An arch whose tooth shapes cannot be read (a damaged or missing resource of the plug-in's
// bundle): the user is told once which shapes, on either jaw, and no tooth stands for them. The
// program runs on a copy of the bundle with two damaged shapes (its own process: the bundle's
// shape cache is made once per process).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "ArchTestCurves.h"
#include "TestSupport.h"
#include "platform/Bundle.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethArch.h"

namespace teethshapesmissing {

// A copy of the plug-in bundle's tooth shapes and string table in which the maxillary central
// incisor's crown has a vertex far beyond any tooth and the mandibular one's crown is missing.
QString damagedBundle() {
    static QTemporaryDir dir;
    static bool made = false;
    if (made) return dir.path();
    made = true;
    const QString source = platform::Bundle::pluginResourcesDir();
    for (const char* folder : {"teeth", "en.lproj"}) {
        const QDir from(QDir(source).filePath(QLatin1String(folder)));
        QDir().mkpath(QDir(dir.path()).filePath(QLatin1String(folder)));
        for (const QString& name : from.entryList(QDir::Files))
            QFile::copy(from.filePath(name), QDir(dir.path()).filePath(QLatin1String(folder) + QLatin1Char('/') + name));
    }
    QFile crown(QDir(dir.path()).filePath(QStringLiteral("teeth/11p.stl")));
    if (crown.open(QIODevice::ReadWrite)) {
        // The first vertex's z of the first triangle (header 80, count 4, normal 12, x and y 8).
        const float far = 8.5e37f;
        crown.seek(80 + 4 + 12 + 8);
        crown.write(reinterpret_cast<const char*>(&far), sizeof far);
    }
    QFile::remove(QDir(dir.path()).filePath(QStringLiteral("teeth/41p.stl")));
    return dir.path();
}

class TeethShapesMissing : public archcurves::ArchViewTest {
protected:
    void SetUp() override {
        qputenv("MX_BUNDLE_DIR", damagedBundle().toLocal8Bit());
        ArchViewTest::SetUp();
    }
};

TEST_F(TeethShapesMissing, TheUserIsToldOnceWhichShapesCouldNotBeRead) {
    teeth->curvedPath = archcurves::parabola();
    const QString told = QStringLiteral("These tooth shapes could not be read (missing, damaged or outside a tooth's size), so the teeth "
                                        "that need them are not shown: %1. Please install Maxillon again.");
    mxtest::expectAlert().message(QStringLiteral("Tooth Shapes Not Read")).informative(told.arg(QStringLiteral("11p"))).buttons({QStringLiteral("OK")});
    mx::teeth::Arch(view).addTeeth(14, true);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(set().toothActors.isEmpty());
    // Laid out again: nothing more is said of that shape.
    mx::teeth::Arch(view).addTeeth(14, true);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    // The mandible's arch needs the missing crown of its own central incisor.
    teeth->isMaxillary = false;
    mxtest::expectAlert().message(QStringLiteral("Tooth Shapes Not Read")).informative(told.arg(QStringLiteral("41p")));
    mx::teeth::Arch(view).addTeeth(14, false);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_TRUE(set().toothActors.isEmpty());
    // Shapes that can be read lay their arch without a word.
    teeth->toothShapeNumber = QStringLiteral("2");
    mx::teeth::Arch(view).addTeeth(14, false);
    EXPECT_EQ(set().toothActors.size(), 14);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

}  // namespace teethshapesmissing
