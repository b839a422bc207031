/*
 * Keeps a list of picked points and draws it as spheres, treating the list as the truth and the
 * spheres as something to rebuild from it. Adding a point or restoring a list removes the old
 * spheres and draws the whole list again. Edits by the user first hand the current list to the
 * undo manager; undo and redo come back through the restore method, which registers nothing
 * itself. The undo kind is registered while static objects are initialised.
 */
#include "plugin/view3d/MX3DPointTool.h"

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>

#include <QPointer>

#include <any>
#include <optional>

#include "host/surface/SRView.h"
#include "platform/BoxedValues.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/services/MXRun.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/Picking.h"

namespace mx {

namespace {

// The picked-point tool's kind of the undo manager ("3D Point Change"): the tool's list of points.
// The tool belongs to its view: a restore after the view has gone (or of a tool without a view)
// does nothing.
struct PointToolUndoContext {
    MX3DPointTool* tool = nullptr;
    QPointer<SRView> view;
};

const QString& pointToolUndoKind() {
    static const QString kind = QStringLiteral("3D point tool");
    return kind;
}

void registerPointToolUndoKind() {
    UndoKind kind;
    kind.snapshot = [](const std::any& context) -> std::optional<std::any> {
        MX3DPointTool* tool = std::any_cast<const PointToolUndoContext&>(context).tool;
        if (!tool) return std::nullopt;
        // std::any stores a copy of the list, so later edits of the tool do not change the step.
        return std::any(tool->point3DPositionArray());
    };
    // The view is tested before the tool is used: the tool goes with its view, and the QPointer
    // turns null when the view is destroyed.
    kind.current = [](const std::any& context) -> std::optional<std::any> {
        const auto& step = std::any_cast<const PointToolUndoContext&>(context);
        if (!step.tool || !step.view) return std::nullopt;
        return std::any(step.tool->point3DPositionArray());
    };
    kind.restore = [](const std::any& snapshot, const std::any& context) {
        std::any_cast<const PointToolUndoContext&>(context).tool->restorePoint3DPositionArrayWithArray(std::any_cast<const QVariantList&>(snapshot));
    };
    kind.actionName = [](const std::any&) { return QStringLiteral("3D Point Change"); };
    MXUndoManager::registerKind(pointToolUndoKind(), std::move(kind));
}

// The comma expression runs the registration during static initialisation and yields true; the
// constant exists only for that effect.
[[maybe_unused]] const bool pointToolUndoRegistered = (registerPointToolUndoKind(), true);

}  // namespace

MX3DPointTool::MX3DPointTool(SRView* view) : view_(view) {}

MX3DPointTool::~MX3DPointTool() = default;

// Must be called before the list changes, since the snapshot is to hold the state to return to.
void MX3DPointTool::registerUndoStep() {
    // The list as it stands goes to the run's undo manager ("3D Point Change").
    if (MXRun::isOn())
        if (MXUndoManager* undo = MXRun::undoManager()) undo->registerUndo(pointToolUndoKind(), {QStringLiteral("registerUndo3DPointToolChangeForSender"), QString()}, PointToolUndoContext{this, QPointer<SRView>(srView())});
}

void MX3DPointTool::restorePoint3DPositionArrayWithArray(const QVariantList& points) {
    deleteAll3DPointsActors();
    // Filtered into a separate list before the assignment, so the list being read is not altered
    // during the loop.
    QVariantList kept;
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) kept.append(value);
    points_ = kept;
    displayAll3DPoints();
    // Runs after the list and spheres are in place, so the callback sees the restored state.
    if (restoreCallback_) restoreCallback_(this);
}

void MX3DPointTool::add3DPoint(const double point[3], vtkActor* target) {
    if (!active_) return;
    if (target) {
        auto* mapper = vtkPolyDataMapper::SafeDownCast(target->GetMapper());
        vtkPolyData* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
        // Tested before the undo step is registered, so a rejected point leaves no empty step
        // behind.
        if (!view3d::Picking::mx_pointOnPolyData(point, mesh)) return;
    }
    registerUndoStep();
    points_.append(platform::boxed(platform::Point3D::fromArray(point)));
    // Display draws every point, so the old spheres must go first: adding a third point removes
    // two spheres and draws three, where skipping this would leave five.
    deleteAll3DPointsActors();
    displayAll3DPoints();
}

void MX3DPointTool::deleteAllPoints() {
    registerUndoStep();
    deleteAll3DPointsActors();
    points_.clear();
    // Asked for here because removing the actors does not request a redraw.
    if (view_) view_->setNeedsDisplay(true);
}

void MX3DPointTool::deleteAll3DPointsActors() {
    vtkRenderer* renderer = view_ ? view_->aRenderer() : nullptr;
    if (renderer)
        for (const auto& actor : actors_) renderer->RemoveActor(actor);
    // The array is emptied even without a renderer, so it never lists spheres of an earlier
    // display.
    actors_.clear();
}

// Does not remove earlier spheres; callers do that first. Without a view or renderer the list
// simply stays undrawn.
void MX3DPointTool::displayAll3DPoints() {
    if (!view_ || !view_->aRenderer()) return;
    SRViewMXAdd add(view_);
    for (const QVariant& value : points_) {
        const auto p = value.value<platform::Point3D>();
        view3d::Picking(add.view()).mx_add3DPoint(p.x, p.y, p.z, float(radius_), float(red_), float(green_), float(blue_), opacity_, actors_);
    }
    view_->setNeedsDisplay(true);
}

}  // namespace mx
