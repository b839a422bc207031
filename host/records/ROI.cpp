/*
 * Builds, edits, measures, transforms and archives image regions, and keeps a process-wide,
 * mutex-guarded table of drawing defaults that new regions read and the `globally` setters change.
 * Most setters compare first, store, and call postChange last, so observers are told only after
 * the new value is in place. The transforms change the shared point objects in place, treat the
 * rectangle as geometry only for the types that use one, and post once at the end. Archiving uses
 * one set of keys in both directions: encode writes the members, and decode checks the numbers in
 * local variables before it assigns anything.
 */
#include "host/records/ROI.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "host/imaging/DCMPix.h"
#include "host/records/RegionCoverage.h"
#include "platform/NotificationCenter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Registers under the same archiveName() that archiveClassName() returns, so the name written and
// the name looked up cannot drift apart.
const platform::RecordClassRegistration<ROI> registration(ROI::archiveName());

// Drawing attributes that new regions of a type start with.
struct TypeDefaults {
    float thickness = 2.0f;
    float opacity = 1.0f;
    RGBColor color{65535, 0, 0};
};

// `mutex` guards `byType`; reach the table only through defaultsFor and changeDefaults, which take
// the lock.
struct DefaultsTable {
    std::mutex mutex;
    QHash<long, TypeDefaults> byType;
};

// A function-local static is built on first use and its initialisation is thread-safe, so regions
// may be created during static initialisation elsewhere.
DefaultsTable& defaultsTable() {
    static DefaultsTable table;
    return table;
}

// Returns a copy, so the caller holds no lock afterwards. A type nobody has changed has no entry,
// and value() then yields the initialisers of TypeDefaults: thickness 2, opacity 1, red.
TypeDefaults defaultsFor(long type) {
    DefaultsTable& table = defaultsTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.byType.value(type);
}

// Reads, changes and writes back under a single lock, so two threads changing different attributes
// of one type cannot lose each other's change. `change` runs with the lock held and must not call
// defaultsFor or changeDefaults, because std::mutex is not recursive.
template <class Change>
void changeDefaults(long type, Change change) {
    DefaultsTable& table = defaultsTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    TypeDefaults defaults = table.byType.value(type);
    change(defaults);
    table.byType.insert(type, defaults);
}

// Decides whether resize, rotate and moveToImage transform rect_. For lines and polygons they
// leave it untouched, whatever it holds.
bool usesRect(long type) { return type == ROITypeOval || type == ROITypeText || type == ROITypePoint2D; }

// The kinds of region there are (ROIType): a stored number that is none of them is no region.
bool isRegionType(qint64 type) {
    switch (type) {
    case ROITypeLength:
    case ROITypeOval:
    case ROITypeOpenPolygon:
    case ROITypeClosedPolygon:
    case ROITypeText:
    case ROITypePoint2D: return true;
    default: return false;
    }
}

// cos and sin of an angle in degrees, exact for multiples of 90 degrees so that quarter and half
// turns keep whole pixel coordinates whole.
void cosSinDegrees(double degrees, double& c, double& s) {
    // fmod keeps the sign of its first argument: 450 becomes 90 and -450 becomes -90.
    const double turn = std::fmod(degrees, 360.0);
    if (std::fmod(turn, 90.0) == 0.0) {
        // The added 4 brings negative quarters into the table's range: -90 gives -1, then 3, so
        // the cosine is 0 and the sine -1. Without it a negative turn would index before the
        // arrays.
        const int quarter = (int(turn / 90.0) % 4 + 4) % 4;
        static const double cosines[4] = {1.0, 0.0, -1.0, 0.0};
        static const double sines[4] = {0.0, 1.0, 0.0, -1.0};
        c = cosines[quarter];
        s = sines[quarter];
        return;
    }
    const double radians = degrees * kPi / 180.0;
    c = std::cos(radians);
    s = std::sin(radians);
}

bool finitePoint(const platform::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

namespace keys {
// encode and decode share these strings, and they are part of the stored format: changing one
// makes decode miss that value in archives already written.
const QString type = QStringLiteral("type");
const QString spacingX = QStringLiteral("pixelSpacingX");
const QString spacingY = QStringLiteral("pixelSpacingY");
const QString origin = QStringLiteral("imageOrigin");
const QString name = QStringLiteral("name");
const QString comments = QStringLiteral("comments");
const QString mode = QStringLiteral("ROImode");
const QString points = QStringLiteral("points");
const QString rectOrigin = QStringLiteral("rectOrigin");
const QString rectSize = QStringLiteral("rectSize");
const QString ovalAngle = QStringLiteral("ovalAngle");
const QString thickness = QStringLiteral("thickness");
const QString opacity = QStringLiteral("opacity");
const QString red = QStringLiteral("colorRed");
const QString green = QStringLiteral("colorGreen");
const QString blue = QStringLiteral("colorBlue");
const QString textual = QStringLiteral("displayTextualData");
const QString spline = QStringLiteral("isSpline");
const QString selectable = QStringLiteral("selectable");
const QString locked = QStringLiteral("locked");
}  // namespace keys

}  // namespace

