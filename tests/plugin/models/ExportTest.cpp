// STL and OBJ exports: the proposed file names per slot, the extension rule, the guide with its
// marker file (never written over without asking), the iso-surface and the scene; a file the panel
// did not confirm (a forced extension, the materials beside the scene) replaced only when the user
// agrees; a write that fails said to the user and leaving the older file whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <csignal>
#include <functional>
#include <sys/resource.h>

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkSTLReader.h>

#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "platform/BoxedValues.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/logic/MXMeshExportCheck.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/plugin/STLFiles.h"

using namespace mx;

namespace {

using mxtest::homePath;

// Returns the first five bytes, which is exactly the length of the word "solid" that opens an
// ASCII STL. A file that can't be opened gives an empty array, so a comparison with "solid" fails
// for a missing file too.
QByteArray head(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(5) : QByteArray();
}

QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

using mxtest::writeBytes;

// Every entry of a folder, hidden ones included.
QStringList entries(const QString& folder) {
    // Sorted by name, so callers can compare the result with a list they have sorted the same way.
    // Hidden entries count because an export that left a dot-named working file behind must show
    // up in these comparisons.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Reads the file back through VTK's own reader, so the count shows that the export is a parseable
// STL and not just that something was written.
vtkIdType stlTriangles(const QString& path) {
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.toUtf8().constData());
    reader->Update();
    return reader->GetOutput()->GetNumberOfPolys();
}

TEST(ModelExport, ExtensionRule) {
    // Only the last suffix of the file name is replaced: "scan.v2.obj" keeps ".v2" and becomes
    // "scan.v2.stl". A dot in a folder name doesn't count as a suffix, so "/d.x/guide" gains
    // ".stl" at its end.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"/d/guide", "/d/guide.stl"}, {"/d/guide.stl", "/d/guide.stl"}, {"/d/guide.txt", "/d/guide.stl"},
                 {"/d.x/guide", "/d.x/guide.stl"}, {"/d/scan.v2.obj", "/d/scan.v2.stl"}};
    for (const auto& c : cases)
        EXPECT_EQ(mx::MXMeshExportCheck::stlPathForChosenPath(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written)) << c.chosen;
}

TEST(ModelExport, SlotsProposeTheirTitles) {
    // Indexed by slot number, so the order matters. Slots 4 and 5 both propose "Model".
    const char* titles[7] = {"StudyModel", "WaxUpModel", "AntagonistModel", "Occlusion", "Model", "Model", "BooleanOperation"};
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    models::Export models(view);
    // An empty slot shows no panel (an unexpected panel would fail the test).
    models.exportModelAtIndex(MXImportedActorStudyModel);
    for (int slot = 0; slot < 7; ++slot) {
        ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(0, 10 + slot, 0, 5, 0, 5)));
        // Chosen without an extension, so the file has to be looked for under this name plus
        // ".stl".
        const QString chosen = homePath(QStringLiteral("slot%1").arg(slot));
        // The answer is queued before the export runs, because the export asks for its path during
        // the call.
        mxtest::expectSavePanel().choose(chosen);
        models.exportModelAtIndex(slot);
        // The responder keeps a record of what was shown; the last entry is the panel of this
        // pass.
        const auto& shown = mxtest::responder().shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().request.panel.nameFieldValue, QStringLiteral("%1.stl").arg(QLatin1String(titles[slot])));
        // The panel lists STL files.
        EXPECT_EQ(shown.back().request.panel.allowedFileTypes, QStringList{QStringLiteral("stl")});
        EXPECT_EQ(head(chosen + QStringLiteral(".stl")), QByteArray("solid")) << "ASCII STL, slot " << slot;
        // A box has six faces of two triangles each, hence 12 whatever its width.
        EXPECT_EQ(stlTriangles(chosen + QStringLiteral(".stl")), 12);
    }
    // Cancel: no file.
    mxtest::expectSavePanel().cancel();
    // A cancelled panel makes the export answer false, the same answer as a failed write gives.
    EXPECT_FALSE(models.exportSTLPolydata(mxtest::boxMesh(), QStringLiteral("Other")));
    // No panel answer is queued here: a null mesh has to give an empty path without asking the
    // user.
    EXPECT_TRUE(models.pathForExportSTLPolydata(nullptr, QStringLiteral("Other")).isEmpty());
}

