#pragma once
// analysis::RulerSet: the three rulers of a 3D view (kept in its MXAnalysisViewState) and which one
// is current: ruler 0 the general ruler of the ruler window, rulers 1 (mandibular) and 2
// (maxillary) the orthodontic rulers. Any index other than 0, 1 or 2 means 0. Made on the spot on
// the view: analysis::RulerSet(view).
//
// Main thread only.
class SRView;

namespace mx {

class MXRuler;

namespace analysis {

class RulerSet {
public:
    explicit RulerSet(SRView* view);

    static int validIndex(int index);
    // Ruler `index` (never null while the view exists).
    MXRuler* ruler(int index) const;
    // The current ruler (ruler 0 until another is chosen).
    MXRuler* current() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    // The view's configuration: rulers 1 and 2 paired, ruler 0 current.
    void load();
    // Ruler 1 (or 2) current and active, the other orthodontic ruler inactive.
    void makeRuler1Current();
    void makeRuler2Current();
    // Stores the reference tooth's row on rulers 1 and 2 and the current ruler.
    void setIndexOfReferenceTooth(long long row);

private:
    SRView* view_;
};

}  // namespace analysis
}  // namespace mx