// The first three numbers of the orientation are the row direction and the next three the column
// direction; each result is the origin's dot product with one of them. For a row of (0, 1, 0), a
// column of (0, 0, -1) and an origin of (10, 20, 30) the result is (20, -30).
QPointF originCorrectedAccordingToOrientation(const DCMPix& pix) {
    double r[9];
    pix.orientationDouble(r);
    const double o[3] = {pix.originX(), pix.originY(), pix.originZ()};
    return QPointF(o[0] * r[0] + o[1] * r[1] + o[2] * r[2], o[0] * r[3] + o[1] * r[4] + o[2] * r[5]);
}

ROI::ROI() : ROI(ROITypeLength, 1.0, 1.0, QPointF()) {}

// The type is not checked here; one without an entry in the table simply gets the built-in
// attributes. All three are taken from one locked read, so a change made meanwhile cannot mix old
// and new values.
ROI::ROI(long type, double pixelSpacingX, double pixelSpacingY, const QPointF& imageOrigin)
    : type_(type), pixelSpacingX_(pixelSpacingX), pixelSpacingY_(pixelSpacingY), imageOrigin_(imageOrigin) {
    const TypeDefaults defaults = defaultsFor(type);
    thickness_ = defaults.thickness;
    opacity_ = defaults.opacity;
    color_ = defaults.color;
}

ROI::~ROI() = default;

// Uses `new` because the copy constructor is private and std::make_shared could not call it. That
// constructor copies only the pointers, so without the loop both regions would move the same point
// objects. Null entries stay null.
ROIPtr ROI::copy() const {
    ROIPtr twin(new ROI(*this));
    for (MyPointPtr& point : twin->points_) {
        if (point) point = point->copy();
    }
    return twin;
}

// The object posted is the address as a ROI*. ROI has several bases, so an observer comparing
// addresses must convert from a ROI*, not from a pointer to another base.
void ROI::postChange() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIChangeNotification),
                                                       static_cast<const void*>(this));
}

// ---- attributes ----

void ROI::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    postChange();
}

void ROI::setComments(const QString& comments) {
    if (comments_ == comments) return;
    comments_ = comments;
    postChange();
}

// Unlike the other setters this one does not compare, so it posts even for an identical list. The
// point objects are not copied: a caller that keeps a pointer can still move the region's points.
void ROI::setPoints(MyPointList points) {
    points_ = std::move(points);
    postChange();
}

// Qt compares points and sizes approximately, so a rectangle that differs only by rounding error
// is neither stored nor posted.
void ROI::setROIRect(const RegionRect& rect) {
    if (rect_ == rect) return;
    rect_ = rect;
    postChange();
}

void ROI::setThickness(float thickness, bool globally) {
    // Must come before the early return: a region already at thickness 3 whose type default is 2
    // still makes 3 the default when set to 3 globally, though it posts nothing. setOpacity and
    // setColor keep the same order.
    if (globally) changeDefaults(type_, [thickness](TypeDefaults& d) { d.thickness = thickness; });
    if (thickness_ == thickness) return;
    thickness_ = thickness;
    postChange();
}

void ROI::setOpacity(float opacity, bool globally) {
    if (globally) changeDefaults(type_, [opacity](TypeDefaults& d) { d.opacity = opacity; });
    if (opacity_ == opacity) return;
    opacity_ = opacity;
    postChange();
}

void ROI::setColor(const RGBColor& color, bool globally) {
    if (globally) changeDefaults(type_, [color](TypeDefaults& d) { d.color = color; });
    if (color_ == color) return;
    color_ = color;
    postChange();
}

void ROI::setDisplayTextualData(bool display) {
    if (displayTextualData_ == display) return;
    displayTextualData_ = display;
    postChange();
}

void ROI::setIsSpline(bool spline) {
    if (isSpline_ == spline) return;
    isSpline_ = spline;
    postChange();
}

// ---- measurements ----