TEST(ModelExport, GuideWithMarkersAndTheFileBesideIt) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
    // The guide is looked up in the actor dictionary held here, so this object must exist before
    // the guide is added below.
    state.actors = std::make_unique<MXSRViewActors>();
    models::Export models(view);
    // Without a built guide nothing happens.
    models.exportSTL();
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    // Puts a plain box into the dictionary under the guide's key, which is enough for the export
    // to treat the guide as built.
    SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
                                                        mxtest::boxMesh(0, 4, 0, 4, 0, 4));
    // Two implant markers are set so that the second file, spheres plus model, has something to
    // hold.
    SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
        {platform::boxed(platform::Point3D(1, 2, 3)), platform::boxed(platform::Point3D(4, 5, 6))});
    // The ".txt" is replaced, giving guide.stl, and the file beside it takes the same base name:
    // guide_studymodel.stl.
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("guide.txt")));
    models.exportSTL();
    EXPECT_EQ(stlTriangles(homePath(QStringLiteral("guide.stl"))), 12);
    EXPECT_EQ(mxtest::responder().shown().back().request.panel.allowedFileTypes, QStringList{QStringLiteral("stl")});
    const QString beside = homePath(QStringLiteral("guide_studymodel.stl"));
    ASSERT_TRUE(QFile::exists(beside));
    const vtkIdType markersAndModel = stlTriangles(beside);
    // A loose lower bound of 3612 triangles; it proves that both spheres are present without
    // fixing their exact tessellation, which the next test does.
    EXPECT_GT(markersAndModel, 12 + 2 * 45 * 40);  // two 45 x 45 spheres and the working model

    // Again: the file beside the chosen one is replaced only when the user agrees.
    ASSERT_TRUE(QFile::remove(beside) && QFile(beside).open(QIODevice::WriteOnly));
    // The file beside is now zero bytes long, which serves as a sentinel: any write to it would
    // change its size. guide.stl also exists by now, but the panel confirmed it, so a single
    // question is expected and it concerns the file beside.
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("guide.stl")));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Cancel"));
    models.exportSTL();
    EXPECT_EQ(QFileInfo(beside).size(), 0);
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("guide.stl")));
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    models.exportSTL();
    // The same count as in the first export shows that the whole file was written again, not
    // appended to or cut short.
    EXPECT_EQ(stlTriangles(beside), markersAndModel);
}

