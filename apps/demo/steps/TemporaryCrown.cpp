// A temporary crown over the implant of the first gap, and its picture on the implant.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <vtkActor.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mxdemo {

namespace {

// The crown seated on the implant of `gap`, seen from the cheek's side (across the arch curve at the
// implant's section, a little from the occlusal side): the implant's body and its axis line under
// the crown, the working model see-through around them.
bool crownPicture(Demo& demo, const Gap& gap, vtkActor* crown, vtkPolyData* crownMesh, const QString& picture) {
    SRView* view = demo.filter->getSRView();
    // The actor table belongs to the view's plan state, and only a raw pointer to it is taken
    // here. It may be null, so both lookups below test it first.
    const mx::MXSRViewActors* actors = mx::MXSRViewPlanState::forView(view).actors.get();
    // The first key goes with the first gap, the one the caller passes. Without any key, or with a
    // key that has no actors, the lookups give null and the picture is refused below.
    const QString key = demo.keys.isEmpty() ? QString() : demo.keys.front();
    vtkActor* implant = actors ? actors->implantActorDic.value(key).Get() : nullptr;
    vtkActor* axis = actors ? actors->lineActorDic.value(key).Get() : nullptr;
    if (!implant || !axis) {
        say(QStringLiteral("  *** no implant under the crown"));
        return false;
    }
    mx::SRViewMXModels models(view);
    vtkActor* model = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    // Across the arch curve at the implant's section, away from the arch's middle: the cheek's side.
    const CPRCurvedPath& curve = *demo.filter->curvedPath();
    const N3Vector tangent = curve.bezierPath().tangentAtRelativePosition(sectionThrough(curve, gap.crest));
    // A quarter turn of the tangent in the axial plane, (x, y) to (y, -x), stands across the
    // curve: (1, 0) gives (0, -1). Its sign depends on the direction in which the curve was drawn,
    // so the side is settled below.
    N3Vector cheek = N3VectorNormalize(N3VectorMake(tangent.y, -tangent.x, 0.0));
    double modelBounds[6];
    model->GetBounds(modelBounds);
    // The model's middle is taken at the crest's height, so the test below compares horizontal
    // directions only.
    const N3Vector middle = N3VectorMake((modelBounds[0] + modelBounds[1]) / 2, (modelBounds[2] + modelBounds[3]) / 2, gap.crest.z);
    // With a crest 20 mm from the middle along +y and cheek (0, -1, 0), the product is -20 and the
    // vector is turned to (0, 1, 0), away from the middle.
    if (N3VectorDotProduct(cheek, N3VectorSubtract(gap.crest, middle)) < 0.0) cheek = N3VectorScalarMultiply(cheek, -1.0);
    // The frame: the crown and the implant, 2 mm around them.
    double bounds[6], implantBounds[6];
    crownMesh->GetBounds(bounds);
    implant->GetBounds(implantBounds);
    // VTK orders bounds as minimum and maximum per axis, so index 2i takes the smaller value and
    // 2i + 1 the larger one: the box holds both meshes.
    for (int i = 0; i < 3; ++i) {
        bounds[2 * i] = std::min(bounds[2 * i], implantBounds[2 * i]);
        bounds[2 * i + 1] = std::max(bounds[2 * i + 1], implantBounds[2 * i + 1]);
    }
    // Two opposite corners are enough to carry the box's extent. The poly data has points but no
    // cells, so it draws nothing itself.
    auto corners = vtkSmartPointer<vtkPoints>::New();
    corners->InsertNextPoint(bounds[0] - 2.0, bounds[2] - 2.0, bounds[4] - 2.0);
    corners->InsertNextPoint(bounds[1] + 2.0, bounds[3] + 2.0, bounds[5] + 2.0);
    auto frame = vtkSmartPointer<vtkPolyData>::New();
    frame->SetPoints(corners);
    // 15 degrees from the occlusal side, so that the gum's surface the crown sits on shows.
    const double occlusal = mx::MXModelServices::shared()->getIsMaxillary(view) ? -1.0 : 1.0;
    const double elevation = 15.0 * 3.14159265358979323846 / 180.0;
    // The cheek vector is horizontal and of unit length, so the result has unit length too: cheek
    // (0, 1, 0) in the lower jaw gives about (0, 0.966, 0.259), and in the upper jaw the last
    // value is negative.
    const double towards[3] = {cheek.x * std::cos(elevation), cheek.y * std::cos(elevation), occlusal * std::sin(elevation)};
    const double up[3] = {0.0, 0.0, 1.0};
    mx::SRViewMXAdd add(view);
    // Read before the opacity is changed, as this is the value put back after the picture.
    const double modelOpacity = add.getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel);
    add.setOpacity(0.3, mx::MXImportedActorStudyModel);
    // Each actor's visibility is noted before it is forced on, because the user may have hidden
    // the implant or its axis.
    std::vector<std::pair<vtkActor*, int>> visibility;
    for (vtkActor* actor : {crown, implant, axis}) {
        visibility.emplace_back(actor, actor->GetVisibility());
        actor->VisibilityOn();
    }
    // The result is held rather than returned at once, so that visibility and opacity are restored
    // even when the picture fails.
    const bool saved = pictureOf(view, {model, crown, implant, axis}, frame, towards, up, picture, 1.0, Fit::Frame);
    for (const auto& [actor, shown] : visibility) actor->SetVisibility(shown);
    add.setOpacity(modelOpacity, mx::MXImportedActorStudyModel);
    return saved;
}

}  // namespace

