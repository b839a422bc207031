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

int RulerSet::validIndex(int index) { return rulerKindOfIndex(index); }

MXRuler* RulerSet::ruler(int index) const { return stateOf(view_).rulers[size_t(validIndex(index))].get(); }

MXRuler* RulerSet::current() const { return ruler(currentIndex()); }

void RulerSet::setCurrentIndex(int index) { stateOf(view_).currentRulerIndex = validIndex(index); }

int RulerSet::currentIndex() const { return stateOf(view_).currentRulerIndex; }

void RulerSet::load() {
    RulerEditor(*ruler(MXRuler::Mandibular)).setPaired();
    RulerEditor(*ruler(MXRuler::Maxillary)).setPaired();
    setCurrentIndex(MXRuler::General);
}

void RulerSet::makeRuler1Current() {
    setCurrentIndex(MXRuler::Mandibular);
    RulerEditor(*ruler(MXRuler::Mandibular)).setActive(true);
    RulerEditor(*ruler(MXRuler::Maxillary)).setActive(false);
}

void RulerSet::makeRuler2Current() {
    setCurrentIndex(MXRuler::Maxillary);
    RulerEditor(*ruler(MXRuler::Maxillary)).setActive(true);
    RulerEditor(*ruler(MXRuler::Mandibular)).setActive(false);
}

void RulerSet::setIndexOfReferenceTooth(long long row) {
    RulerEditor(*ruler(MXRuler::Mandibular)).setReferenceTooth(row);
    RulerEditor(*ruler(MXRuler::Maxillary)).setReferenceTooth(row);
    RulerEditor(*current()).setReferenceTooth(row);
}

}  // namespace mx::analysis
