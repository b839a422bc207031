#pragma once
// view3d::ModelSlots: which model slot the 3D view's matching outlines and moved model are about, as
// the models feature tells it (the slot a matching pair moves was chosen by SRViewMXAdd itself). The
// models register the answer from their own sources when the library loads.
//
// Main thread only.
#include <functional>

class SRView;

namespace mx::view3d {

class ModelSlots {
public:
    // The slot the current matching pair moves, -1 for none.
    using SlotOf = std::function<int(SRView* view)>;

    // Registers the answer (replacing the one it had); an empty one removes it.
    static void setMovedByMatching(SlotOf slotOf);
    // The slot the current matching pair moves, -1 for none or without an answer.
    static int movedByMatching(SRView* view);

    // Keeps the answer as it is and puts it back at the end of its scope (tests that swap handlers).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SlotOf movedByMatching_;
    };
};

}  // namespace mx::view3d
