/*
 * Keeps an editable list of 3D nodes together with the smooth path derived from it, and reads and
 * writes both as a keyed archive. Node edits check their input, change the list and then rebuild
 * the path, so the two agree in count and order. View-based edits first pass through a hook point
 * and reach the list in their Impl methods. Position and spacing of the transverse sections are
 * stored beside the curve and change through observed setters. Decoding collects and checks all
 * values in locals before it touches the object.
 */
#include "host/records/CPRCurvedPath.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Hooks.h"
#include "platform/QtLog.h"

namespace {

const platform::RecordClassRegistration<CPRCurvedPath> registration(CPRCurvedPath::kArchiveClassName);

// One NaN or infinite coordinate is enough to refuse a point. Nodes are tested with this before
// they enter the list, because distances and the path are computed from them unchecked.
bool isFinite(N3Vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

N3Vector fromPoint(const platform::Point3D& p) { return N3Vector{p.x, p.y, p.z}; }

QVariantList boxedNodes(const std::vector<N3Vector>& nodes) {
    QVariantList list;
    list.reserve(int(nodes.size()));
    for (const N3Vector& n : nodes) list.append(platform::boxed(platform::Point3D(n.x, n.y, n.z)));
    return list;
}

// Compares exactly, without a tolerance, so that even a tiny change made to the path alone is
// noticed and archived by encode.
bool sameNodes(const std::vector<N3Vector>& a, const std::vector<N3Vector>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

// The node list stored under `key`: an array of finite 3D points. Anything else fails the archive.
bool decodeNodes(const platform::KeyedUnarchiver& unarchiver, const QString& key, std::vector<N3Vector>* nodes) {
    const QVariant value = unarchiver.decodeObjectForKey(key);
    // The type must match exactly; a value that could merely be converted to a list is refused.
    if (value.userType() != QMetaType::QVariantList) {
        unarchiver.fail(QString("CPRCurvedPath: \"%1\" is not a list of points").arg(key));
        return false;
    }
    // Needed because decode passes in a vector that already holds a copy of the node list. After a
    // failure the vector may hold the points read so far, so the caller must not use it.
    nodes->clear();
    for (const QVariant& item : value.toList()) {
        if (item.userType() != qMetaTypeId<platform::Point3D>()) {
            unarchiver.fail(QString("CPRCurvedPath: \"%1\" holds a value that is not a point").arg(key));
            return false;
        }
        const N3Vector node = fromPoint(item.value<platform::Point3D>());
        if (!isFinite(node)) {
            unarchiver.fail(QString("CPRCurvedPath: \"%1\" holds a point that is not finite").arg(key));
            return false;
        }
        nodes->push_back(node);
    }
    return true;
}

}  // namespace

CPRCurvedPath::CPRCurvedPath() { declareProperties(); }

// Bad nodes are dropped instead of failing the whole curve, so later indexes can shift: of three
// nodes with a NaN in the second, the third becomes node 1.
CPRCurvedPath::CPRCurvedPath(const std::vector<N3Vector>& nodes) {
    declareProperties();
    for (const N3Vector& node : nodes) {
        if (isFinite(node)) {
            nodes_.push_back(node);
        } else {
            platform::logError("CPRCurvedPath: a node that is not finite is left out");
        }
    }
    rebuildPath();
}

// The path is copied rather than rebuilt from the nodes, so a tilt applied to the path alone
// survives in the copy.
CPRCurvedPath::CPRCurvedPath(const CPRCurvedPath& other)
    : platform::Observable(other),
      platform::ArchivableRecord(other),
      nodes_(other.nodes_),
      bezierPath_(other.bezierPath_),
      initialNormal_(other.initialNormal_),
      transverseSectionPosition_(other.transverseSectionPosition_),
      transverseSectionSpacing_(other.transverseSectionSpacing_) {}

CPRCurvedPath& CPRCurvedPath::operator=(const CPRCurvedPath& other) {
    // Assigning a curve to itself returns before any observer is told.
    if (this == &other) return *this;
    // All fields are replaced between the will and did calls, so an observer told by didChange
    // already reads the complete new curve. The did calls run in reverse order, which nests the
    // two pairs.
    willChange("transverseSectionPosition");
    willChange("transverseSectionSpacing");
    nodes_ = other.nodes_;
    bezierPath_ = other.bezierPath_;
    initialNormal_ = other.initialNormal_;
    transverseSectionPosition_ = other.transverseSectionPosition_;
    transverseSectionSpacing_ = other.transverseSectionSpacing_;
    didChange("transverseSectionSpacing");
    didChange("transverseSectionPosition");
    return *this;
}

CPRCurvedPath::~CPRCurvedPath() = default;

std::unique_ptr<CPRCurvedPath> CPRCurvedPath::copy() const { return std::make_unique<CPRCurvedPath>(*this); }

// The names must be the same strings that the setters and the assignment operator use when they
// announce a change.
void CPRCurvedPath::declareProperties() {
    declareProperty("transverseSectionPosition", &CPRCurvedPath::transverseSectionPosition);
    declareProperty("transverseSectionSpacing", &CPRCurvedPath::transverseSectionSpacing);
}

// Has to follow each change of nodes_, since node positions along the curve are asked of the path
// by node index. It discards a tilt applied to the path alone.
void CPRCurvedPath::rebuildPath() { bezierPath_.setNodes(nodes_); }

// ---- Node editing ----

void CPRCurvedPath::clearPath() {
    nodes_.clear();
    rebuildPath();
}

void CPRCurvedPath::addPatientNode(N3Vector node) {
    if (!isFinite(node)) {
        platform::logError("CPRCurvedPath addPatientNode: the point is not finite");
        return;
    }
    nodes_.push_back(node);
    rebuildPath();
}

void CPRCurvedPath::insertPatientNode(N3Vector node, int index) {
    if (!isFinite(node)) {
        platform::logError("CPRCurvedPath insertPatientNode: the point is not finite");
        return;
    }
    // Unlike removal and moving, an index equal to the count is valid here: with three nodes, 0 to
    // 3 are accepted, and 3 inserts at the end.
    if (index < 0 || index > nodeCount()) {
        platform::logError(QString("CPRCurvedPath insertPatientNode: index %1 outside 0..%2").arg(index).arg(nodeCount()));
        return;
    }
    nodes_.insert(nodes_.begin() + index, node);
    rebuildPath();
}

void CPRCurvedPath::removeNodeAtIndex(int index) {
    if (index < 0 || index >= nodeCount()) {
        platform::logError(QString("CPRCurvedPath removeNodeAtIndex: no node %1").arg(index));
        return;
    }
    nodes_.erase(nodes_.begin() + index);
    rebuildPath();
}

void CPRCurvedPath::moveNodeAtIndex(int index, N3Vector vector) {
    if (index < 0 || index >= nodeCount()) {
        platform::logError(QString("CPRCurvedPath moveNodeAtIndex: no node %1").arg(index));
        return;
    }
    if (!isFinite(vector)) {
        platform::logError("CPRCurvedPath moveNodeAtIndex: the point is not finite");
        return;
    }
    nodes_[size_t(index)] = vector;
    rebuildPath();
}

void CPRCurvedPath::addNode(platform::Point2D point, N3AffineTransform transform) {
    platform::hookPoint<"CPRCurvedPath", "addNode:transform:", AddNodeSignature>(this, &CPRCurvedPath::addNodeImpl, point,
                                                                                 transform);
}

// The checks stand here, behind the hook point, because a hook may have replaced the point or the
// transform by now.
void CPRCurvedPath::addNodeImpl(platform::Point2D point, N3AffineTransform transform) {
    // The view point gets depth 0 before mapping: (10, 20) with a transform that only translates
    // by (1, 2, 3) becomes the node (11, 22, 3).
    const N3Vector node = N3VectorApplyTransform(N3VectorMake(point.x, point.y, 0.0), transform);
    if (!isFinite(node)) {
        platform::logError("CPRCurvedPath addNode: the view point does not map to a finite patient point");
        return;
    }
    nodes_.push_back(node);
    rebuildPath();
}

void CPRCurvedPath::moveControlToken(int token, platform::Point2D point, N3AffineTransform transform) {
    platform::hookPoint<"CPRCurvedPath", "moveControlToken:toPoint:transform:", MoveControlTokenSignature>(
        this, &CPRCurvedPath::moveControlTokenImpl, token, point, transform);
}

void CPRCurvedPath::moveControlTokenImpl(int token, platform::Point2D point, N3AffineTransform transform) {
    // The token is checked after the hooks have run, so it is the value actually used as an index
    // that is tested.
    if (token < 0 || token >= nodeCount()) {
        platform::logError(QString("CPRCurvedPath moveControlToken: no node %1").arg(token));
        return;
    }
    const N3Vector node = N3VectorApplyTransform(N3VectorMake(point.x, point.y, 0.0), transform);
    if (!isFinite(node)) {
        platform::logError("CPRCurvedPath moveControlToken: the view point does not map to a finite patient point");
        return;
    }
    nodes_[size_t(token)] = node;
    rebuildPath();
}

// Maps the nodes back into the view and compares x and y only, so a node far in front of or behind
// the view plane can still be hit.
int CPRCurvedPath::controlTokenNearPoint(platform::Point2D point, N3AffineTransform transform, double distance) const {
    const N3AffineTransform toView = N3AffineTransformInvert(transform);
    const double check[] = {toView.m11, toView.m12, toView.m13, toView.m21, toView.m22, toView.m23,
                            toView.m31, toView.m32, toView.m33, toView.m41, toView.m42, toView.m43};
    // A transform without a usable inverse shows up as non-finite coefficients; stopping here
    // keeps them out of the distance comparisons.
    for (double v : check)
        if (!std::isfinite(v)) return -1;
    int best = -1;
    double bestDistance = distance;
    for (int i = 0; i < nodeCount(); ++i) {
        const N3Vector v = N3VectorApplyTransform(nodes_[size_t(i)], toView);
        const double d = std::hypot(v.x - point.x, v.y - point.y);
        // The first hit may lie exactly at the limit, while later ones must be strictly nearer.
        // With a limit of 5 and node distances 5, 3 and 3, node 0 is taken, node 1 replaces it and
        // node 2 does not, so the result is 1.
        if (d <= bestDistance && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

double CPRCurvedPath::relativePositionForNodeAtIndex(int index) const {
    return bezierPath_.relativePositionForNodeAtIndex(index);
}

// Example with nodes at x = 0, 10 and 20 on one line and the point (12, 1, 0): the first pair
// fails because the point is about 12.04 from node 0 and the pair is 10 apart. In the second pair
// the distances are about 2.2 and 8.1, both below 10, so the result is 2.
int CPRCurvedPath::indexForNode(N3Vector node) const {
    const int count = nodeCount();
    for (int i = 0; i + 1 < count; ++i) {
        const N3Vector& a = nodes_[size_t(i)];
        const N3Vector& b = nodes_[size_t(i) + 1];
        const float ab = float(N3VectorDistance(a, b));
        const float pa = float(N3VectorDistance(node, a));
        const float pb = float(N3VectorDistance(node, b));
        // Both comparisons are strict, so two coinciding neighbours, whose distance is 0, never
        // enclose a point.
        if (ab > pa && ab > pb) return i + 1;
    }
    // front() and back() below need at least one node. With exactly one, both distances are equal
    // and the point is appended at index 1.
    if (count == 0) return 0;
    const double toFirst = N3VectorDistance(node, nodes_.front());
    const double toLast = N3VectorDistance(node, nodes_.back());
    return toLast > toFirst ? 0 : count;
}

// ---- Orientation ----

void CPRCurvedPath::setInitialNormal(N3Vector normal) { initialNormal_ = normal; }

// The emptiness test comes first because front() and back() are undefined on an empty vector. A
// single node gives false.
bool CPRCurvedPath::isRightToLeft() const { return !nodes_.empty() && nodes_.front().x < nodes_.back().x; }

void CPRCurvedPath::checkNodesOrientation() {
    if (nodes_.empty() || !(nodes_.front().x > nodes_.back().x)) return;
    // Node indexes are mirrored: of five nodes, index 1 becomes 3, so indexes held by callers no
    // longer fit. The section position keeps its number, which now counts from the other end.
    std::reverse(nodes_.begin(), nodes_.end());
    rebuildPath();
}

// ---- Transverse sections ----

void CPRCurvedPath::setTransverseSectionPosition(float position) {
    // NaN has to be caught before the clamp, which would pass it through because all comparisons
    // with it are false. Infinite values need no such test: they clamp to 0 or 1.
    if (std::isnan(position)) {
        platform::logError("CPRCurvedPath setTransverseSectionPosition: the position is not a number");
        return;
    }
    const float clamped = std::clamp(position, 0.0f, 1.0f);
    setObserved("transverseSectionPosition", transverseSectionPosition_, clamped);
}

void CPRCurvedPath::setTransverseSectionSpacing(double spacing) {
    // Zero is accepted; only negative, infinite and NaN values are refused.
    if (!std::isfinite(spacing) || spacing < 0) {
        platform::logError(QString("CPRCurvedPath setTransverseSectionSpacing: %1 is not a spacing").arg(spacing));
        return;
    }
    setObserved("transverseSectionSpacing", transverseSectionSpacing_, spacing);
}

bool CPRCurvedPath::isPlaneMeasurable() const {
    // Written as a negated comparison so that a length of NaN is refused together with zero.
    if (bezierPath_.elementCount() < 1 || !(bezierPath_.length() > 0)) return false;
    const double limit = kPlaneMeasurableMaxTiltDegrees * std::numbers::pi / 180.0;
    N3Vector normal{0, 0, 0};
    if (!N3BezierCoreIsPlanar(bezierPath_, &normal, kPlaneMeasurableTolerance)) return false;
    // normal.z is read as the cosine of the tilt, which relies on a normal of unit length. The
    // sign is dropped because opposite normals describe the same plane. At 20 degrees 0.940 passes
    // the limit of 0.866; at 40 degrees 0.766 does not. The small slack keeps a tilt of exactly 30
    // degrees from failing by rounding.
    if (N3VectorLength(normal) > 0) return std::fabs(normal.z) >= std::cos(limit) - 1e-12;
    // A straight path lies in many planes; one of them is tilted no more than the path itself.
    const N3Vector direction = N3VectorNormalize(N3VectorSubtract(bezierPath_.vectorAtEnd(), bezierPath_.vectorAtStart()));
    // For a unit direction, z is the sine of the climb, and the limit is 0.5. A path rising 1 mm
    // over 2 mm of horizontal run gives 0.447 and passes; direction (0.8, 0, 0.6) does not.
    return std::fabs(direction.z) <= std::sin(limit) + 1e-12;
}

// ---- Keyed archiving ----

void CPRCurvedPath::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeObject(boxedNodes(nodes_), "nodes");
    // The path only when it was changed on its own (a tilt), so that it reads back the same.
    if (!sameNodes(bezierPath_.nodes(), nodes_)) archiver.encodeObject(boxedNodes(bezierPath_.nodes()), "bezierPathNodes");
    archiver.encodePoint3D(platform::Point3D(initialNormal_.x, initialNormal_.y, initialNormal_.z), "initialNormal");
    // Position must stay a float and spacing a double, because decode insists on exactly these
    // types.
    archiver.encodeFloat(transverseSectionPosition_, "transverseSectionPosition");
    archiver.encodeDouble(transverseSectionSpacing_, "transverseSectionSpacing");
}

void CPRCurvedPath::decode(const platform::KeyedUnarchiver& unarchiver) {
    std::vector<N3Vector> nodes;
    if (!decodeNodes(unarchiver, "nodes", &nodes)) return;
    // Without a separately stored path, the nodes themselves define it.
    std::vector<N3Vector> pathNodes = nodes;
    if (unarchiver.containsValueForKey("bezierPathNodes")) {
        if (!decodeNodes(unarchiver, "bezierPathNodes", &pathNodes)) return;
        // Both lists must have the same length because an index into the nodes is also used to ask
        // the path for a position.
        if (pathNodes.size() != nodes.size()) {
            unarchiver.fail("CPRCurvedPath: the path and the node list differ in length");
            return;
        }
    }
    const QVariant normalValue = unarchiver.decodeObjectForKey("initialNormal");
    // The type is tested first: a value of another type would convert to a default point, which
    // could pass the finite test.
    if (normalValue.userType() != qMetaTypeId<platform::Point3D>() ||
        !isFinite(fromPoint(normalValue.value<platform::Point3D>()))) {
        unarchiver.fail("CPRCurvedPath: \"initialNormal\" is not a finite point");
        return;
    }
    const QVariant positionValue = unarchiver.decodeObjectForKey("transverseSectionPosition");
    const QVariant spacingValue = unarchiver.decodeObjectForKey("transverseSectionSpacing");
    if (positionValue.userType() != QMetaType::Float || spacingValue.userType() != QMetaType::Double) {
        unarchiver.fail("CPRCurvedPath: the section position or spacing is missing or of another type");
        return;
    }
    const float position = positionValue.toFloat();
    const double spacing = spacingValue.toDouble();
    // The negated range test also refuses a NaN position, for which both comparisons are false.
    if (!(position >= 0.0f && position <= 1.0f) || !std::isfinite(spacing) || spacing < 0) {
        unarchiver.fail("CPRCurvedPath: the section position or spacing is out of range");
        return;
    }
    // Nothing below can refuse the archive any more, so a failed decode leaves the curve as it
    // was. The members are set directly, without the calls that tell observers.
    nodes_ = std::move(nodes);
    // Built from pathNodes instead of through rebuildPath, which would lose a stored tilt.
    // pathNodes is a separate copy, so moving nodes away does not affect it.
    bezierPath_ = N3BezierPath(pathNodes);
    initialNormal_ = fromPoint(normalValue.value<platform::Point3D>());
    transverseSectionPosition_ = position;
    transverseSectionSpacing_ = spacing;
}

bool CPRCurvedPath::saveBezierPathToFile(const CPRCurvedPath& path, const QString& file, QString* error) {
    platform::KeyedArchiver archiver;
    archiver.encodeRecord(&path, "root");
    QString why;
    if (!archiver.writeToFile(file, &why)) {
        platform::logError(QString("CPRCurvedPath: cannot write the curve file %1: %2").arg(file, why));
        // The caller may pass no error pointer; the reason is in the log either way.
        if (error) *error = why;
        return false;
    }
    return true;
}

std::shared_ptr<CPRCurvedPath> CPRCurvedPath::curvedPathFromFile(const QString& file, QString* error) {
    QString why;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(file, &why);
    // The cast gives null both when reading failed and when the root is another kind of object, so
    // one test covers both.
    auto path = platform::recordCast<CPRCurvedPath>(root);
    if (!path) {
        // An empty reason means the reader reported no problem but the root is not a curve, so a
        // message is made up here.
        if (error) *error = why.isEmpty() ? QString("%1 holds no curve").arg(file) : why;
        return nullptr;
    }
    return path;
}
