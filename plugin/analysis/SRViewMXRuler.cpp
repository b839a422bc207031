#include "plugin/analysis/SRViewMXRuler.h"

#include "platform/BoxedValues.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/analysis/MXAnalysisViewState.h"

namespace mx {

namespace {
int validRulerIndex(int index) { return index >= 0 && index <= 2 ? index : 0; }
}  // namespace

SRViewMXRuler::SRViewMXRuler(SRView* view) : view_(view) { Q_ASSERT(view); }

MXRuler* SRViewMXRuler::rulerAtIndex(int index) { return MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().rulers[size_t(validRulerIndex(index))].get(); }

MXRuler* SRViewMXRuler::getRuler0() { return rulerAtIndex(0); }
MXRuler* SRViewMXRuler::getRuler1() { return rulerAtIndex(1); }
MXRuler* SRViewMXRuler::getRuler2() { return rulerAtIndex(2); }
MXRuler* SRViewMXRuler::getRuler() { return rulerAtIndex(currentRulerIndex()); }

void SRViewMXRuler::setCurrentRulerIndex(int index) { MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().currentRulerIndex = validRulerIndex(index); }

int SRViewMXRuler::currentRulerIndex() const { return MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().currentRulerIndex; }

void SRViewMXRuler::restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex) {
    MXRuler* ruler = rulerAtIndex(rulerIndex);
    QVariantList kept;
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) kept.append(value);
    ruler->setOrthodonticRange(MXRuler::orthodonticRangeForNumberOfPoints(kept.size()));
    ruler->point3DPositionArray() = kept;
}

void SRViewMXRuler::forceOpenRuler() { MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().forceOpenRuler = true; }

bool SRViewMXRuler::isForceOpenRuler() const { return MXSRViewPlanState::forView(view_).feature<MXAnalysisViewState>().forceOpenRuler; }

}  // namespace mx