// Places a crown on the gum over the first gap, runs the temporary crown command, and drives the
// window it opens through building and export. The order matters: the window is looked up only
// after the command, and the crown's actor only after the build has ended.
bool temporaryCrown(Demo& demo, const QDir& out) {
    SRView* view = demo.filter->getSRView();
    if (!view || demo.gaps.empty()) return false;
    const Gap& gap = demo.gaps.front();
    say(QStringLiteral("6i. A temporary crown over the implant of tooth %1").arg(gap.number));
    mx::SRViewMXModels models(view);
    vtkSmartPointer<vtkPolyData> model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    if (!model) return false;
    mx::teeth::Arch(view).deleteToothPath();
    // The crest point need not lie on the model's surface, so the crown is placed at the surface
    // point nearest to it.
    const N3Vector gum = nearestOn(model, gap.crest);
    const double at[3] = {gum.x, gum.y, gum.z};
    // The shape's name is the tooth number followed by the digit 1: tooth 36 gives "361".
    const QString shape = QString::number(gap.number) + QLatin1Char('1');
    if (!mx::teeth::Placement(view).addToothAtPoint(at, shape, true)) {
        say(QStringLiteral("  *** no crown placed"));
        return false;
    }
    demo.filter->menu().runCommand(QStringLiteral("_buildTemporaryCrown"));
    settle();
    mx::MXToothExport* window = mx::teeth::Crown(view).toothExportWindow();
    if (!window) {
        say(QStringLiteral("  *** no temporary crown window"));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    window->generateCrown();
    settle();
    // The build can outlast the call that starts it, so its running flag is polled, for 600,000 ms
    // (ten minutes) at most. A wait that does not end in time counts as a failure below.
    const bool ended = waitFor([] { return !mx::teeth::WaxUpBuild::isWaxUpBuildRunning(); }, 600000);
    settle();
    vtkActor* crown = mx::MXSRViewPlanState::forView(view).actors
                          ? mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kTemporaryCrownActorKey)).Get()
                          : nullptr;
    vtkSmartPointer<vtkPolyData> mesh = crown ? mx::SRViewMXPolydata::polyDataFromActor(crown) : nullptr;
    // Reported before the checks, so that a failed build also leaves its time and a count of 0
    // triangles in the log.
    say(QStringLiteral("  crown %1 on the gum at (%2, %3, %4): %5 triangles (%6 s)")
            .arg(shape)
            .arg(gum.x, 0, 'f', 1).arg(gum.y, 0, 'f', 1).arg(gum.z, 0, 'f', 1)
            .arg(mesh ? mesh->GetNumberOfCells() : 0)
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
        say(QStringLiteral("  *** no temporary crown"));
        return false;
    }
    const QString stl = out.filePath(QStringLiteral("TemporaryCrown.stl"));
    // A file left by an earlier run would pass the existence test below, so it is removed first.
    QFile::remove(stl);
    // The export's file question is answered from this field, which takes the full file path here.
    // It is cleared straight after, so that no later question gets the same answer.
    demo.answers.folder = stl;
    window->exportCrown();
    demo.answers.folder.clear();
    bool ok = QFile::exists(stl);
    say(ok ? QStringLiteral("  STL: %1").arg(stl) : QStringLiteral("  *** the crown was not exported"));
    // The call stands before "&& ok", so the picture is taken even when the export failed.
    ok = crownPicture(demo, gap, crown, mesh, out.filePath(QStringLiteral("crown.png"))) && ok;
    window->windowShouldClose();
    window->close();
    settle();
    return ok;
}

}  // namespace mxdemo
