#pragma once
// cpr::NerveMarks — the nerve canals on the views of a run (were MaxillonPluginFilterNerves.cpp,
// MaxillonPluginFilterNervePoints.cpp and the nerve drags of the workspace events): the points per
// section and side on the middle transverse view with their circle (also between two points,
// interpolated), the canals on the panoramic view, the points and circles the user drags, and the
// 3D points of each side that the 3D view draws as tubes.
//
// The points live in the workspace's records of the run (cpr::RunRecords: nervePointDicLeft/Right,
// the radii and the 3D points), keyed by section key. Main thread only.
#include <QMap>
#include <QPointF>
#include <QString>

#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/plan/MX3DPoint.h"

namespace mx {
class MXPluginHub;
}

namespace mx::cpr {

class NerveMarks {
public:
    explicit NerveMarks(MXPluginHub& hub) : hub_(hub) {}

    // The alerts of a refused point.
    static void alertSingleNervePoint();
    static void alertCrossNerves();

    // Completes the run's radii: every nerve section without a radius gets MXNerveRadius, a
    // radius out of bounds is bounded.
    void completeRadii();

    // A point of the current section on the middle transverse view (image pixels) on the left
    // (right) canal; refused with an error line outside the image or when not finite, with an alert
    // when it would cross the other canal or the section shows the other canal.
    void addPoint(bool left, const MyPoint& point);
    // A point clicked on the panoramic view: the section moves there, and the point goes to the
    // middle of the new transverse image at the clicked height.
    void addPointFromPanoramic(bool left, const MyPoint& point);
    // Whether a point of the right (left) canal at the current section would cross the other canal.
    bool crossesOtherCanal(bool right) const;
    // Moves the current section's point of a side (keeping its radius).
    void movePoint(QMap<QString, platform::Point2D>& side, const MyPoint& point);
    // Removes the current section's point (error line when there is none); deletes a whole canal.
    void removePoint();
    void deleteCanal(bool left);

    // The current section's points and circles on the middle transverse view.
    void drawCurrentSection();
    void drawSide(const QMap<QString, platform::Point2D>& side);
    void removeFromTransverseView();
    // The canals on the panoramic view.
    void showOnPanoramic();
    void showSideOnPanoramic(const QMap<QString, platform::Point2D>& side);

    // The 3D point of an image point of the current section into a side's 3D points.
    void add3DPoint(const MyPoint& point, QMap<QString, MX3DPointPtr>& side3D);

    // Relative coordinates (mm from the transverse image centre) of an image point, and back.
    platform::Point2D relativeCoordinate(QPointF imagePoint) const;
    QPointF pointFromRelative(platform::Point2D relative) const;
    // A new oval region on the middle transverse view at `imagePoint`: a dot for radius 0, else a
    // circle of the radius (mm).
    ROIPtr regionWithPoint(QPointF imagePoint, float radius) const;
    // The point region of a section key in a side's dictionary (null when it holds none), commented
    // "NervePointL" for the left dictionary, else "NervePointR"; the left one, else the right one.
    ROIPtr pointRegion(const QMap<QString, platform::Point2D>& side, const QString& key) const;
    ROIPtr pointRegionForKey(const QString& key) const;

    // A left-button drag on the middle transverse view at a point of its window, while the current
    // section's point (MXGlobals::nervePointIsDragged) or circle (the workspace tools' nerveRadiusIsDragged) is
    // dragged: the point moves, or the circle's radius follows the pointer.
    void dragTo(QPointF location);
    // A left-button drag on a transverse view, at a point of its window (reported by the views'
    // drag hooks): with the middle view's pointer tool the transverse drag flag goes on; with the
    // middle view focused in the CPR window, dragTo follows. Nothing without the middle transverse
    // and panoramic views, or while the curve is being edited.
    void transverseDragged(QPointF location);

private:
    // The run's nerve canals and views.
    RunRecords& records() const { return RunRecords::of(hub_); }
    // The current section's rounded position and key (the implant planning's).
    float currentSection() const;
    QString currentSectionKey() const;

    MXPluginHub& hub_;
};

}  // namespace mx::cpr