double ROI::LengthFrom(const QPointF& a, const QPointF& b, bool inPixel) const {
    // Each axis is scaled by its own spacing before the distance is taken, so non-square pixels
    // measure correctly, and the division by 10 turns mm into cm. An offset of (30, 40) at 0.5 mm
    // gives hypot(15, 20) = 25 mm, or 2.5 cm; with `inPixel` it is 50.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (inPixel) return std::hypot(dx, dy);
    return std::hypot(dx * pixelSpacingX_, dy * pixelSpacingY_) / 10.0;
}

double ROI::Length(const QPointF& a, const QPointF& b) const { return LengthFrom(a, b, false); }

double ROI::LengthInCm(const QPointF& a, const QPointF& b) const { return LengthFrom(a, b, false); }

double ROI::Angle(const QPointF& p0, const QPointF& p1, const QPointF& p2) const {
    double sx = pixelSpacingX_;
    double sy = pixelSpacingY_;
    // One unknown spacing discards both, since scaling a single axis by 0 would flatten the two
    // arms onto a line.
    if (sx == 0.0 || sy == 0.0) sx = sy = 1.0;
    const double ax = (p0.x() - p1.x()) * sx;
    const double ay = (p0.y() - p1.y()) * sy;
    const double bx = (p2.x() - p1.x()) * sx;
    const double by = (p2.y() - p1.y()) * sy;
    const double norms = std::hypot(ax, ay) * std::hypot(bx, by);
    // Catches an arm of length zero before the division, and lengths that are infinite or NaN.
    if (norms == 0.0 || !std::isfinite(norms)) return std::nan("");
    // Rounding can push the cosine of nearly parallel arms just past 1 or -1, where acos would
    // return NaN.
    const double c = std::clamp((ax * bx + ay * by) / norms, -1.0, 1.0);
    return std::acos(c) * 180.0 / kPi;
}

// ---- transforms ----

void ROI::resize(double factor, const QPointF& center) {
    // A factor of 1 changes nothing, so nothing is posted.
    if (factor == 1.0) return;
    auto scaled = [&](const QPointF& p) { return center + factor * (p - center); };
    // Changes the point objects themselves, so whoever shares them sees the move. An object listed
    // twice would be scaled twice; the same holds for rotate and moveToImage.
    for (const MyPointPtr& point : points_) {
        if (point) point->setPoint(scaled(point->point()));
    }
    if (usesRect(type_)) {
        rect_.origin = scaled(rect_.origin);
        // A negative factor mirrors positions through the centre, but the size must not turn
        // negative, hence the absolute value.
        rect_.size = rect_.size * std::fabs(factor);
    }
    postChange();
}

void ROI::moveToImage(const QPointF& fromCenter, const QPointF& toCenter, double factor, double pixelSpacingX,
                      double pixelSpacingY) {
    // A zero, negative or non-finite factor leaves the region as it was, old spacings included,
    // and posts nothing.
    if (!std::isfinite(factor) || !(factor > 0.0)) return;
    // With centres (256, 256) and (128, 128) and factor 0.5, the point (300, 256) lands on (150,
    // 128).
    auto carried = [&](const QPointF& p) { return toCenter + factor * (p - fromCenter); };
    for (const MyPointPtr& point : points_) {
        if (point) point->setPoint(carried(point->point()));
    }
    if (usesRect(type_)) {
        rect_.origin = carried(rect_.origin);
        rect_.size = rect_.size * factor;
    }
    // Taken over even when factor is 1 and the centres agree, which is why there is no early
    // return for that case. The image itself is not switched here; setPix does that.
    pixelSpacingX_ = pixelSpacingX;
    pixelSpacingY_ = pixelSpacingY;
    postChange();
}

void ROI::rotate(double degrees, const QPointF& center) {
    if (degrees == 0.0) return;
    double c = 1.0;
    double s = 0.0;
    cosSinDegrees(degrees, c, s);
    // About (10, 10), a turn of 90 degrees takes (12, 10) to (10, 12): the offset (2, 0) becomes
    // (0, 2).
    auto turned = [&](const QPointF& p) {
        const double dx = p.x() - center.x();
        const double dy = p.y() - center.y();
        return QPointF(center.x() + dx * c - dy * s, center.y() + dx * s + dy * c);
    };
    for (const MyPointPtr& point : points_) {
        if (point) point->setPoint(turned(point->point()));
    }
    // Only the position turns. The size holds lengths along the oval's own axes, and their
    // direction is carried by ovalAngle_.
    if (usesRect(type_)) rect_.origin = turned(rect_.origin);
    if (type_ == ROITypeOval) {
        // Folds the sum back into one turn: 350 + 20 gives 10, and 10 - 30 gives -20, then 340. A
        // result that is not finite is replaced by 0.
        double angle = std::fmod(ovalAngle_ + degrees, 360.0);
        if (angle < 0.0) angle += 360.0;
        ovalAngle_ = std::isfinite(angle) ? angle : 0.0;
    }
    postChange();
}

