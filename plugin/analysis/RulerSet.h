#pragma once
// analysis::RulerSet: the three rulers of a 3D view (kept in its MXAnalysisViewState) and which one
// is current, each addressed by its kind's index (MXRuler::Kind, kRulerKinds): the general ruler of
// the ruler window, the mandibular and the maxillary orthodontic rulers. Any index that is no
// kind's means the general ruler. Made on the spot on the view: analysis::RulerSet(view).
//
// Main thread only.
#include "plugin/analysis/logic/RulerEditor.h"

class SRView;

namespace mx {

enum class MXRulerWindow;

namespace analysis {

class RulerSet {
public:
    explicit RulerSet(SRView* view);

    static int validIndex(int index);
    // Ruler `index` (never null while the view exists).
    MXRuler* ruler(int index) const;
    // The editor of ruler `index` (of the current ruler), announcing for the view; the undo
    // registrations as given.
    RulerEditor editor(int index, RulerEditor::UndoRegistration addUndo = {}, RulerEditor::UndoRegistration deleteUndo = {}) const;
    RulerEditor currentEditor() const;
    // The current ruler (ruler 0 until another is chosen).
    MXRuler* current() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    // The view's configuration: the orthodontic window's rulers paired, the ruler window's current.
    void load();
    // Ruler `index` current and active, the other rulers of its window inactive.
    void makeCurrent(int index);
    // The mandibular (or maxillary) ruler current and active, the other orthodontic ruler inactive.
    void makeRuler1Current();
    void makeRuler2Current();
    // Every ruler of a window active or inactive (its window closed).
    void setWindowActive(MXRulerWindow window, bool active);
    // Stores the reference tooth's row on the orthodontic rulers and the current ruler.
    void setIndexOfReferenceTooth(long long row);

private:
    SRView* view_;
};

}  // namespace analysis
}  // namespace mx
