/*
 * Applies toolbar and preset choices to a host controller and its 3D view. A surface preset sets
 * the controller's values, copies them into its settings map and then renders. Tool choices meet
 * in mx_setMxCurrentTool, which starts the new tool, ends the one being left and records the
 * number in the view's MXSRViewPlanState. Mode and mini-tool buttons are looked up by tag in two
 * process-wide maps, so a feature must register its action before its button does anything. The
 * methods that act on the view do nothing while the controller has none.
 */
#include "plugin/view3d/SRControllerMXAdd.h"

#include <QAction>
#include <QColor>

#include <functional>
#include <map>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/widgets/ButtonMatrix.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "host/widgets/Toolbar.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLog.h"
#include "plugin/view3d/Camera.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/Input.h"
#include "plugin/view3d/ModelOpacity.h"
#include "plugin/view3d/OpacityPresetEditor.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

using namespace view3d;

namespace {

// The opacity between opaque and hidden in the iso-surface cycle.
constexpr float MXISOSurfaceOpacityMedium = 0.2f;

// The actions of the features' mini-tool buttons by tag.
std::map<int, std::function<void(SRView*)>>& miniToolActions() {
    // Built on first use, so features may register at any point of start-up. The map is shared by
    // all controllers, which is why an action receives the view as its argument.
    static std::map<int, std::function<void(SRView*)>> actions;
    return actions;
}

// The actions of the features' mode buttons by tag.
std::map<int, std::function<void(SRView*)>>& modeActions() {
    // Separate from the mini-tool map, so the same tag may stand in both without a clash.
    static std::map<int, std::function<void(SRView*)>> actions;
    return actions;
}

// The button matrices of the tools items of a toolbar (the first subview of each item's view).
QList<ButtonMatrix*> toolsMatrices(Toolbar* toolbar) {
    QList<ButtonMatrix*> matrices;
    if (!toolbar) return matrices;
    for (QAction* item : toolbar->items()) {
        if (Toolbar::itemIdentifier(item) != QLatin1String(MXSRMiniTbTools)) continue;
        QWidget* itemView = toolbar->viewOfItem(item);
        // The item's view may be the matrix itself or a container holding it, so the cast is tried
        // first and then the child search. An item without a view ends in the log line and is
        // skipped.
        auto* matrix = qobject_cast<ButtonMatrix*>(itemView);
        if (!matrix && itemView) matrix = itemView->findChild<ButtonMatrix*>();
        if (matrix)
            matrices << matrix;
        else
            platform::log("view does not respond to selectCellWithTag:");
    }
    return matrices;
}

}  // namespace

// The controller must not be null, as the methods use it without testing, and must outlive this
// object's use of it.
SRControllerMXAdd::SRControllerMXAdd(SRController* controller) : controller_(controller) { Q_ASSERT(controller); }

// ---- Surface presets -----------------------------------------------------------------------------

void SRControllerMXAdd::surfacePresetDefault() {
    SRController* c = controller_;
    c->setUseFirstSurface(true);
    c->setFirstTransparency(1.0f);
    c->setFirstSurface(500.0f);
    c->setFirstColor(Qt::white);
    c->setResolution(0.6f);
    c->setDecimate(0.2f);
    c->setSmooth(10);
    c->setUseSecondSurface(true);
    c->setSecondTransparency(1.0f);
    c->setSecondSurface(1100.0f);
    c->setSecondColor(Qt::white);
    // Must follow the setters, because it reads the values back from the controller; called
    // earlier, it would save the previous ones.
    _mx_saveSettings();
    c->renderSurfaces();
}

void SRControllerMXAdd::surfacePresetBone() {
    SRController* c = controller_;
    c->setUseFirstSurface(true);
    c->setFirstTransparency(1.0f);
    c->setFirstSurface(450.0f);
    c->setFirstColor(Qt::white);
    c->setResolution(0.5f);
    c->setDecimate(0.2f);
    c->setSmooth(10);
    // Only the switch changes: the second surface's value, transparency and colour stay as they
    // were and are saved that way.
    c->setUseSecondSurface(false);
    _mx_saveSettings();
    c->renderSurfaces();
}