// The model-with-markers file holds one sphere per marker, in the markers' order, and then the mesh
// of the guide's model slot: the working model, or the wax-up when there is no working model.
TEST(ModelExport, MarkerFileHoldsTheSpheresInOrderThenTheGuidesModel) {
    for (const int slot : {MXImportedActorStudyModel, MXImportedActorWaxUp}) {
        SCOPED_TRACE(slot);
        // A new controller and view for each pass, so the wax-up pass starts without the working
        // model of the first one.
        auto controller = mxtest::blockController();
        SRView* view = controller->view();
        MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
        state.actors = std::make_unique<MXSRViewActors>();
        models::Export models(view);
        // The model spans x from 50 to 60, well away from both markers and from the guide box at 0
        // to 4, so a triangle's position tells which part it belongs to.
        ASSERT_TRUE(mxtest::putModel(view, slot, mxtest::boxMesh(50, 60, 0, 4, 0, 4)));
        // A decoy in another slot at x from 80 to 90. If the export picked it in place of the
        // wax-up, the range check at the end of the loop would fail.
        if (slot == MXImportedActorWaxUp) { ASSERT_TRUE(mxtest::putModel(view, MXImportedActorAntagonist, mxtest::boxMesh(80, 90, 0, 4, 0, 4))); }
        SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
                                                            mxtest::boxMesh(0, 4, 0, 4, 0, 4));
        // Must hold the same coordinates in the same order as the boxed points given to the view
        // below, since the spheres are checked against this table.
        const double markers[2][3] = {{1, 2, 3}, {20, 5, 6}};
        SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
            {platform::boxed(platform::Point3D(1, 2, 3)), platform::boxed(platform::Point3D(20, 5, 6))});
        // Read from the service rather than written as a number, so the test follows the
        // configured marker size.
        const double radius = MXGuideServices::shared()->getGlassBallRadius(view);
        ASSERT_GT(radius, 0.0);
        const QString name = QStringLiteral("order%1").arg(slot);
        mxtest::expectSavePanel().choose(homePath(name));
        models.exportSTL();
        auto reader = vtkSmartPointer<vtkSTLReader>::New();
        reader->SetFileName(homePath(name + QStringLiteral("_studymodel.stl")).toUtf8().constData());
        reader->Update();
        vtkPolyData* mesh = reader->GetOutput();
        const vtkIdType total = mesh->GetNumberOfCells();
        // With 45 rings counting both poles there are 43 inner rings and so 42 bands, each of 45
        // quads or 90 triangles. That gives 90 + 3780 = 3870 triangles per sphere.
        const vtkIdType perSphere = 2 * 45 + 42 * 90;  // 45 x 45: two caps of 45 and 42 bands of 90
        // 2 * 3870 + 12 = 7752. The exact total has to hold before the loop, because the loop
        // assigns triangles to spheres by their index alone.
        ASSERT_EQ(total, 2 * perSphere + 12);
        for (vtkIdType cell = 0; cell < total; ++cell) {
            // Becomes the average of the triangle's corners, each corner adding its share of 1/n.
            double centre[3] = {0, 0, 0};
            vtkIdType n = 0;
            const vtkIdType* ids = nullptr;
            mesh->GetCellPoints(cell, n, ids);
            for (vtkIdType k = 0; k < n; ++k) {
                double p[3];
                mesh->GetPoint(ids[k], p);
                for (int i = 0; i < 3; ++i) centre[i] += p[i] / double(n);
            }
            if (cell < 2 * perSphere) {
                // Integer division picks the marker: triangles 0 to 3869 belong to the first, 3870
                // to 7739 to the second. Spheres written in the wrong order would therefore be
                // measured against the wrong centre.
                const double* m = markers[cell / perSphere];
                // The centroid of a flat facet lies slightly inside the sphere its corners touch,
                // so the distance is allowed to differ from the radius by 5 percent.
                ASSERT_NEAR(std::hypot(centre[0] - m[0], centre[1] - m[1], centre[2] - m[2]), radius, 0.05 * radius) << "triangle " << cell;
            } else {
                ASSERT_GE(centre[0], 50.0) << "triangle " << cell;
                ASSERT_LE(centre[0], 60.0) << "triangle " << cell;
            }
        }
    }
}

TEST(ModelExport, IsoSurfaceAndScene) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    models::Export models(view);
    // The block volume must already show a first iso-surface, otherwise the export below would
    // raise an alert and ask for no path.
    ASSERT_NE(view->iso(0), nullptr);
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("bone")));
    models.mx_exportIsoAsSTL();
    EXPECT_EQ(mxtest::responder().shown().back().request.panel.nameFieldValue, QStringLiteral("3DFile"));
    // The triangle count depends on the extracted surface, so the test asks just for a mesh that
    // isn't empty.
    EXPECT_GT(stlTriangles(homePath(QStringLiteral("bone.stl"))), 0);
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("scene")));
    models.mx_exportAsOBJ();
    EXPECT_TRUE(QFile::exists(homePath(QStringLiteral("scene.obj"))));
    EXPECT_TRUE(QFile::exists(homePath(QStringLiteral("scene.mtl"))));
    EXPECT_FALSE(view->isOrientationWidgetOn());
    // The scene names its materials file by its own name (it was written under another), and the
    // materials it uses are there.
    const QList<QByteArray> lines = bytes(homePath(QStringLiteral("scene.obj"))).split('\n');
    QList<QByteArray> libraries;
    QList<QByteArray> used;
    for (const QByteArray& line : lines) {
        if (line.startsWith("mtllib ")) libraries << line;
        // The 7 skips "usemtl " with its space; trimming drops a carriage return or trailing
        // blanks that would spoil the search in the materials file.
        if (line.startsWith("usemtl ")) used << line.mid(7).trimmed();
    }
    // Comparing the whole list also rules out a second mtllib line left over from the name the
    // scene was first written under.
    EXPECT_EQ(libraries, QList<QByteArray>{"mtllib scene.mtl"});
    // Without this, a scene that uses no material would pass the loop below without checking
    // anything.
    ASSERT_FALSE(used.isEmpty());
    const QByteArray materials = bytes(homePath(QStringLiteral("scene.mtl")));
    for (const QByteArray& material : used) EXPECT_TRUE(materials.contains("newmtl " + material)) << material.constData();
    EXPECT_GT(lines.size(), 20);
    // The working files of the exports must be gone afterwards; entries() lists hidden names, so a
    // leftover would be seen here.
    EXPECT_TRUE(entries(mxtest::homeDir()).filter(QStringLiteral(".maxillon-")).isEmpty());
}