// The ratio is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate along
// the line. From (0, 0) to (10, 20), 0.25 gives (2.5, 5).
QPointF ROI::pointBetweenPoint(const QPointF& a, const QPointF& b, double ratio) {
    return QPointF(a.x() + ratio * (b.x() - a.x()), a.y() + ratio * (b.y() - a.y()));
}

std::vector<size_t> ROI::coveredPixels(long width, long height) const { return regionPixelIndices(*this, width, height); }

// ---- keyed archiving ----

void ROI::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeInt64(type_, keys::type);
    archiver.encodeDouble(pixelSpacingX_, keys::spacingX);
    archiver.encodeDouble(pixelSpacingY_, keys::spacingY);
    archiver.encodePoint2D(platform::Point2D(imageOrigin_), keys::origin);
    archiver.encodeString(name_, keys::name);
    archiver.encodeString(comments_, keys::comments);
    archiver.encodeInt64(mode_, keys::mode);
    // Null entries are skipped, so the stored list can be shorter than points_.
    QVariantList points;
    for (const MyPointPtr& point : points_) {
        if (point) points.append(platform::recordVariant(point));
    }
    archiver.encodeObject(points, keys::points);
    archiver.encodePoint2D(platform::Point2D(rect_.origin), keys::rectOrigin);
    // The size travels as a point, width in x and height in y; decode turns it back.
    archiver.encodePoint2D(platform::Point2D(rect_.size.width(), rect_.size.height()), keys::rectSize);
    archiver.encodeDouble(ovalAngle_, keys::ovalAngle);
    archiver.encodeFloat(thickness_, keys::thickness);
    archiver.encodeFloat(opacity_, keys::opacity);
    archiver.encodeInt32(color_.red, keys::red);
    archiver.encodeInt32(color_.green, keys::green);
    archiver.encodeInt32(color_.blue, keys::blue);
    archiver.encodeBool(displayTextualData_, keys::textual);
    archiver.encodeBool(isSpline_, keys::spline);
    archiver.encodeBool(selectable_, keys::selectable);
    archiver.encodeBool(locked_, keys::locked);
}

