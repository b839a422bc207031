// The arch of teeth laid along a teeth path picked on a working model, in a real run with its 3D
// view: on the phantom's scan of each jaw, 3 to 7 points picked on the crowns along the arch give 14
// teeth in the order of the arch (one side's second molar to the other's), standing on the arch,
// their crowns towards the occlusal plane (a maxillary crown below its cervical side, a mandibular
// one above) and no tooth inside another.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkCellLocator.h>
#include <vtkDataArray.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSelectEnclosedPoints.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethDeletion.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PhantomScanMesh.h"
#include "tests/support/plugin/PluginFixture.h"
#include "tools/phantom/Phantom.h"
#include "tools/phantom/PhantomScan.h"

namespace archonmodel_test {

using mx::phantom::Geometry;
using mx::phantom::Jaw;

// One laid tooth: its shape number, its mesh in the world and where its crown and cervical side are.
struct LaidTooth {
    QString shape;
    vtkSmartPointer<vtkPolyData> world;
    std::array<double, 3> cervical{}, crownEnd{}, centre{};
    double s = 0, u = 0;  // arch coordinates of the centre
};

std::array<double, 3> apply(vtkMatrix4x4* m, const std::array<double, 3>& p) {
    double in[4] = {p[0], p[1], p[2], 1.0}, out[4];
    m->MultiplyPoint(in, out);
    return {out[0], out[1], out[2]};
}

struct JawCase {
    const char* name;
    Jaw jaw;
    // Shape numbers (without the crown digit) from the patient's right second molar to the left:
    // the maxillary second premolars take the first premolar's shape.
    std::vector<QString> order;
};

void PrintTo(const JawCase& c, std::ostream* os) { *os << c.name; }

class ArchOnModel : public pluginfx::PluginRunTest, public ::testing::WithParamInterface<JawCase> {
protected:
    void SetUp() override {
        PluginRunTest::SetUp();
        startWith3DView();
        view = filter->getSRView();
    }

    // The phantom of the jaw and its scan in the working-model slot; the jaw set on the view.
    void putScanOf(Jaw jaw) {
        mx::phantom::Parameters parameters;
        parameters.jaw = jaw;
        const std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters);
        ASSERT_TRUE(volume.has_value());
        geometry = volume->geometry;
        scan = mxtest::toPolyData(mx::phantom::intraOralScan(geometry, mx::phantom::ScanParameters{}));
        ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel, scan));
        mx::models::Jaw models(view);
        models.setIsMaxillaryUndefined(false);
        models.setIsMaxillary(jaw == Jaw::Maxilla);
    }

    // `count` points picked on the scan over the crown tips of present teeth, evenly spread along
    // the arch from one second molar to the other (each the present tooth nearest its place).
    std::vector<std::array<double, 3>> pathOnScan(int count) const {
        std::vector<const mx::phantom::Tooth*> present;
        for (const mx::phantom::Tooth& t : geometry.teeth)
            if (t.present) present.push_back(&t);
        std::sort(present.begin(), present.end(), [](auto a, auto b) { return a->arcPosition < b->arcPosition; });
        const double first = present.front()->arcPosition, last = present.back()->arcPosition;
        auto locator = vtkSmartPointer<vtkCellLocator>::New();
        locator->SetDataSet(scan);
        locator->BuildLocator();
        double b[6];
        scan->GetBounds(b);
        const bool up = geometry.toothDirection > 0;
        std::vector<std::array<double, 3>> points;
        for (int k = 0; k < count; ++k) {
            const double place = first + (last - first) * k / (count - 1);
            const mx::phantom::Tooth* t = *std::min_element(present.begin(), present.end(), [place](auto a, auto b) {
                return std::abs(a->arcPosition - place) < std::abs(b->arcPosition - place);
            });
            double from[3] = {t->crownTip.x, t->crownTip.y, up ? b[5] + 5.0 : b[4] - 5.0};
            double to[3] = {t->crownTip.x, t->crownTip.y, up ? b[4] - 5.0 : b[5] + 5.0};
            double hit[3], pcoords[3], along = 0;
            int sub = 0;
            if (locator->IntersectWithLine(from, to, 1e-6, along, hit, pcoords, sub)) points.push_back({hit[0], hit[1], hit[2]});
        }
        return points;
    }

    // A fresh arch record of the jaw and the teeth path picked point by point.
    void layArch(bool maxillary, const std::vector<std::array<double, 3>>& points) {
        mx::SRViewMXToothPath path(view);
        mx::SRViewMXTooth tooth(view);
        path.deleteTeethPathPoints();
        mx::teeth::Deletion(view).deleteAllToothActorsAndRegisterUndo(false);
        auto arch = std::make_shared<mx::MX3DTeeth>();
        arch->isMaxillary = maxillary;
        arch->numberOfTeeth = 14;
        tooth.set3DTeeth(arch);
        path.startMXTeethPointTool();
        for (const auto& p : points) path.addTeethPathPoint(p.data());
    }

    // The arch's teeth as laid, ordered along the phantom's arch.
    std::vector<LaidTooth> laidTeeth() const {
        std::vector<LaidTooth> teeth;
        const mx::teeth::ActorSet* set = mx::teeth::actorsOf(view);
        if (!set) return teeth;
        for (const mx::MXActorPtr& actor : set->toothArchActors) {
            LaidTooth t;
            const qsizetype index = set->toothActors.indexOf(actor);
            t.shape = index >= 0 && index < set->toothActorNumbers.size() ? set->toothActorNumbers[index] : QString();
            if (actor->GetMapper()) actor->GetMapper()->Update();
            vtkPolyData* mesh = actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
            if (!mesh) continue;
            vtkMatrix4x4* m = actor->GetMatrix();
            auto transform = vtkSmartPointer<vtkTransform>::New();
            transform->SetMatrix(m);
            auto moved = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
            moved->SetInputData(mesh);
            moved->SetTransform(transform);
            moved->Update();
            t.world = moved->GetOutput();
            // The shape's frame: the cervical margin at the origin on the long axis (z); the crown
            // ends at the far z of the mesh, -z for a maxillary shape, +z for a mandibular one.
            double b[6];
            mesh->GetBounds(b);
            const bool maxillaryShape = t.shape.startsWith(QLatin1Char('1')) || t.shape.startsWith(QLatin1Char('2'));
            t.cervical = apply(m, {0, 0, 0});
            t.crownEnd = apply(m, {0, 0, maxillaryShape ? b[4] : b[5]});
            double c[3];
            t.world->GetCenter(c);
            t.centre = {c[0], c[1], c[2]};
            geometry.archCoordinates(c[0], c[1], t.s, t.u);
            teeth.push_back(t);
        }
        std::sort(teeth.begin(), teeth.end(), [](const LaidTooth& a, const LaidTooth& b) { return a.s < b.s; });
        return teeth;
    }

    // Share of `a`'s points inside the closed mesh `b`.
    static double shareInside(vtkPolyData* a, vtkPolyData* b) {
        auto select = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
        select->SetInputData(a);
        select->SetSurfaceData(b);
        select->SetTolerance(1e-6);
        select->Update();
        vtkDataArray* marks = select->GetOutput()->GetPointData()->GetArray("SelectedPoints");
        if (!marks || marks->GetNumberOfTuples() == 0) return 0.0;
        double inside = 0;
        for (vtkIdType i = 0; i < marks->GetNumberOfTuples(); ++i) inside += marks->GetTuple1(i) > 0 ? 1.0 : 0.0;
        return inside / double(marks->GetNumberOfTuples());
    }

    SRView* view = nullptr;
    Geometry geometry;
    vtkSmartPointer<vtkPolyData> scan;
};


