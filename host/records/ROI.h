#pragma once
// A region of interest drawn on one image: a length line, an oval, an open or closed polygon, a
// text label or a 2D point, with its drawing attributes and its measurements.
//
// Coordinates are image pixels of the region's image: x to the right, y DOWNWARD, (i, j) the
// centre of the pixel in column i and row j (the same frame as DCMPix).
//
// Geometry by type:
// - Length line (5), open polygon (10), closed polygon (11): the `points` list. A closed polygon
//   is closed from its last point back to the first; an open polygon is not.
// - Oval (9): `rect` holds the CENTRE as origin and the two SEMI-AXES (in pixels) as size; the
//   axes are turned by `ovalAngle` degrees (0 for a new oval; `rotate` turns it).
// - Text (13) and 2D point (19): `rect` origin is the position, the size is 0 x 0.
// `points` of an oval, a text or a 2D point is empty unless someone puts points there; such points
// take part in `rotate` and `resize` but not in what the region covers.
//
// Drawing attributes (thickness, opacity, colour) of a new region come from the defaults of its
// type; the setters with `globally` true also change those defaults for regions made later.
//
// Change notification: every setter of the region's geometry, name, comments or drawing attributes
// that changes something, and `rotate`/`resize`, posts "OsirixROIChangeNotification" on the default
// notification centre with the region (a ROI*) as object. Mode, selection and lock flags, the image
// and the view are state, not content, and post nothing. Editing the MyPoint objects of `points` in
// place posts nothing either.
//
// The region keeps its image alive (shared ownership): its coordinates are pixels of that image, so a
// region kept after its view has gone on to another image still reads the geometry it was drawn in.
// The view is not owned.
//
// Regions are archivable records (class name "ROI"); the image and the view are not archived.
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

#include "host/imaging/ImageRegion.h"
#include "host/imaging/RGBColor.h"
#include "host/plugins/HostNotifications.h"  // OsirixROIChangeNotification
#include "host/records/MyPoint.h"
#include "platform/KeyedArchive.h"

class DCMPix;
class DCMView;
class ROI;

using ROIPtr = std::shared_ptr<ROI>;
using ROIList = std::vector<ROIPtr>;

// The origin of the regions of an image: the image origin in the image's own plane,
// (origin . row, origin . column) in mm. With it as a region's origin, a pixel point (x, y) of the
// image lies at that origin + (x * pixelSpacingX, y * pixelSpacingY) in the plane's coordinates.
// For an axial image it is (originX, originY).
QPointF originCorrectedAccordingToOrientation(const DCMPix& pix);

// Region types.
enum ROIType : long {
    ROITypeLength = 5,          // length line of two points
    ROITypeOval = 9,            // oval: rect = centre and semi-axes
    ROITypeOpenPolygon = 10,    // polygon, not closed
    ROITypeClosedPolygon = 11,  // polygon closed from the last point to the first
    ROITypeText = 13,           // text label at rect origin (shows the name)
    ROITypePoint2D = 19,        // a single point at rect origin
};

// Region modes (what the user is doing with the region).
enum ROIMode : long {
    ROIModeRest = 0,              // drawn, not selected
    ROIModeSelected = 2,          // selected
    ROIModeSelectedForEditing = 3 // selected with its points editable
};

// The rectangle of an oval, text or 2D point region: origin and size (see above for their meaning).
struct RegionRect {
    QPointF origin;
    QSizeF size;

    friend bool operator==(const RegionRect& a, const RegionRect& b) { return a.origin == b.origin && a.size == b.size; }
    friend bool operator!=(const RegionRect& a, const RegionRect& b) { return !(a == b); }
};

class ROI : public platform::ArchivableRecord, public ImageRegion, public std::enable_shared_from_this<ROI> {
public:
    // An empty length line with spacings 1 mm and origin (0, 0) (the instance that decoding fills).
    ROI();
    // A new region of `type` on an image with the given pixel spacings (mm) and image origin
    // (mm, in the image's plane). Attributes take the type's defaults, mode 0, selectable,
    // unlocked, textual data shown, not a spline, no image, no view.
    ROI(long type, double pixelSpacingX, double pixelSpacingY, const QPointF& imageOrigin);
    ~ROI() override;
    ROI& operator=(const ROI&) = delete;

    // A deep copy: the same attributes and new point objects at the same places. The copy refers
    // to the same image and view.
    ROIPtr copy() const;

    // ---- Identity ----
    long type() const { return type_; }
    double pixelSpacingX() const { return pixelSpacingX_; }
    double pixelSpacingY() const { return pixelSpacingY_; }
    QPointF imageOrigin() const { return imageOrigin_; }

    QString name() const { return name_; }
    void setName(const QString& name);
    QString comments() const { return comments_; }
    void setComments(const QString& comments);

    long ROImode() const { return mode_; }
    void setROIMode(long mode) { mode_ = mode; }

    // ---- Geometry ----
    // The region's own point list (shared point objects; see MyPoint).
    MyPointList& points() { return points_; }
    const MyPointList& points() const { return points_; }
    // Takes the given point objects as the region's points.
    void setPoints(MyPointList points);

    RegionRect rect() const { return rect_; }
    void setROIRect(const RegionRect& rect);
    // The turn of an oval's axes in degrees, [0, 360): the oval's first semi-axis (rect width)
    // lies along (cos a, sin a) and the second along (-sin a, cos a) in image coordinates.
    double ovalAngle() const { return ovalAngle_; }

