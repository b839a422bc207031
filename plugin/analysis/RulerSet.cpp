#include "plugin/analysis/RulerSet.h"

#include "host/surface/SRView.h"
#include "plugin/analysis/MXAnalysisViewState.h"
#include "plugin/analysis/logic/RulerEditor.h"
#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

namespace {

MXAnalysisViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXAnalysisViewState>(); }

}  // namespace

RulerSet::RulerSet(SRView* view) : view_(view) { Q_ASSERT(view); }

int RulerSet::validIndex(int index) { return index >= 0 && index <= 2 ? index : 0; }

MXRuler* RulerSet::ruler(int index) const { return stateOf(view_).rulers[size_t(validIndex(index))].get(); }

MXRuler* RulerSet::current() const { return ruler(currentIndex()); }

void RulerSet::setCurrentIndex(int index) { stateOf(view_).currentRulerIndex = validIndex(index); }

int RulerSet::currentIndex() const { return stateOf(view_).currentRulerIndex; }

void RulerSet::load() {
    RulerEditor(*ruler(1)).setPaired();
    RulerEditor(*ruler(2)).setPaired();
    setCurrentIndex(0);
}

void RulerSet::makeRuler1Current() {
    setCurrentIndex(1);
    RulerEditor(*ruler(1)).setActive(true);
    RulerEditor(*ruler(2)).setActive(false);
}

void RulerSet::makeRuler2Current() {
    setCurrentIndex(2);
    RulerEditor(*ruler(2)).setActive(true);
    RulerEditor(*ruler(1)).setActive(false);
}

void RulerSet::setIndexOfReferenceTooth(long long row) {
    RulerEditor(*ruler(1)).setReferenceTooth(row);
    RulerEditor(*ruler(2)).setReferenceTooth(row);
    RulerEditor(*current()).setReferenceTooth(row);
}

}  // namespace mx::analysis