TEST_P(ArchOnModel, PathsOfThreeToSevenPointsLayFourteenTeethInOrderCrownsToTheOcclusalPlaneNoneInsideAnother) {
    const JawCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(putScanOf(c.jaw));
    const bool maxillary = c.jaw == Jaw::Maxilla;
    for (int count = 3; count <= 7; ++count) {
        SCOPED_TRACE(testing::Message() << count << " points");
        const std::vector<std::array<double, 3>> points = pathOnScan(count);
        ASSERT_EQ(int(points.size()), count);
        layArch(maxillary, points);
        const std::vector<LaidTooth> teeth = laidTeeth();
        ASSERT_EQ(teeth.size(), c.order.size());
        for (size_t i = 0; i < teeth.size(); ++i) {
            const LaidTooth& t = teeth[i];
            SCOPED_TRACE(t.shape.toStdString());
            // In order along the arch, the crown shapes ("1").
            EXPECT_EQ(t.shape, c.order[i] + QStringLiteral("1")) << "tooth " << i << " along the arch";
            // On the arch: near its centre line. A smooth curve through three or four points may
            // cut across the arch's bends; through five or more it follows the arch.
            EXPECT_LT(std::abs(t.u), count >= 5 ? 6.0 : 12.0);
            // The crown towards the occlusal plane: below the cervical side on the maxilla,
            // above it on the mandible, and the long axis more upright than not.
            const double rise = t.crownEnd[2] - t.cervical[2];
            const double axis = std::hypot(t.crownEnd[0] - t.cervical[0], t.crownEnd[1] - t.cervical[1], rise);
            EXPECT_GT((maxillary ? -rise : rise), 0.6 * axis);
        }
        // No tooth inside another: no centre inside another tooth whose bounds it meets, and of two
        // neighbours only the contact's share of one's points inside the other (neighbours are laid
        // 0.95 of a width apart, so their contact faces overlap a little).
        for (size_t i = 0; i < teeth.size(); ++i)
            for (size_t j = 0; j < teeth.size(); ++j) {
                if (i == j) continue;
                double bi[6], bj[6];
                teeth[i].world->GetBounds(bi);
                teeth[j].world->GetBounds(bj);
                bool meet = true;
                for (int a = 0; a < 3; ++a) meet = meet && bi[2 * a] <= bj[2 * a + 1] && bj[2 * a] <= bi[2 * a + 1];
                if (!meet) continue;
                auto centre = vtkSmartPointer<vtkSelectEnclosedPoints>::New();
                centre->Initialize(teeth[j].world);
                EXPECT_FALSE(centre->IsInsideSurface(teeth[i].centre[0], teeth[i].centre[1], teeth[i].centre[2]))
                    << teeth[i].shape.toStdString() << " centred inside " << teeth[j].shape.toStdString();
                centre->Complete();
                if (j == i + 1 || i == j + 1) {
                    EXPECT_LT(shareInside(teeth[i].world, teeth[j].world), 0.3)
                        << teeth[i].shape.toStdString() << " in " << teeth[j].shape.toStdString();
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jaws, ArchOnModel,
    ::testing::Values(JawCase{"Maxilla", Jaw::Maxilla, {"17", "16", "14", "14", "13", "12", "11", "21", "22", "23", "24", "24", "26", "27"}},
                      JawCase{"Mandible", Jaw::Mandible, {"47", "46", "45", "44", "43", "42", "41", "31", "32", "33", "34", "35", "36", "37"}}),
    [](const ::testing::TestParamInfo<JawCase>& info) { return std::string(info.param.name); });

}  // namespace archonmodel_test