    // ---- Drawing attributes ----
    float thickness() const { return thickness_; }
    void setThickness(float thickness, bool globally = false);
    float opacity() const { return opacity_; }
    void setOpacity(float opacity, bool globally = false);
    RGBColor rgbcolor() const { return color_; }
    void setColor(const RGBColor& color, bool globally = false);

    bool displayTextualData() const { return displayTextualData_; }
    void setDisplayTextualData(bool display);
    bool isSpline() const { return isSpline_; }
    void setIsSpline(bool spline);
    bool selectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool locked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }

    // ---- Image (shared) and view (not owned) ----
    DCMPix* pix() const { return pix_.get(); }
    const std::shared_ptr<DCMPix>& sharedPix() const { return pix_; }
    void setPix(std::shared_ptr<DCMPix> pix) { pix_ = std::move(pix); }
    DCMView* curView() const { return curView_; }
    void setCurView(DCMView* view) { curView_ = view; }

    // ---- Measurements ----
    // Distance between two image points: in pixels with `inPixel`, else in centimetres using the
    // region's pixel spacings.
    double LengthFrom(const QPointF& a, const QPointF& b, bool inPixel) const;
    // Distance in centimetres between two image points (the region's pixel spacings).
    double Length(const QPointF& a, const QPointF& b) const;
    double LengthInCm(const QPointF& a, const QPointF& b) const;
    // The unsigned angle in degrees [0, 180] at p1 between p1->p0 and p1->p2, measured in
    // millimetres with the region's pixel spacings (pixels when either spacing is 0). NaN when
    // p0 or p2 coincides with p1.
    double Angle(const QPointF& p0, const QPointF& p1, const QPointF& p2) const;

    // Scales the region about `center`: every point p becomes center + factor (p - center); an
    // oval's, text's or 2D point's rect origin moves the same way and its size is scaled by |factor|.
    void resize(double factor, const QPointF& center);
    // Turns the region about `center` by `degrees`: the offset (dx, dy) of every point (and of the
    // rect origin) becomes (dx cos a - dy sin a, dx sin a + dy cos a) in image coordinates (y
    // down), so a positive angle turns the upward direction towards +x. An oval's axes turn with it.
    void rotate(double degrees, const QPointF& center);
    // Carries the region over to another image of the same plane whose pixels are 1 / factor
    // times the size of its own: every point p becomes toCenter + factor (p - fromCenter), rect
    // origins alike and rect sizes times |factor|; the region takes the new image's spacings. So it
    // keeps covering the same anatomy. Posts the change once.
    void moveToImage(const QPointF& fromCenter, const QPointF& toCenter, double factor, double pixelSpacingX,
                     double pixelSpacingY);

    // a + ratio (b - a).
    static QPointF pointBetweenPoint(const QPointF& a, const QPointF& b, double ratio);

    // The pixels the region covers on a width x height image (see RegionCoverage.h).
    std::vector<size_t> coveredPixels(long width, long height) const override;

    // ---- Keyed archiving ----
    static QString archiveName() { return QStringLiteral("ROI"); }
    QString archiveClassName() const override { return archiveName(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    // A region holding a value no region can have fails (it is left out where it stands, the
    // reason told to what holds it): a missing type or one that is none of ROIType's, a pixel spacing that is neither 0
    // nor within kMinPixelSpacing to kMaxPixelSpacing, a coordinate (rectangle origin and size,
    // point) beyond MyPoint::kMaxCoordinate pixels or an image origin beyond kMaxOrigin mm, an oval
    // angle not within one turn either way, a line thickness outside 0 to kMaxThickness, a mode
    // that is none of ROIMode's, an opacity outside 0 to 1, a colour component outside 0 to 65535,
    // a point entry that is not a point record, a value that is not a finite number, or any of
    // these numbers stored beyond its type's range.
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // The coarsest pixel spacing (mm) of an image a region can be drawn on: the coarsest the DICOM
    // input accepts. 0 is a spacing not known.
    static constexpr double kMaxPixelSpacing = 100.0;
    // The finest (mm): a tenth of the finest the DICOM input accepts, as a transverse section
    // computed at twice its pane's pixel density may be finer than its series.
    static constexpr double kMinPixelSpacing = 0.0001;
    // The farthest an image's origin (mm) lies from the scanner's either way.
    static constexpr double kMaxOrigin = 1e6;
    // The widest line (points) a region is drawn with; the implant outline's limit too.
    static constexpr float kMaxThickness = 100.0f;

private:
    ROI(const ROI&) = default;  // shallow; copy() makes the points deep
    void postChange();

    long type_ = ROITypeLength;
    double pixelSpacingX_ = 1.0;
    double pixelSpacingY_ = 1.0;
    QPointF imageOrigin_;

    QString name_;
    QString comments_;
    long mode_ = ROIModeRest;

    MyPointList points_;
    RegionRect rect_;
    double ovalAngle_ = 0.0;

    float thickness_ = 0.0f;
    float opacity_ = 0.0f;
    RGBColor color_;
    bool displayTextualData_ = true;
    bool isSpline_ = false;
    bool selectable_ = true;
    bool locked_ = false;

    std::shared_ptr<DCMPix> pix_;
    DCMView* curView_ = nullptr;
};
