/*
 * Writes and reads the preset number in the view's plan state; the number is stored before the
 * announcement, and setting the same value again announces again, as nothing compares it with the
 * old one.
 */
#include "plugin/view3d/OpacityPresetEditor.h"

#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/View3DAnnouncements.h"

namespace mx::view3d {

OpacityPresetEditor::OpacityPresetEditor(SRView* view) : view_(view) { Q_ASSERT(view); }

void OpacityPresetEditor::setPreset(int preset) {
    MXSRViewPlanState::forView(view_).transparencyPreset = preset;
    announce();
}

int OpacityPresetEditor::preset() const { return MXSRViewPlanState::forView(view_).transparencyPreset; }

void OpacityPresetEditor::announce() const { Announcements::announce(view_, View3DChange::OpacityPreset); }

}  // namespace mx::view3d
