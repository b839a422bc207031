#pragma once
// guide::Deletions: the guide settings window's two deletions, as commands on the view's guide: the
// whole guide (Delete) and its selected node (the node's delete button). Each takes the guide's
// undo snapshot first (one step: the run's undo gives the guide and its nodes back as they were),
// deletes, previews and announces the change (guide::RecordEditor::nodesDeleted), which the window
// observes.
// Made on the spot on the view, guide::Deletions(view).deleteGuide(), like guide::Build.
//
// Main thread only.
class SRView;

namespace mx::guide {

class Deletions {
public:
    explicit Deletions(SRView* view) : view_(view) {}

    // The snapshot (also without a guide), every actor and node of the guide
    // (guide::Actors::deleteAll), then a preview; announced.
    void deleteGuide();
    // With a built guide shown, the "Built Drill Guide found" question first ("No": nothing, no
    // undo step); then the snapshot and the guide's selected node (guide::Actors::
    // removeNodeAndRefresh: the preview and the node before it selected); announced. Nothing
    // without a guide.
    void deleteSelectedNode();

private:
    SRView* view_;
};

}  // namespace mx::guide
