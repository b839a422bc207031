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

    // A workspace starts: the tool holds no point, shows no sphere and takes no point until started.
    void loadMXTeethPointTool();
    // The workspace ends: the points and spheres go and the tool takes no point. The tool itself
    // lives as long as the view (undo steps of its points refer to it).
    void closeAndReleaseMXTeethPointTool();
    // Restored points (undo, redo, the plan read again): when `tool` is this view's teeth-path tool
    // and holds more than two points, the arch is built again from those points (the user curve of
    // the points before the restore is dropped first). Registers no undo.
    void shouldRestoreTeethPathFromObject(MX3DPointTool* tool);

private:
    // No point: nothing. Three or more: the arch is rebuilt (with `registerUndo` an arch snapshot
    // first). Seven or more: the picking of points ends.
    void checkTeethPathNumberOfNodesRegisterUndo(bool registerUndo);
    // Drops the arch record's user curve, so that the next rebuild makes it from the points.
    void deleteUserCurvedPath();

    SRView* view_;
};

}  // namespace mx
