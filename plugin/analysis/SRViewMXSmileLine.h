#pragma once
// The smile line of the view: its points, held by the smile-line point tool (MX3DPointTool) of the
// view's MXSRViewPlanState. Made on the spot on the view: SRViewMXSmileLine(view).
//
// Main thread only.
#include <QVariantList>

#include <optional>

class SRView;

namespace mx {

class MX3DPointTool;

class SRViewMXSmileLine {
public:
    explicit SRViewMXSmileLine(SRView* view);

    // The smile-line points (platform::Point3D values, patient mm).
    std::optional<QVariantList> getSmileLinePoint3DPositionArray() const;
    // Hands the points to the point tool's restore, which shows them again (the band through them
    // is not drawn yet). Registers no undo.
    void restoreSmileline3DPositionArrayWithArray(const QVariantList& points);
    MX3DPointTool* smileLinePointTool() const;

private:
    SRView* view_;
};

}  // namespace mx
