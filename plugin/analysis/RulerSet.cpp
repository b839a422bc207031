/*
 * Chooses among a view's rulers by index and hands out editors that change them. Nothing is held
 * here but the view pointer: the rulers and the current index live in the view's
 * MXAnalysisViewState, so separate RulerSet objects on one view share them. An index passes
 * through rulerKindOfIndex before it reaches the ruler array, and the active, paired and
 * reference-tooth settings go through a RulerEditor.
 */
#include "plugin/analysis/RulerSet.h"

#include "host/surface/SRView.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

}  // namespace

RulerSet::RulerSet(SRView* view) : view_(view) { Q_ASSERT(view); }

int RulerSet::validIndex(int index) { return rulerKindOfIndex(index); }

MXRuler* RulerSet::ruler(int index) const { return stateOf(view_).rulers[size_t(validIndex(index))].get(); }

MXRuler* RulerSet::current() const { return ruler(currentIndex()); }

RulerEditor RulerSet::editor(int index, RulerEditor::UndoRegistration addUndo, RulerEditor::UndoRegistration deleteUndo) const {
    return RulerEditor(*ruler(index), view_, rulerKindOfIndex(index), std::move(addUndo), std::move(deleteUndo));
}

RulerEditor RulerSet::currentEditor() const { return editor(currentIndex()); }

void RulerSet::setCurrentIndex(int index) { stateOf(view_).currentRulerIndex = validIndex(index); }

int RulerSet::currentIndex() const { return stateOf(view_).currentRulerIndex; }

void RulerSet::load() {
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.window == MXRulerWindow::Orthodontic) editor(row.kind).setPaired();
    setCurrentIndex(firstRulerOf(MXRulerWindow::Ruler));
}

void RulerSet::makeCurrent(int index) {
    // The new index is stored before the editors run, so code reached from setActive already reads
    // the new current ruler. For Maxillary, the mandibular row gets false, the maxillary row true,
    // and the general ruler is skipped.
    const MXRuler::Kind kind = rulerKindOfIndex(index);
    setCurrentIndex(kind);
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.window == rulerWindowOf(kind)) editor(row.kind).setActive(row.kind == kind);
}

void RulerSet::makeRuler1Current() { makeCurrent(MXRuler::Mandibular); }

void RulerSet::makeRuler2Current() { makeCurrent(MXRuler::Maxillary); }

void RulerSet::setWindowActive(MXRulerWindow window, bool active) {
    for (const MXRulerKindRow& row : kRulerKinds)
        if (row.window == window) editor(row.kind).setActive(active);
}

void RulerSet::setIndexOfReferenceTooth(long long row) {
    for (const MXRulerKindRow& kind : kRulerKinds)
        if (kind.window == MXRulerWindow::Orthodontic) editor(kind.kind).setReferenceTooth(row);
    // With the general ruler current, this is the one call that reaches it. With an orthodontic
    // ruler current, it repeats the same row.
    currentEditor().setReferenceTooth(row);
}

}  // namespace mx::analysis
