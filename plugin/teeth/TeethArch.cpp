#include "plugin/teeth/TeethArch.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "host/records/CPRCurvedPath.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/UndoManager.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/PluginShapes.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethAlerts.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/MXTeethViewState.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/teeth/TeethUndo.h"
#include "plugin/teeth/ToothNormals.h"
#include "plugin/teeth/logic/ArchLayout.h"
#include "plugin/teeth/logic/ToothArchCurve.h"
#include "plugin/teeth/TeethDeletion.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// The teeth path's points that a curve with more nodes than this must yield.
constexpr int kPointsNeedingValidCurve = 4;
// With this many teeth-path points a missing 15-node curve is reported.
constexpr int kPointsReportingNoCurve = 7;
// The automatic scale of y and z against x.
constexpr double kAutoScaleYZ = 0.92;

QVariantList poseList(const QList<double>& values) {
    QVariantList list;
    for (double v : values) list.append(v);
    return list;
}

QList<double> numbers(const QVariant& value) {
    QList<double> list;
    for (const QVariant& v : value.toList()) list.append(v.toDouble());
    return list;
}

}  // namespace

teeth::Arch::Arch(SRView* view) : view_(view) { Q_ASSERT(view); }

teeth::RecordEditor teeth::Arch::editor(bool atPress) const {
    const QPointer<SRView> view(view_);
    // The view's arch teeth follow the edit at once (while its workspace runs): laid out anew from
    // the teeth-path points, the layout taking the arch snapshot at a slider's press only (one
    // snapshot for a whole drag). Then the editor tells whoever shows the teeth.
    const auto followUp = [view, atPress] {
        if (view && teeth::single::stateOf(view).archFollowsEdits) SRViewMXToothPath(view).updateTeethPathRegisterUndo(atPress);
    };
    return RecordEditor(SRViewMXTooth(view_).get3DTeeth(), teeth::Undo::registerArchChangeOfRun, followUp, view_);
}

void teeth::Arch::buildTeethCurvedPathWithPoints(const QVariantList& points, bool registerUndo) {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    if (!teeth) return;
    if (registerUndo)
        if (MXRun::isOn()) teeth::Undo::registerArchChange(MXRun::undoManager());
    teeth::Deletion(view_).deleteAllToothActorsAndRegisterUndo(false);
    const bool maxillary = teeth->isMaxillary;
    RecordEditor edit(teeth, {});
    if (!edit.buildUserCurve(points, SRViewMXTooth(view_).getToothScale()[0]) && points.size() > kPointsNeedingValidCurve) {
        MXAlert::invalidToothCurvedPath();
        return;
    }

    if (!edit.buildNodeCurve()) {
        if (SRViewMXToothPath(view_).archUserNumberOfPoints() >= kPointsReportingNoCurve) MXAlert::invalidToothCurvedPath();
        return;
    }

    if (teeth->isScaleAuto) {
        const double a = teeth->autoScale;
        SRViewMXTooth(view_).setToothScale({a, kAutoScaleYZ * a, kAutoScaleYZ * a});
    }
    addTeeth(teeth->numberOfTeeth, maxillary);
}

