#include "plugin/analysis/RulerSet.h"

#include "host/surface/SRView.h"
#include "plugin/analysis/MXAnalysisViewState.h"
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
    ruler(1)->mode = MXRuler::Paired;
    ruler(2)->mode = MXRuler::Paired;
    setCurrentIndex(0);
}

void RulerSet::makeRuler1Current() {
    setCurrentIndex(1);
    ruler(1)->isActive = true;
    ruler(2)->isActive = false;
}

void RulerSet::makeRuler2Current() {
    setCurrentIndex(2);
    ruler(2)->isActive = true;
    ruler(1)->isActive = false;
}

void RulerSet::setIndexOfReferenceTooth(long long row) {
    ruler(1)->indexOfReferenceTooth = row;
    ruler(2)->indexOfReferenceTooth = row;
    current()->indexOfReferenceTooth = row;
}

}  // namespace mx::analysis