void SRControllerMXAdd::surfacePresetArtifacts() {
    SRController* c = controller_;
    c->setUseFirstSurface(true);
    c->setFirstTransparency(1.0f);
    c->setFirstSurface(500.0f);
    c->setFirstColor(Qt::white);
    c->setResolution(0.5f);
    c->setDecimate(0.2f);
    c->setSmooth(10);
    c->setUseSecondSurface(true);
    c->setSecondTransparency(1.0f);
    // Together with the resolution of 0.5, this is what differs from the default preset, which
    // uses 1100 and 0.6.
    c->setSecondSurface(1200.0f);
    c->setSecondColor(Qt::white);
    _mx_saveSettings();
    c->renderSurfaces();
}

void SRControllerMXAdd::surfacePresetDuplicate() {
    SRController* c = controller_;
    c->setUseFirstSurface(true);
    c->setFirstTransparency(1.0f);
    c->setFirstSurface(-550.0f);
    c->setResolution(1.0f);
    c->setDecimate(0.1f);
    c->setFirstColor(Qt::white);
    // The second surface's other values are left alone, so they are still there when it is
    // switched on again.
    c->setUseSecondSurface(false);
    _mx_saveSettings();
    c->renderSurfaces();
}

void SRControllerMXAdd::_mx_saveSettings() {
    SRController* c = controller_;
    // A reference, so the inserts change the controller's own map. While the fusion settings
    // window exists, the blending settings are written and the normal ones stay untouched.
    QVariantMap& settings = c->fusionSettingsWindow() ? c->blendingSettings() : c->settings();
    settings.insert(QStringLiteral("resolution"), c->resolution());
    settings.insert(QStringLiteral("shouldDecimate"), c->shouldDecimate());
    settings.insert(QStringLiteral("shouldSmooth"), c->shouldSmooth());
    settings.insert(QStringLiteral("firstSurface"), c->firstSurface());
    settings.insert(QStringLiteral("secondSurface"), c->secondSurface());
    settings.insert(QStringLiteral("firstTransparency"), c->firstTransparency());
    settings.insert(QStringLiteral("secondTransparency"), c->secondTransparency());
    settings.insert(QStringLiteral("decimate"), c->decimate());
    settings.insert(QStringLiteral("smooth"), c->smooth());
    settings.insert(QStringLiteral("firstColor"), c->firstColor());
    settings.insert(QStringLiteral("secondColor"), c->secondColor());
    settings.insert(QStringLiteral("useFirstSurface"), c->useFirstSurface());
    settings.insert(QStringLiteral("useSecondSurface"), c->useSecondSurface());
}

// ---- 3D tools ------------------------------------------------------------------------------------

void SRControllerMXAdd::mx_setMxCurrentTool(long tool) {
    SRView* view = controller_->view();
    if (!view) return;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // Compared with previousTool, not mxCurrentTool, because mx_selectToolsMatrixCellWithTag has
    // already written the new tag to mxCurrentTool; testing that field would return before the
    // tool was started.
    if (tool == s.previousTool) return;
    // Numbers 0 to 99 go to Input and those from 100 up to the registered handlers. A negative
    // number starts nothing, but the tool being left is still ended and the number recorded.
    if (tool >= 0 && tool < 100) {
        view3d::Input(view).mx_setCurrentTool(int(tool));
    } else if (tool >= 100) {
        // Runs while previousTool still names the tool being left. The host's point tool is set
        // afterwards, even when no handlers are found.
        if (const ToolHandlers* handlers = Tools::find(tool); handlers && handlers->selected) handlers->selected(view);
        view->setCurrentTool(SRTool3DPoint);
    }
    // The tool being left ends (its code may choose another tool meanwhile: the number of this one
    // is stored first).
    const ToolHandlers* left = s.previousTool != tool ? Tools::find(s.previousTool) : nullptr;
    if (left && left->ended) {
        // Prevents a tool from being ended twice. When 101 is left for 3, previousTool is already
        // 3 as 101's handler runs, so a tool chosen inside it leaves 3, not 101 again.
        s.previousTool = tool;
        left->ended(view);
    }
    s.mxCurrentTool = tool;
    s.previousTool = tool;
}