// The exports of the 3D window, each with its save panel answered by `chosen`.
struct Export {
    const char* what;
    // Takes the exporter as an argument, so one list of actions can be run against a new view each
    // time.
    std::function<void(models::Export&)> run;
};

// The order is relied on elsewhere: the tests below pick an export by its position (0 model, 1
// iso-surface, 2 OBJ, 3 guide) and pair it with an extension by the same index. Add new entries at
// the end, or update those tables too.
std::vector<Export> exportsOfTheView() {
    return {
        {"model STL", [](models::Export& models) { models.exportModelAtIndex(MXImportedActorStudyModel); }},
        {"iso-surface STL", [](models::Export& models) { models.mx_exportIsoAsSTL(); }},
        {"OBJ scene", [](models::Export& models) { models.mx_exportAsOBJ(); }},
        {"guide STL", [](models::Export& models) { models.exportSTL(); }},
    };
}

// A view with a working model and a built guide (no markers).
void prepareExports(SRView* view) {
    MXSRViewPlanState& state = MXSRViewPlanState::forView(view);
    // Existing actors are kept, so calling this on a view that already has some doesn't discard
    // them.
    if (!state.actors) state.actors = std::make_unique<MXSRViewActors>();
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(MXSRDrillGuideActor),
                                                        mxtest::boxMesh(0, 4, 0, 4, 0, 4));
}

