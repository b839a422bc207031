/*
 * Takes actors from the host's 3D view, gives them the plug-in's own meshes, and does the small
 * vector sums that placing them needs. actorFromOsiriX is the source of new actors; the two
 * methods that work on a dictionary call it only when the key has no actor yet, and otherwise put
 * the new mesh into the kept one. mx_deleteActor takes an actor out of the renderer but not out of
 * a dictionary, so the entry must be removed too, or the next call with that key returns an actor
 * that is no longer drawn.
 */
#include "plugin/view3d/SRViewMXPolydata.h"

#include <cmath>

#include <vtkActor.h>
#include <vtkLineSource.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProp3D.h>
#include <vtkRenderer.h>
#include <vtkTubeFilter.h>

#include "host/surface/SRView.h"
#include "plugin/core/MXGeometry.h"

namespace mx {

vtkSmartPointer<vtkActor> SRViewMXPolydata::actorFromOsiriX() {
    QList<vtkActor*>& actors = view_->point3DActorArray();
    // The old count serves twice: as the check that exactly one point was added, and as the index
    // of the new entry. With 5 points before, there must be 6 after, and the new one is at index
    // 5.
    const qsizetype before = actors.size();
    view_->add3DPoint(0.0, 0.0, 0.0);
    if (actors.size() != before + 1) return nullptr;
    // The newest entry of every list goes; its actor reference becomes the caller's.
    const int index = int(before);
    vtkActor* actor = actors.takeAt(index);
    // The host's point lists run in parallel by index, so the entry must leave each of them or the
    // host's later points would be paired with wrong data. The size check covers a list that got
    // no entry for this point.
    auto drop = [index](auto& list) {
        if (index < list.size()) list.removeAt(index);
    };
    drop(view_->point3DPositionsArray());
    drop(view_->point3DRadiusArray());
    drop(view_->point3DColorsArray());
    drop(view_->point3DDisplayPositionArray());
    drop(view_->point3DPositionsStringsArray());
    drop(view_->point3DTextColorsArray());
    drop(view_->point3DTextSizesArray());
    vtkSmartPointer<vtkActor> result;
    // Adopts the reference the host's list held. A plain assignment would add a second one, and
    // the actor would never be freed.
    result.TakeReference(actor);
    if (!result) return nullptr;
    result->DragableOff();
    result->PickableOff();
    // With scalars off, the colour set on the actor's property decides, not data stored on the
    // mesh.
    if (vtkMapper* mapper = result->GetMapper()) mapper->ScalarVisibilityOff();
    return result;
}

vtkActor* SRViewMXPolydata::actorFromOsirixForDictionary(MXActorDictionary& dictionary, const QString& key, vtkPolyData* polyData) {
    vtkActor* actor = dictionary.value(key).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = actorFromOsiriX();
        if (!made) return nullptr;
        dictionary.insert(key, made);
        actor = made.Get();
    }
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        // Only the mesh is swapped on a kept actor, so its colour, opacity and visibility last
        // from one call to the next.
        mapper->SetInputData(polyData);
        mapper->Update();
        mapper->ScalarVisibilityOff();
    }
    return actor;
}

// The tube starts at `from` and runs away from `to`, which gives only the direction. With from (0,
// 0, 0), to (0, 0, 10) and length 5, u is (0, 0, 1) and the line goes from (0, 0, -5) to (0, 0,
// 0). When both points coincide, u is zero and both ends lie at `from`.
vtkActor* SRViewMXPolydata::mxp_renderTubeActorFrom3DPoint(const double from[3], const double to[3], double radius1, double radius2,
                                                          double lengthInMm, MXActorDictionary& dictionary, const QString& key) {
    (void)radius2;
    double u[3];
    normalizedVector(u, from, to);
    auto line = vtkSmartPointer<vtkLineSource>::New();
    line->SetPoint1(from[0] - lengthInMm * u[0], from[1] - lengthInMm * u[1], from[2] - lengthInMm * u[2]);
    line->SetPoint2(from[0], from[1], from[2]);
    auto tube = vtkSmartPointer<vtkTubeFilter>::New();
    tube->SetInputConnection(line->GetOutputPort());
    tube->SetNumberOfSides(20);
    tube->SetRadius(radius1);
    tube->CappingOn();
    tube->Update();
    vtkActor* actor = dictionary.value(key).Get();
    if (!actor) {
        vtkSmartPointer<vtkActor> made = actorFromOsiriX();
        if (!made) return nullptr;
        // Done only for a new actor, so a tube that was hidden stays hidden when its mesh is
        // updated.
        made->VisibilityOn();
        dictionary.insert(key, made);
        actor = made.Get();
    }
    if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
        mapper->SetInputData(tube->GetOutput());
        mapper->ScalarVisibilityOn();
        mapper->SetScalarModeToUsePointFieldData();
        mapper->Update();
    }
    return actor;
}

void SRViewMXPolydata::mx_deleteActor(vtkActor* actor) {
    if (!actor) return;
    if (vtkRenderer* renderer = view_->aRenderer()) renderer->RemoveActor(actor);
    view_->setNeedsDisplay(true);
}

// Scale and user matrix are not copied, so the two poses agree only if those already do.
void SRViewMXPolydata::moveActor(vtkProp3D* a, vtkProp3D* b) {
    if (!a || !b) return;
    a->SetPosition(b->GetPosition());
    // The origin too: models keep their origin at their own centre of mass, so the same position
    // and orientation about another origin would be another pose.
    a->SetOrigin(b->GetOrigin());
    a->SetOrientation(b->GetOrientation());
}

void SRViewMXPolydata::normalizedVector(double out[3], const double a[3], const double b[3]) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The length check avoids a division by zero for coinciding points. With a (1, 0, 0) and b (1,
    // 3, 4) the length is 5 and the result (0, 0.6, 0.8). The difference is taken beforehand, so
    // out may be the same array as a or b.
    for (int i = 0; i < 3; ++i) out[i] = length > 0.0 ? d[i] / length : 0.0;
}

// f is the weight of point1: 0 gives point2 and 1 gives point1. With x values 8 and 4 and f =
// 0.25, the result is 4 + 0.25 * 4 = 5. Values outside 0 to 1 go past the ends.
void SRViewMXPolydata::point(double out[3], const double point1[3], const double point2[3], double f) {
    for (int i = 0; i < 3; ++i) out[i] = point2[i] + f * (point1[i] - point2[i]);
}

std::vector<N3Vector> SRViewMXPolydata::mxp_expandedNodesFromN3VectorNodes(const std::vector<N3Vector>& nodes,
                                                                           double offsetX, double offsetY) {
    return MXGeometry::expandedNodes(nodes, offsetX, offsetY);
}

}  // namespace mx
