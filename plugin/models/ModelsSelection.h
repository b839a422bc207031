#pragma once
// models::Selection: the selection colours of the model slots in the 3D view (they were part of
// SRViewMXModels): a draggable model takes its selection colour while the A key is held and its
// model colour afterwards (the colours are MXModelSlots'). Made on the spot on the view.
//
// Main thread only.
class SRView;

namespace mx::models {

class Selection {
public:
    explicit Selection(SRView* view);

    // Selection colour (draggable models only) and model colour (queued on the main queue).
    void selectImportedActorAtIndex(int index);
    void unselectImportedActorAtIndex(int index);
    // Leaves actor mode when the host tool does not allow moving models.
    void currentActorDidChange();

private:
    SRView* view_;
};

}  // namespace mx::models