// Every check that can refuse the region runs on local variables, so a failure returns with the
// members untouched. A new check belongs before the first assignment to a member.
void ROI::decode(const platform::KeyedUnarchiver& unarchiver) {
    // The region fails alone: what holds it goes on without it and names the reason.
    auto fail = [&](const QString& why) { unarchiver.fail(why); };
    // A value the reads could not give as stored (beyond its type's range, of another kind).
    auto unread = [&](std::initializer_list<QString> keys) {
        // The list is fetched at each call, so a key must have been read before it is asked about
        // here.
        const QStringList failed = unarchiver.failedKeys();
        return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return failed.contains(key); });
    };

    if (!unarchiver.containsValueForKey(keys::type)) return fail(QStringLiteral("it has no type"));
    const qint64 type = unarchiver.decodeInt64ForKey(keys::type);
    // Tested at 64 bits, before the cast to long, which has only 32 bits on some platforms and
    // could turn a huge number into a valid type. The mode is handled the same way.
    if (!isRegionType(type) || unread({keys::type})) return fail(QStringLiteral("its type %1 is no region's").arg(type));

    const double spacingX = unarchiver.decodeDoubleForKey(keys::spacingX);
    const double spacingY = unarchiver.decodeDoubleForKey(keys::spacingY);
    // NaN fails each of these comparisons and is refused along with negative spacings.
    const auto spacing = [](double s) { return s == 0.0 || (s >= kMinPixelSpacing && s <= kMaxPixelSpacing); };
    if (!spacing(spacingX) || !spacing(spacingY) || unread({keys::spacingX, keys::spacingY}))
        return fail(QStringLiteral("its pixel spacing is neither 0 (not known) nor %1 to %2 mm").arg(kMinPixelSpacing).arg(kMaxPixelSpacing));

    const platform::Point2D origin = unarchiver.decodePoint2DForKey(keys::origin);
    const platform::Point2D rectOrigin = unarchiver.decodePoint2DForKey(keys::rectOrigin);
    const platform::Point2D rectSize = unarchiver.decodePoint2DForKey(keys::rectSize);
    const double ovalAngle = unarchiver.decodeDoubleForKey(keys::ovalAngle);
    if (!finitePoint(origin) || !finitePoint(rectOrigin) || !finitePoint(rectSize) || !std::isfinite(ovalAngle) ||
        unread({keys::origin, keys::rectOrigin, keys::rectSize, keys::ovalAngle}))
        return fail(QStringLiteral("its coordinates are not finite numbers"));
    const auto within = [](const platform::Point2D& p, double limit) { return std::fabs(p.x) <= limit && std::fabs(p.y) <= limit; };
    if (!within(origin, kMaxOrigin)) return fail(QStringLiteral("its image origin lies beyond %1 mm").arg(kMaxOrigin, 0, 'f', 0));
    if (!within(rectOrigin, MyPoint::kMaxCoordinate) || !within(rectSize, MyPoint::kMaxCoordinate))
        return fail(QStringLiteral("its rectangle lies beyond %1 pixels").arg(MyPoint::kMaxCoordinate, 0, 'f', 0));
    if (!(std::fabs(ovalAngle) < 360.0)) return fail(QStringLiteral("its oval angle %1 is not within one turn").arg(ovalAngle));

    const float thickness = unarchiver.decodeFloatForKey(keys::thickness);
    // Tested apart from the range so that NaN and infinity get their own message.
    if (!std::isfinite(thickness) || unread({keys::thickness})) return fail(QStringLiteral("its line thickness is not a finite number"));
    if (!(thickness >= 0.0f && thickness <= kMaxThickness))
        return fail(QStringLiteral("its line thickness %1 is not 0 to %2").arg(double(thickness)).arg(double(kMaxThickness)));
    const qint64 mode = unarchiver.decodeInt64ForKey(keys::mode);
    if (unread({keys::mode}) || (mode != ROIModeRest && mode != ROIModeSelected && mode != ROIModeSelectedForEditing))
        return fail(QStringLiteral("its mode %1 is no region mode").arg(mode));
    const float opacity = unarchiver.decodeFloatForKey(keys::opacity);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(opacity >= 0.0f && opacity <= 1.0f) || unread({keys::opacity})) return fail(QStringLiteral("its opacity is not 0 to 1"));

    // Kept at 32 bits until the range is checked; narrowed first, 65536 would wrap to 0 and pass
    // as a valid component.
    const qint32 components[3] = {unarchiver.decodeInt32ForKey(keys::red), unarchiver.decodeInt32ForKey(keys::green),
                                  unarchiver.decodeInt32ForKey(keys::blue)};
    const bool colour = std::all_of(std::begin(components), std::end(components), [](qint32 c) { return c >= 0 && c <= 65535; });
    if (!colour || unread({keys::red, keys::green, keys::blue})) return fail(QStringLiteral("its colour is not 0 to 65535"));

    MyPointList points;
    for (const QVariant& entry : unarchiver.decodeArrayForKey(keys::points)) {
        MyPointPtr point = platform::recordCast<MyPoint>(entry);
        // One bad entry fails the whole region, as dropping a vertex would silently change its
        // shape and measurements. Coordinate limits are not repeated here, because MyPoint::decode
        // applies them to each point.
        if (!point) return fail(QStringLiteral("one of its points is no point"));
        points.push_back(std::move(point));
    }

    // From here on nothing returns early, so the region is replaced as a whole. No change is
    // posted.
    type_ = long(type);
    pixelSpacingX_ = spacingX;
    pixelSpacingY_ = spacingY;
    imageOrigin_ = origin.toPointF();
    name_ = unarchiver.decodeStringForKey(keys::name);
    comments_ = unarchiver.decodeStringForKey(keys::comments);
    mode_ = long(mode);
    points_ = std::move(points);
    rect_ = RegionRect{rectOrigin.toPointF(), QSizeF(rectSize.x, rectSize.y)};
    ovalAngle_ = ovalAngle;
    thickness_ = thickness;
    opacity_ = opacity;
    color_ = RGBColor{uint16_t(components[0]), uint16_t(components[1]), uint16_t(components[2])};
    displayTextualData_ = unarchiver.decodeBoolForKey(keys::textual);
    isSpline_ = unarchiver.decodeBoolForKey(keys::spline);
    selectable_ = unarchiver.decodeBoolForKey(keys::selectable);
    locked_ = unarchiver.decodeBoolForKey(keys::locked);
    // Image and view are not in the archive, so any this object had are dropped; setPix and
    // setCurView attach new ones.
    pix_ = nullptr;
    curView_ = nullptr;
}
