// The guide export in a planning run with implants: the drill report beside the guide's STL file,
// an older report replaced only when the user agrees ("File Exists"), and a report that cannot be
// written said to the user, the guide's file (which goes only together with its report) left as it
// was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "host/surface/SRView.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace {

class GuideExport : public pluginfx::PlanRunTest {
protected:
    // A run on a stored curve with one implant, its 3D window and a built guide.
    void startWithGuide() {
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        ASSERT_NE(filter->srController(), nullptr);
        view = filter->srController()->view();
        filter->transverseViewDataDic().insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
        mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
        if (!state.actors) state.actors = std::make_unique<mx::MXSRViewActors>();
        mx::SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(mx::MXSRDrillGuideActor),
                                                                mxtest::boxMesh(0, 4, 0, 4, 0, 4));
        folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("guide"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString in(const char* name) const { return QDir(folder).filePath(QString::fromLatin1(name)); }
    SRView* view = nullptr;
    QString folder;
};

TEST_F(GuideExport, AnOlderReportIsReplacedOnlyWhenTheUserAgrees) {
    startWithGuide();
    // No report yet: guide and report without a question.
    mxtest::expectSavePanel().choose(in("guide"));
    mx::SRViewMXModels(view).exportSTL();
    ASSERT_TRUE(QFile::exists(in("guide.stl")));
    EXPECT_TRUE(pluginfx::fileBytes(in("guide.pdf")).startsWith("%PDF-"));

    // A report of that name is there: Cancel keeps it, Replace writes the new one.
    for (const char* answer : {"Cancel", "Replace"}) {
        SCOPED_TRACE(answer);
        QFile file(in("guide.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("older report") == 12);
        file.close();
        ASSERT_TRUE(QFile::remove(in("guide.stl")));
        mxtest::expectSavePanel().choose(in("guide.stl"));
        mxtest::expectAlert()
            .message(QStringLiteral("File Exists"))
            .informative(QStringLiteral("guide.pdf already exists. Do you want to replace it?"))
            .press(QString::fromLatin1(answer));
        mx::SRViewMXModels(view).exportSTL();
        EXPECT_TRUE(QFile::exists(in("guide.stl")));
        const QByteArray report = pluginfx::fileBytes(in("guide.pdf"));
        if (QByteArray(answer) == "Cancel") {
            EXPECT_EQ(report, QByteArray("older report"));
        } else {
            EXPECT_TRUE(report.startsWith("%PDF-"));
        }
    }
}

TEST_F(GuideExport, AReportThatCannotBeWrittenIsSaid) {
    startWithGuide();
    // A folder stands where the report would go: the report cannot be written, and the guide of an
    // earlier export stays as it was rather than stand beside a report of another guide.
    ASSERT_TRUE(QDir().mkpath(in("guide.pdf")));
    ASSERT_TRUE(mxtest::writeFile(in("guide.stl"), "solid earlier\nendsolid earlier\n"));
    mxtest::expectSavePanel().choose(in("guide.stl"));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    mxtest::expectAlert().message(QStringLiteral("Export Error")).informative(QStringLiteral("guide.stl could not be written (guide.pdf: Is a directory)."));
    mx::SRViewMXModels(view).exportSTL();
    EXPECT_EQ(pluginfx::fileBytes(in("guide.stl")), QByteArray("solid earlier\nendsolid earlier\n"));
    EXPECT_TRUE(QFileInfo(in("guide.pdf")).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("guide.pdf"), QStringLiteral("guide.stl")}));
}

}  // namespace
