#pragma once
// teeth::Scale: the scale of the 3D teeth: every tooth at once, one tooth, or the arch's teeth laid
// out anew at a scale (the scale given to new teeth is the view's, SRViewMXTooth::getToothScale).
// The tooth window's scale sliders forward to the named edits below and show what they did.
//
// Main thread only. Made on the spot on the view: teeth::Scale(view).
#include <array>

class SRView;
class vtkActor;

namespace mx::teeth {

class Scale {
public:
    explicit Scale(SRView* view);

    // Every tooth takes `scale` ("Tooth Change" snapshot first); a negative axis keeps each tooth's
    // own factor there.
    void setScaleToAllTeeth(const std::array<double, 3>& scale);
    void setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo);

    // ---- The tooth window's edits of the scale ----
    // Every tooth takes `scale` on the axes `axes` holds (each keeps its own factor on the others;
    // a "Tooth Change" snapshot first), and new teeth take `scale`.
    void scaleAllTeeth(const std::array<double, 3>& scale, const std::array<bool, 3>& axes = {true, true, true});
    // One step of the user's scaling of the selected tooth `tooth`. The step: the press that starts
    // a drag (takes the "Tooth Change" snapshot), a move, the release that ends it, or a change by
    // other means (a reset, a box).
    enum class Step { Press, Move, Release, Other };
    // `tooth` and new teeth take `scale`, and the tooth keeps it in its custom pose. With
    // `archFollows` the arch is laid out anew from the teeth-path points at the release. A shown
    // extraction preview of the tooth (`previewShown`) is marked out of date at the press and cut
    // again for the new size at the release.
    void scaleTooth(vtkActor* tooth, const std::array<double, 3>& scale, Step step, bool archFollows, bool previewShown);
    // One step of the user's scaling of the arch (the tooth window's arch size and its sliders of
    // every tooth, on an arch laid out along a curve): the arch's undo snapshot at the press (one
    // step for a whole drag), the arch's automatic scale off, new teeth take `scale`, the gum bar
    // hidden through the drag (RecordEditor::hideGumDuringDrag, `gumShownBeforeDrag` kept by the
    // dragging window), and the arch laid out anew from the teeth-path points at that scale; then
    // the teeth's change is announced (teeth::Announcements, Changed) for whoever shows them.
    void scaleArch(const std::array<double, 3>& scale, Step step, bool& gumShownBeforeDrag);

private:
    SRView* view_;
};

}  // namespace mx::teeth