TEST(ModelExport, AFileThePanelDidNotConfirmIsReplacedOnlyWhenTheUserAgrees) {
    const QString folder = homePath(QStringLiteral("asked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto in = [&folder](const char* name) { return QDir(folder).filePath(QString::fromLatin1(name)); };
    // The exports treat a foreign suffix differently: the model and guide STL replace it (scan.txt
    // gives scan.stl), while the iso-surface and the scene append to it (bone.txt gives
    // bone.txt.stl). A suffix in capitals is rewritten in small letters, so scan.STL also ends up
    // on a file the panel never asked about.
    const struct {
        const char* what;
        size_t exportIndex;   // in exportsOfTheView()
        const char* chosen;   // the name the panel confirmed
        const char* existing; // the file that is there and not confirmed
        QStringList written;  // what the export writes when allowed
    } cases[] = {
        {"model STL, scan.txt chosen over scan.stl", 0, "scan.txt", "scan.stl", {"scan.stl"}},
        {"model STL, scan.STL chosen over scan.stl", 0, "scan.STL", "scan.stl", {"scan.stl"}},
        {"iso-surface STL, bone.txt chosen over bone.txt.stl", 1, "bone.txt", "bone.txt.stl", {"bone.txt.stl"}},
        {"OBJ, scene.txt chosen over scene.txt.obj", 2, "scene.txt", "scene.txt.obj", {"scene.txt.obj", "scene.txt.mtl"}},
        {"OBJ, scene.obj chosen beside scene.mtl", 2, "scene.obj", "scene.mtl", {"scene.obj", "scene.mtl"}},
        {"OBJ, scene.OBJ chosen over scene.obj", 2, "scene.OBJ", "scene.obj", {"scene.obj", "scene.mtl"}},
        {"guide STL, guide.txt chosen over guide.stl", 3, "guide.txt", "guide.stl", {"guide.stl"}},
    };
    for (const auto& c : cases) {
        for (const char* answer : {"Cancel", "Replace"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + answer);
            auto controller = mxtest::blockController();
            SRView* view = controller->view();
            prepareExports(view);
            models::Export models(view);
            // Emptied before each run: files left by the previous answer would raise further
            // questions and upset the folder comparisons.
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            // Three bytes long, which is why the size check after "Replace" asks for more than 3.
            ASSERT_TRUE(writeBytes(in(c.existing), "old"));
            mxtest::expectSavePanel().choose(in(c.chosen));
            // The question names the file without its folder, and it names the one that would be
            // overwritten, not the one the user typed.
            mxtest::expectAlert()
                .message(QStringLiteral("File Exists"))
                .informative(QStringLiteral("%1 already exists. Do you want to replace it?").arg(QString::fromLatin1(c.existing)))
                .press(QString::fromLatin1(answer));
            const std::vector<Export> exports = exportsOfTheView();
            exports[c.exportIndex].run(models);
            const bool replaced = QString::fromLatin1(answer) == QStringLiteral("Replace");
            if (replaced) {
                QStringList expected = c.written;
                if (!expected.contains(QString::fromLatin1(c.existing))) expected << QString::fromLatin1(c.existing);
                // entries() returns sorted names while the table lists the scene first: scene.obj,
                // scene.mtl has to become scene.mtl, scene.obj before comparing.
                expected.sort();
                EXPECT_EQ(entries(folder), expected);
                for (const QString& name : c.written) EXPECT_GT(QFileInfo(QDir(folder).filePath(name)).size(), 3) << name.toStdString();
            } else {
                // Nothing written: not the file, not its companion.
                EXPECT_EQ(entries(folder), QStringList{QString::fromLatin1(c.existing)});
                // The content is checked as well as the name, since a rewritten file would leave
                // the folder listing unchanged.
                EXPECT_EQ(bytes(in(c.existing)), QByteArray("old"));
            }
        }
    }
    // The file the panel confirmed is replaced without a further question.
    auto controller = mxtest::blockController();
    prepareExports(controller->view());
    models::Export models(controller->view());
    ASSERT_TRUE(writeBytes(in("again.stl"), "old"));
    // The chosen name already ends in ".stl", so it is the very path that gets written. No alert
    // is queued, so the export has to go through without one.
    mxtest::expectSavePanel().choose(in("again.stl"));
    models.exportModelAtIndex(MXImportedActorStudyModel);
    EXPECT_EQ(stlTriangles(in("again.stl")), 12);
}

TEST(ModelExport, AWriteThatFailsIsSaidAndKeepsTheOldFile) {
    const QString folder = homePath(QStringLiteral("failing"));
    // Longer than the 255 characters that common file systems allow for a name, so the file can't
    // be created even though its folder exists.
    const QString longName = QString(300, QLatin1Char('n'));
    const struct {
        const char* what;
        QString chosen;
        // A cap in bytes on the size of a written file, used to imitate a full disk. At 600 the
        // write starts but can't finish, as twelve ASCII facets already need more than that.
        rlim_t sizeLimit;  // 0: none
    } failures[] = {
        {"a missing folder", QDir(folder).filePath(QStringLiteral("missing/kept")), 0},
        {"a 300-character name", QDir(folder).filePath(longName), 0},
        {"a full disk", QDir(folder).filePath(QStringLiteral("kept")), 600},
    };
    // Paired by index with exportsOfTheView(): the third export is the scene, hence "obj" there.
    const QStringList exts = {QStringLiteral("stl"), QStringLiteral("stl"), QStringLiteral("obj"), QStringLiteral("stl")};
    const std::vector<Export> exports = exportsOfTheView();
    for (size_t e = 0; e < exports.size(); ++e) {
        for (const auto& f : failures) {
            const Export& exported = exports[e];
            SCOPED_TRACE(std::string(exported.what) + ", " + f.what);
            auto controller = mxtest::blockController();
            SRView* view = controller->view();
            prepareExports(view);
            models::Export models(view);
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            // An older file of the name, written by an earlier export.
            const QString kept = QDir(folder).filePath(QStringLiteral("kept.") + exts[int(e)]);
            // For the missing folder and the long name this is a bystander that must not be
            // touched; for the full disk it is the target itself, so a write straight into it
            // would destroy it.
            ASSERT_TRUE(writeBytes(kept, "solid old\nendsolid\n"));
            // The extension is given in full so that the panel's path is the one written. No "File
            // Exists" question then comes up, and the error is the one alert expected.
            mxtest::expectSavePanel().choose(f.chosen + QLatin1Char('.') + exts[int(e)]);
            mxtest::expectAlert().message(QStringLiteral("Export Error"));
            {
                // Held in an inner block so that the limit is lifted before the checks and before
                // the next pass writes its own files. With a limit of 0 the pointer stays empty
                // and nothing is capped.
                std::unique_ptr<mxtest::FileSizeLimit> limit;
                if (f.sizeLimit) limit = std::make_unique<mxtest::FileSizeLimit>(f.sizeLimit);
                exported.run(models);
            }
            EXPECT_EQ(bytes(kept), QByteArray("solid old\nendsolid\n"));
            // The old file must be alone in the folder: no partial export, no working file, and
            // for the scene no materials file without its scene.
            EXPECT_EQ(entries(folder), QStringList{QFileInfo(kept).fileName()});
        }
    }
    // The STL export of another subsystem answers that nothing was written.
    auto controller = mxtest::blockController();
    models::Export models(controller->view());
    // The last pass left the folder in place but without a "missing" subfolder, so the write fails
    // on its path.
    mxtest::expectSavePanel().choose(QDir(folder).filePath(QStringLiteral("missing/other.stl")));
    mxtest::expectAlert().message(QStringLiteral("Export Error"));
    EXPECT_FALSE(models.exportSTLPolydata(mxtest::boxMesh(), QStringLiteral("Other")));
}

// The scene is written under a name of its own, then copied under its final name with its
// materials line naming the final materials file: a disk that fills during that copy (a name
// longer than the one written first makes the copy the larger file) is said, and the older scene
// stays whole.
TEST(ModelExport, ASceneWhoseCopyFailsKeepsTheOlderScene) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    ASSERT_TRUE(mxtest::putModel(view, MXImportedActorStudyModel));
    models::Export models(view);
    const QString name = QStringLiteral("a-scene-with-a-long-name");
    // The size of the scene, as the exporter writes it under its own name ("exporting").
    mxtest::expectSavePanel().choose(homePath(QStringLiteral("first/") + name));
    ASSERT_TRUE(QDir().mkpath(homePath(QStringLiteral("first"))));
    models.mx_exportAsOBJ();
    const qint64 written = QFileInfo(homePath(QStringLiteral("first/") + name + QStringLiteral(".obj"))).size();
    ASSERT_GT(written, 0);
    // The two versions differ in the name on the mtllib line. This name has 24 characters and
    // "exporting" has 9, so the first-written version is 15 bytes shorter: a final scene of 5000
    // bytes would have been 4985.
    const qint64 exported = written - (name.size() - qint64(QStringLiteral("exporting").size()));

    const QString folder = homePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString obj = QDir(folder).filePath(name + QStringLiteral(".obj"));
    const QString mtl = QDir(folder).filePath(name + QStringLiteral(".mtl"));
    ASSERT_TRUE(writeBytes(obj, "mtllib old.mtl\n"));
    ASSERT_TRUE(writeBytes(mtl, "newmtl old\n"));
    // The panel confirms the scene file, so the one question that follows is about the materials
    // file beside it. After "Replace" the export goes on and fails in the copy, which raises the
    // second alert.
    mxtest::expectSavePanel().choose(obj);
    mxtest::expectAlert().message(QStringLiteral("File Exists")).press(QStringLiteral("Replace"));
    mxtest::expectAlert().message(QStringLiteral("Export Error"));
    {
        // Set to the exact size of the first-written scene: that write just fits, and the copy, 15
        // bytes longer, runs over. The failure thus falls in the copy step and not earlier. The
        // same view and model are used for both exports, so that the measured size still holds.
        mxtest::FileSizeLimit full(rlim_t(exported + 0));
        models.mx_exportAsOBJ();
    }
    EXPECT_EQ(bytes(obj), QByteArray("mtllib old.mtl\n"));
    // Agreeing to replace the materials isn't enough to lose them: when the scene fails, both old
    // files stay, so the pair still belongs together.
    EXPECT_EQ(bytes(mtl), QByteArray("newmtl old\n"));
    EXPECT_EQ(entries(folder), (QStringList{name + QStringLiteral(".mtl"), name + QStringLiteral(".obj")}));
}

TEST(ModelExport, NoIsoSurfaceSaysSo) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    // Both surface actors are removed, and the assertion after them confirms that the view then
    // reports no first iso-surface.
    view->deleteActor(0);
    view->deleteActor(1);
    ASSERT_EQ(view->iso(0), nullptr);
    // No save panel is queued: the missing surface has to be reported before the user is asked for
    // a file name.
    mxtest::expectAlert().message(QStringLiteral("3D Surface Not Found"));
    models::Export(view).mx_exportIsoAsSTL();
}

}  // namespace
