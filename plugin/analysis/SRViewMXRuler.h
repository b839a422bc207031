#pragma once
// The three 3D rulers of the view (kept in its MXSRViewPlanState). Made on the spot on the view:
// SRViewMXRuler(view).
//
// Main thread only.
#include <QVariantList>

class SRView;

namespace mx {

class MXRuler;

class SRViewMXRuler {
public:
    explicit SRViewMXRuler(SRView* view);

    // Rulers 0, 1 and 2 (never null while the view exists).
    MXRuler* getRuler0();
    MXRuler* getRuler1();
    MXRuler* getRuler2();
    // The current ruler (ruler 0 until another is chosen).
    MXRuler* getRuler();
    // Makes ruler `index` current (0, 1 or 2; any other value means 0).
    void setCurrentRulerIndex(int index);
    int currentRulerIndex() const;
    // Restores ruler `rulerIndex` (0, 1 or 2; any other value means 0): its orthodontic range from the
    // number of points (MXRuler::orthodonticRangeForNumberOfPoints), then its point list replaced by
    // the given points (entries that are not Point3D values are dropped). The measures are not drawn
    // yet. Registers no undo.
    void restoreRulerPoint3DPositionArrayWithArray(const QVariantList& points, int rulerIndex);
    // The next opening of the ruler panel shows the plain ruler panel, even while the orthodontic
    // panel shows an orthodontic ruler.
    void forceOpenRuler();
    bool isForceOpenRuler() const;

private:
    MXRuler* rulerAtIndex(int index);

    SRView* view_;
};

}  // namespace mx