void teeth::Arch::addTeeth(int numberOfTeeth, bool maxillary) {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    if (!teeth) return;
    // The record names the arch's actors by their index among the arch teeth: indices of an earlier
    // layout would name other teeth (or none) now.
    RecordEditor edit(teeth, {});
    edit.startLayout();

    teeth::ToothNormals& meshes = teeth::pluginToothNormals();
    const teeth::ArchLayoutResult layout =
        teeth::layOutArch(*teeth, numberOfTeeth, maxillary, SRViewMXTooth(view_).getToothScale(), [&meshes](const QString& shapeNumber) {
            std::optional<std::array<double, 6>> bounds;
            if (const auto mesh = meshes.meshForShapeNumber(shapeNumber)) bounds = mesh->bounds;
            return bounds;
        });
    // Shapes that could not be read leave their teeth out: the user is told once which.
    teeth::Alerts::unreadableShapes(teeth::pluginShapes().takeUnreportedFailures());
    if (layout.stop == teeth::ArchLayoutStop::NodeCount || layout.stop == teeth::ArchLayoutStop::NumberOfTeeth) return;

    teeth::ActorSet* set = teeth::actorsOf(view_);
    const double opacity = view3d::Opacity::get(view_, maxillary ? QStringLiteral("teethMaxillary") : QStringLiteral("teethMandibular"));
    std::size_t placed = 0;
    bool complete = layout.stop == teeth::ArchLayoutStop::None;
    for (const teeth::ArchToothPose& pose : layout.teeth) {
        vtkSmartPointer<vtkActor> actor = set ? SRViewMXPolydata(view_).actorFromOsiriX() : nullptr;
        if (!actor) {
            // The width of the tooth without an actor was taken before the actor was asked for.
            ++placed;
            complete = false;
            break;
        }
        actor->SetPickable(1);
        actor->SetDragable(1);
        actor->SetOrigin(pose.origin[0], pose.origin[1], pose.origin[2]);
        actor->GetProperty()->SetColor(1.0, 1.0, 1.0);
        actor->RotateZ(pose.rotateZ);
        actor->RotateX(pose.rotateX);
        actor->RotateY(pose.rotateY);
        actor->SetPosition(pose.position[0], pose.position[1], pose.position[2]);
        actor->SetScale(pose.scale[0], pose.scale[1], pose.scale[2]);
        actor->GetProperty()->SetOpacity(opacity);

        set->toothActors.append(actor);
        set->toothArchActors.append(actor);
        set->toothActorNumbers.append(pose.shapeNumber);
        if (auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper())) {
            if (const auto mesh = meshes.meshForShapeNumber(pose.shapeNumber)) mapper->SetInputData(mesh->normals);
            mapper->Update();
        }

        edit.placeTooth(pose.toothNumber, poseList(SRViewMXPolydata::ownProps3DForActor(actor, true)), int(set->toothArchActors.size()) - 1);
        const auto extra = teeth->toothExtraPropsDictionary.constFind(pose.toothNumber);
        if (extra != teeth->toothExtraPropsDictionary.constEnd()) SRViewMXPolydata::setExtraProps3D(numbers(*extra), actor);
        ++placed;
    }
    edit.setWidths(layout.widths(placed));
    // Whoever shows the arch follows it laid out anew (the tooth window, while it shows: its
    // buttons, the arch's values after an undo, the scale of the teeth).
    RecordEditor::archLaidOut(view_);
    if (complete) {
        edit.setWidthSum(layout.widthSum);
        // The gum bar follows a complete layout; a layout cut short leaves it as it was.
        if (teeth->showGum)
            Gum(view_).renderGum();
        else
            Gum(view_).deleteGumActor();
    }
    view_->setNeedsDisplay(true);
}

void teeth::Arch::deleteToothPath() {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    // The points go first (their own undo step), then the arch's step is taken: it holds the arch's
    // settings and custom positions with no points. Undo installs that record, then the points,
    // which lay the arch out as it was; redo installs the points (none), then the reset record
    // without points, which leaves no arch teeth.
    SRViewMXToothPath(view_).deleteTeethPathPoints();
    if (MXUndoManager* undo = MXRun::isOn() ? MXRun::undoManager() : nullptr) {
        teeth::Undo::registerArchChange(undo);
        // The step is the points' in the Edit menu, as the deletion is undone by their return.
        undo->undoManager()->setActionName(QStringLiteral("3D Point Change"));
    }
    RecordEditor(teeth, {}).resetArch();
    teeth::Deletion(view_).deleteAllToothActorsAndRegisterUndo(false);
    // The point entry ends with the arch: in the teeth-path tool (its delete key) the view leaves
    // the tool, which announces the end; otherwise the end alone is announced (the tooth window
    // leaves its entry state).
    SRController* controller = view_->controller();
    if (controller && SRControllerMXAdd(controller).mx_getMXCurrentTool() == MXSRToolTeethPath)
        teeth::ToolModes(view_).stopAddingArchPoints();
    else
        RecordEditor::archPointsStopped(view_);
    Gum(view_).deleteGumActor();
}

}  // namespace mx
