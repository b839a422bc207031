#pragma once
// The teeth path of the view: the points through which the tooth-arch curve is drawn, held by the
// teeth-path point tool (MX3DPointTool) of the view's MXTeethViewState. Made on the spot on the
// view: SRViewMXToothPath(view).
//
// Main thread only.
#include <QVariantList>

#include <optional>

class SRView;

namespace mx {

class MX3DPointTool;

class SRViewMXToothPath {
public:
    explicit SRViewMXToothPath(SRView* view);

    // The teeth-path points (platform::Point3D values, patient mm).
    std::optional<QVariantList> getTeethPathPoint3DPositionArray() const;
    // Hands the points to the point tool's restore, which shows them again. Registers no undo.
    void restoreTeethPath3DPositionArrayWithArray(const QVariantList& points);
    MX3DPointTool* teethPathPointTool() const;

private:
    SRView* view_;
};

}  // namespace mx
