#pragma once
// The radiographic markers ("glass balls") of the 3D view: the list of marker centres, kept in the
// view's MXSRViewPlanState. Made on the spot on the view: SRViewMXGlassBall(view).
//
// Main thread only.
#include <QVariantList>

#include <optional>

class SRView;

namespace mx {

class SRViewMXGlassBall {
public:
    explicit SRViewMXGlassBall(SRView* view);

    // The marker centres (platform::Point3D values, patient mm); empty when there are none.
    std::optional<QVariantList> getGlassBallPoint3DPositionArray() const;
    // The live list, for the marker tool.
    QVariantList& glassBallPoint3DPositionArray();
    // Replaces the markers by the given centres (entries that are not Point3D values are dropped).
    // Registers no undo. The markers' spheres are not drawn yet.
    void restoreGlassBall3DPositionArrayWithArray(const QVariantList& points);

private:
    SRView* view_;
};

}  // namespace mx
