// The guide export in a planning run with implants: the drill report beside the guide's STL file,
// an older report replaced only when the user agrees ("File Exists"), and a report that cannot be
// written said to the user, the guide's file (which goes only together with its report) left as it
// was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <limits>
#include <new>

#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "host/surface/SRView.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/logic/MXMeshExportCheck.h"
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
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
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
    mx::models::Export(view).exportSTL();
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
        mx::models::Export(view).exportSTL();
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
    mx::models::Export(view).exportSTL();
    EXPECT_EQ(pluginfx::fileBytes(in("guide.stl")), QByteArray("solid earlier\nendsolid earlier\n"));
    EXPECT_TRUE(QFileInfo(in("guide.pdf")).isDir());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("guide.pdf"), QStringLiteral("guide.stl")}));
}

// A guide mesh whose points cannot be had once the memory runs out: reading them then throws
// std::bad_alloc, as an allocation that fails does.
class MemoryShortMesh : public vtkPolyData {
public:
    static MemoryShortMesh* New() { VTK_STANDARD_NEW_BODY(MemoryShortMesh); }
    vtkTypeMacro(MemoryShortMesh, vtkPolyData);
    vtkPoints* GetPoints() override {
        if (runOut) throw std::bad_alloc();
        return vtkPolyData::GetPoints();
    }
    bool runOut = false;
};

// An export that runs out of memory half way says so and leaves the files of the earlier export
// as they were, with nothing beside them; the program goes on (the next export writes them all).
TEST_F(GuideExport, AnExportThatRunsOutOfMemoryIsSaidAndLeavesTheOlderFiles) {
    startWithGuide();
    auto mesh = vtkSmartPointer<MemoryShortMesh>::New();
    mesh->DeepCopy(mxtest::boxMesh(0, 4, 0, 4, 0, 4));
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    mx::SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(mx::MXSRDrillGuideActor), mesh);
    mxtest::expectSavePanel().choose(in("guide"));
    mx::models::Export(view).exportSTL();
    const QByteArray olderGuide = pluginfx::fileBytes(in("guide.stl")), olderReport = pluginfx::fileBytes(in("guide.pdf"));
    ASSERT_TRUE(olderGuide.startsWith("solid") && olderReport.startsWith("%PDF-"));

    mesh->runOut = true;
    mxtest::expectSavePanel().choose(in("guide.stl"));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    mxtest::expectAlert().message(QStringLiteral("Export Error")).informative(QStringLiteral("guide.stl could not be written (not enough memory)."));
    mx::models::Export(view).exportSTL();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_EQ(pluginfx::fileBytes(in("guide.stl")), olderGuide);
    EXPECT_EQ(pluginfx::fileBytes(in("guide.pdf")), olderReport);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("guide.pdf"), QStringLiteral("guide.stl")}));

    mesh->runOut = false;
    mxtest::expectSavePanel().choose(in("guide.stl"));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    mx::models::Export(view).exportSTL();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_EQ(pluginfx::fileBytes(in("guide.stl")), olderGuide);
    EXPECT_TRUE(pluginfx::fileBytes(in("guide.pdf")).startsWith("%PDF-"));
}

// A marker whose centre is not a number (a plan restored before markers were checked, or any
// other way in): the working model with the markers is refused with the reason, and with it the
// whole export (its files go together), so no file holding a coordinate that is not finite, and
// no guide without its report and model, is left behind.
TEST_F(GuideExport, AMeshWithACoordinateThatIsNotFiniteIsNeverWritten) {
    startWithGuide();
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::boxMesh(), false, QString()));
    mx::SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
        {platform::boxed(platform::Point3D(-std::numeric_limits<double>::infinity(), 10, 10)), platform::boxed(platform::Point3D(1, 2, 3))});
    mxtest::expectSavePanel().choose(in("guide"));
    mxtest::expectAlert().message(QStringLiteral("Export Error"));
    mx::models::Export(view).exportSTL();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const QString said = mxtest::responder().shown().back().request.alert.informativeText;
    EXPECT_TRUE(said.startsWith(QStringLiteral("guide_studymodel.stl could not be written (the mesh has "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("points whose coordinates are not finite numbers"))) << said.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), QStringList{});
}

// The writer's own check, for every export that goes through it: a mesh with one point of NaN or
// an infinity is refused before any file is touched (an older file stays), a finite one is written.
TEST(MeshExportCheck, APointThatIsNotFiniteRefusesTheMesh) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(mx::MXMeshExportCheck::whyNotWritable(nullptr).isEmpty());
    EXPECT_TRUE(mx::MXMeshExportCheck::whyNotWritable(vtkSmartPointer<vtkPolyData>::New()).isEmpty());
    EXPECT_TRUE(mx::MXMeshExportCheck::whyNotWritable(mxtest::boxMesh()).isEmpty());
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("meshes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("model.stl"));
    ASSERT_TRUE(mx::models::Export::writeSTL(mxtest::boxMesh(), path));
    const QByteArray older = pluginfx::fileBytes(path);
    for (const double bad : {nan, inf, -inf}) {
        for (int coordinate = 0; coordinate < 3; ++coordinate) {
            vtkSmartPointer<vtkPolyData> mesh = mxtest::boxMesh();
            double p[3];
            mesh->GetPoints()->GetPoint(3, p);
            p[coordinate] = bad;
            mesh->GetPoints()->SetPoint(3, p);
            EXPECT_EQ(mx::MXMeshExportCheck::whyNotWritable(mesh),
                      QStringLiteral("the mesh has 1 points whose coordinates are not finite numbers"));
            QString why;
            EXPECT_FALSE(mx::models::Export::writeSTL(mesh, path, &why)) << bad << " " << coordinate;
            EXPECT_EQ(why, QStringLiteral("the mesh has 1 points whose coordinates are not finite numbers"));
            EXPECT_EQ(pluginfx::fileBytes(path), older);
        }
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("model.stl")});
}

}  // namespace
