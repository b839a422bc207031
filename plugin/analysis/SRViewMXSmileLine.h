#pragma once
// The smile line of the view: a reference band through points picked on a surface with tool 104.
// Its points are held by the smile-line point tool (MX3DPointTool) of the view's
// MXSRViewPlanState; the band is the stripe of SRViewMXPolydata::stripePolyDataFromPositionPoints
// along them, drawn as two actors of the point tool's colour: a solid one at opacity 0.5 and a
// wireframe one at opacity 1.0, neither pickable nor draggable. The band is drawn again after every
// accepted point and every restore of the point list (undo, redo, the plan); below two points there
// is no band. Made on the spot on the view: SRViewMXSmileLine(view).
//
// Main thread only.
#include <QVariantList>

#include <optional>

class SRView;
class vtkActor;

namespace mx {

class MX3DPointTool;

class SRViewMXSmileLine {
public:
    explicit SRViewMXSmileLine(SRView* view);

    // The view's configuration: the point list exists, point entry is not started.
    void loadMXSmileLine();
    // Tool 104 chosen: the point list accepts picked points from now on (nothing ends it but the
    // view's close).
    void startMXSmileLine();
    // A point picked with tool 104 (patient mm): added to the list while point entry is started
    // (one undo step, "3D Point Change"), and the band drawn again; refused otherwise, the band
    // left as it is.
    void addSmileLinePoint(const double point[3]);
    // Backspace with tool 104 and the view's delete-all while the window is open: every point goes
    // (one undo step, also for an empty list) and the band with them.
    void deleteSmileLine();
    // A point list was restored: the band is drawn again when it is the smile line's list;
    // anything else (the teeth path, the occlusal points, null) leaves the band alone.
    void shouldRestoreSmileLineFromObject(const MX3DPointTool* tool);
    // The view's close: point entry ends, the spheres and the band go; the points stay with the
    // view (undo steps taken before may still name the list). Registers no undo.
    void closeAndReleaseMXSmileLine();

    // The smile-line points (platform::Point3D values, patient mm).
    std::optional<QVariantList> getSmileLinePoint3DPositionArray() const;
    // Hands the points to the point tool's restore, which shows them again and has the band drawn
    // again (restore callback). Registers no undo.
    void restoreSmileline3DPositionArrayWithArray(const QVariantList& points);
    MX3DPointTool* smileLinePointTool() const;

    // The band's solid and wireframe actors (null while there is no band).
    vtkActor* stripeActor() const;
    vtkActor* stripeActorWire() const;

private:
    // Deletes the band's actors, builds them again from the points, redraws the view.
    void displayStripe();
    void displayStripeActor();
    void deleteStripeActor();

    SRView* view_;
};

}  // namespace mx