long SRControllerMXAdd::mx_getMXCurrentTool() {
    SRView* view = controller_->view();
    if (!view) return -1;
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    // Only a positive number is answered from the state. With 0 or less, the first tools matrix is
    // asked and its selected tag is recorded, so tag 0 is read afresh on every call.
    if (s.mxCurrentTool > 0) return s.mxCurrentTool;
    const QList<ButtonMatrix*> matrices = toolsMatrices(controller_->toolbar());
    if (matrices.isEmpty()) return -1;
    s.mxCurrentTool = matrices.first()->selectedTag();
    return s.mxCurrentTool;
}

void SRControllerMXAdd::mx_selectToolsMatrixCellWithTag(int tag) {
    SRView* view = controller_->view();
    if (!view) return;
    MXSRViewPlanState::forView(view).mxCurrentTool = tag;
    // For such a tool only mxCurrentTool and the host's tool change: the matrices keep their
    // selection, no handler runs and previousTool keeps its number.
    if (const view3d::ToolHandlers* tool = view3d::Tools::find(tag); tool && tool->hostPointTool) {
        view->setCurrentTool(SRTool3DPoint);
        return;
    }
    // Every tools matrix is selected, so that several tools items in the toolbar show the same
    // choice.
    for (ButtonMatrix* matrix : toolsMatrices(controller_->toolbar())) matrix->selectCellWithTag(tag);
    mx_setMxCurrentTool(tag);
}

// ---- Toolbar actions ---------------------------------------------------------------------------

void SRControllerMXAdd::mx_setDefaultTool(ButtonMatrix* sender) {
    if (sender) mx_setMxCurrentTool(sender->selectedTag());
}

void SRControllerMXAdd::mx_setMode(ButtonMatrix* sender) {
    SRView* view = controller_->view();
    if (!sender || !view) return;
    if (const auto it = modeActions().find(int(sender->selectedTag())); it != modeActions().end()) {
        // A copy, because the action may call removeModeAction for its own tag, which would
        // destroy the stored function while it runs.
        const std::function<void(SRView*)> action = it->second;
        action(view);
    }
}

bool SRControllerMXAdd::addModeAction(int tag, std::function<void(SRView*)> action) {
    // The first registration wins: a second one for tag 7 is logged and returns false, and the
    // first action stays. An empty function is refused too, so mx_setMode never calls one.
    if (!action || modeActions().count(tag)) {
        platform::logError(QStringLiteral("Mode button tag %1 refused: %2").arg(tag).arg(action ? QStringLiteral("registered already") : QStringLiteral("no action")));
        return false;
    }
    modeActions()[tag] = std::move(action);
    return true;
}

// Frees the tag for addModeAction again; an unknown tag is ignored.
void SRControllerMXAdd::removeModeAction(int tag) { modeActions().erase(tag); }

void SRControllerMXAdd::mx_setOrientation(ButtonMatrix* sender) {
    SRView* view = controller_->view();
    if (!sender || !view) return;
    // Tags 0 to 3 use the host's own views and 9 the plugin's camera; other tags leave the view as
    // it is.
    switch (sender->selectedTag()) {
    case 0: view->axView(controller_); break;
    case 1: view->coView(controller_); break;
    case 2: view->saView(controller_); break;
    case 3: view->saViewOpposite(controller_); break;
    case 9: view3d::Camera(view).mx_axViewOpposite(); break;
    default: break;
    }
}

