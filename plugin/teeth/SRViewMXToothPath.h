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

    // The tool accepts points and the teeth-path tool (106) becomes the 3D tool.
    void startMXTeethPointTool();
    // A picked point (patient mm): appended, the user curve dropped, the arch rebuilt from three
    // points on; the seventh point ends the picking.
    void addTeethPathPoint(const double point[3]);
    // Every point goes (with a "3D Point Change" snapshot).
    void deleteTeethPathPoints();
    int archUserNumberOfPoints() const;
    // Fewer than seven points are held.
    bool allowAddTeethPathPoints() const;
    // Rebuilds the arch from the points (three or more); with `registerUndo` an arch snapshot first.
    void updateTeethPathRegisterUndo(bool registerUndo);

private:
    SRView* view_;
};

}  // namespace mx