void SRControllerMXAdd::mx_toggleTransparency(ButtonMatrix* sender) {
    SRView* view = controller_->view();
    if (!sender || !view) return;
    // Tags 2 to 4 toggle model slots 0 to 2.
    constexpr int kFirstModelTag = 2;
    const int tag = int(sender->selectedTag());
    switch (tag) {
    case 1: toggleIsoSurfaceTransparency(); break;
    case 2:
    case 3:
    case 4: view3d::ModelOpacity(view).toggleOpacityForActorAtIndex(tag - kFirstModelTag); break;
    default: break;
    }
    // Reached for every tag, also one that the switch ignores.
    view3d::OpacityPresetEditor(view).setPreset(view3d::OpacityPreset::None);
}

void SRControllerMXAdd::mx_miniTool(ButtonMatrix* sender) {
    SRView* view = controller_->view();
    if (!sender || !view) return;
    switch (sender->selectedTag()) {
    case 1: view3d::DisplayPanel(view).show(); break;
    case 2:
        // Without running services the button does nothing.
        if (MXRunServices* run = MXRun::runningServices()) run->toogleImplantInformationPanel();
        break;
    default:
        // The features' buttons.
        if (const auto it = miniToolActions().find(int(sender->selectedTag())); it != miniToolActions().end()) {
            // Copied for the same reason as in mx_setMode: the action may replace or remove its
            // own entry through setMiniToolAction.
            const std::function<void(SRView*)> action = it->second;
            action(view);
        }
        break;
    }
}

void SRControllerMXAdd::setMiniToolAction(int tag, std::function<void(SRView*)> action) {
    // Unlike addModeAction, a later action replaces the earlier one, and an empty function removes
    // the entry.
    if (!action)
        miniToolActions().erase(tag);
    else
        miniToolActions()[tag] = std::move(action);
}

void SRControllerMXAdd::toggleIsoSurfaceTransparency() {
    SRView* view = controller_->view();
    if (!view) return;
    view3d::Queries queries(view);
    view3d::SurfaceOpacity surfaces(view);
    // One clipped surface is enough to send the whole step to the clipped pair; the unclipped
    // surfaces are then neither read nor changed.
    const bool clipped = queries.mx_isClippedIso0() || queries.mx_isClippedIso1();
    float current = 0.0f;
    if (clipped) {
        // Surface 0 decides when it is present, surface 1 only otherwise. Both then get the same
        // next value, so differing opacities come into step.
        current = float(queries.mx_isClippedIso0() ? surfaces.getClippedIso0SurfaceOpacity() : surfaces.getClippedIso1SurfaceOpacity());
    } else {
        // With no surface at all there is no opacity to start from, so nothing is set or redrawn.
        if (!queries.mx_isIso0() && !queries.mx_isIso1()) return;
        current = float(queries.mx_isIso0() ? surfaces.getIso0SurfaceOpacity() : surfaces.getIso1SurfaceOpacity());
    }
    // The cycle runs 1, 0.2, 0 and back to 1; any other value, such as 0.7, goes to 1. The exact
    // comparison with 0.2 relies on current being a float like the constant, since 0.2 as a double
    // differs from 0.2f.
    const float next = current == 1.0f ? MXISOSurfaceOpacityMedium : current == MXISOSurfaceOpacityMedium ? 0.0f : 1.0f;
    if (clipped) {
        surfaces.setClippedISOSurfaceOpacity(next);
        surfaces.setClippedISO1SurfaceOpacity(next);
    } else {
        surfaces.setISOSurfaceOpacity(next);
        surfaces.setISO1SurfaceOpacity(next);
        // Keeps the controller's value in step with the surface, so that a later _mx_saveSettings
        // stores the toggled opacity.
        controller_->setFirstTransparency(next);
    }
    view->setNeedsDisplay(true);
}

}  // namespace mx
