#pragma once
// The curve of the curved reformation: an ordered list of nodes in patient space (mm) and the
// smooth path through them (N3BezierPath: a cubic Bezier through every node, relative position
// proportional to arc length). The panoramic image and the transverse sections are cut along the
// path; `transverseSectionPosition` says where along it the middle transverse section lies.
//
// - Every node edit rebuilds the path from the nodes. The path may also be changed on its own
//   (`bezierPath().applyAffineTransform(...)`, a tilt of the curve): the reformation follows the
//   path, and the next node edit rebuilds the path from the nodes again.
// - Control tokens are nodes: the token of `moveControlToken` is a node index (see
//   `controlTokenNearPoint` for the token under a view point).
// - `addNode` and `moveControlToken` take a view point and a view-to-patient transform. The view
//   point is taken at depth 0 of the view, (x, y, 0), and the transform (row-vector convention,
//   see N3Geometry.h) maps it into patient space. Both are hook points: class-wide before-hooks may
//   replace the point and the transform, for example to put the node at another view depth by
//   prepending a translation along the depth axis.
// - `transverseSectionPosition` is observable ("transverseSectionPosition"); its observers are told
//   synchronously inside the setter, so an owner's nested key path
//   "self.curvedPath.transverseSectionPosition" works. "transverseSectionSpacing" is observable too.
// - Keyed archiving under the record class name "CPRCurvedPath" (registered when the host library is
//   loaded); `saveBezierPathToFile` writes a curve file whose root object reads back as a
//   CPRCurvedPath with the keyed unarchiver (`curvedPathFromFile`). Decoding checks every value: a
//   damaged or foreign curve fails the whole archive instead of giving a half-read curve.
// - Copies are deep (nodes, path, normal, section position and spacing); observers are not copied.
//
// The class is meant to be extended from outside (free functions or classes working on a curve):
// nodes and path are readable, and every change goes through the public operations here.
#include <QString>

#include <memory>
#include <vector>

#include "host/imaging/N3BezierPath.h"
#include "host/imaging/N3Geometry.h"
#include "platform/BoxedValues.h"
#include "platform/KeyedArchive.h"
#include "platform/Observable.h"

class CPRCurvedPath : public platform::Observable, public platform::ArchivableRecord {
public:
    // Signatures of the hook points (class "CPRCurvedPath", selectors "addNode:transform:" and
    // "moveControlToken:toPoint:transform:").
    using AddNodeSignature = void(platform::Point2D, N3AffineTransform);
    using MoveControlTokenSignature = void(int, platform::Point2D, N3AffineTransform);

    // The archive class name.
    static constexpr const char* kArchiveClassName = "CPRCurvedPath";
    // The spacing between the middle transverse section and its neighbours until it is set (mm).
    static constexpr double kDefaultTransverseSectionSpacing = 5.0;
    // Plane-measurability: the path must lie within this distance (mm) of one plane ...
    static constexpr double kPlaneMeasurableTolerance = 0.01;
    // ... whose normal makes at most this angle (degrees) with the patient z axis.
    static constexpr double kPlaneMeasurableMaxTiltDegrees = 30.0;

    CPRCurvedPath();
    explicit CPRCurvedPath(const std::vector<N3Vector>& nodes);
    CPRCurvedPath(const CPRCurvedPath& other);
    // Takes over the other curve's values; this curve keeps its observers, which are told of the
    // new section position and spacing.
    CPRCurvedPath& operator=(const CPRCurvedPath& other);
    ~CPRCurvedPath() override;

    // A deep copy.
    std::unique_ptr<CPRCurvedPath> copy() const;

    // ---- Nodes and path ----
    const std::vector<N3Vector>& nodes() const { return nodes_; }
    int nodeCount() const { return int(nodes_.size()); }
    const N3BezierPath& bezierPath() const { return bezierPath_; }
    // The path itself, for changes of the path alone (applyAffineTransform).
    N3BezierPath& bezierPath() { return bezierPath_; }

    // ---- Node editing (each rebuilds the path; a point that is not finite, or an index outside
    // the list, changes nothing and logs an error) ----
    // Removes every node.
    void clearPath();
    // Appends a patient point.
    void addPatientNode(N3Vector node);
    // Inserts a patient point before node `index` (0 .. nodeCount(); nodeCount() appends).
    void insertPatientNode(N3Vector node, int index);
    void removeNodeAtIndex(int index);
    void moveNodeAtIndex(int index, N3Vector vector);
    // Appends the patient point of a view point (see the top of this file). Hook point.
    void addNode(platform::Point2D point, N3AffineTransform transform);
    // Moves node `token` to the patient point of a view point. Hook point.
    void moveControlToken(int token, platform::Point2D point, N3AffineTransform transform);
    // The token (node index) whose node lies within `distance` of a view point, measured in the
    // view's x and y after mapping the nodes with the inverse of `transform`; the nearest one, the
    // lower index on a tie; -1 when none does or the transform cannot be inverted.
    int controlTokenNearPoint(platform::Point2D point, N3AffineTransform transform, double distance) const;

    // Relative position of node `index` along the path (0 first, 1 last; clamped index).
    double relativePositionForNodeAtIndex(int index) const;
    // The index at which a point belongs when it is inserted into the node list: after node i when
    // it lies between nodes i and i + 1 (both nearer to it than they are to each other; distances
    // compared in single precision; the first such pair wins); otherwise 0 when it is nearer to the
    // first node than to the last, else nodeCount() (append; also on a tie).
    int indexForNode(N3Vector node) const;

    // ---- Orientation ----
    // The reference normal of the reformation frames; (0, 0, 1) until set. Stored as given.
    N3Vector initialNormal() const { return initialNormal_; }
    void setInitialNormal(N3Vector normal);
    // True when the first node's x is smaller than the last node's x (false for an empty curve).
    bool isRightToLeft() const;
    // Reverses the node order when the first node's x is larger than the last node's x, so that the
    // curve runs right to left. A curve whose end nodes share their x is left as it is: reversing it
    // would not make it run right to left, and every later check would reverse it again (positions
    // along the curve, and whatever is stored by them, would swap ends at each check).
    void checkNodesOrientation();

    // ---- Transverse sections ----
    // Relative position (0..1) of the middle transverse section. The setter clamps to 0..1, ignores a
    // value that is not a number (with an error line) and notifies its observers on every set.
    float transverseSectionPosition() const { return transverseSectionPosition_; }
    void setTransverseSectionPosition(float position);
    // Distance (mm) of the outer transverse sections from the middle one. A value that is negative or
    // not finite is refused with an error line.
    double transverseSectionSpacing() const { return transverseSectionSpacing_; }
    void setTransverseSectionSpacing(double spacing);

    // True when distances on the panoramic image of this curve are true lengths: the path has at
    // least two nodes and a length, lies within kPlaneMeasurableTolerance of one plane, and that
    // plane's normal is within kPlaneMeasurableMaxTiltDegrees of the patient z axis, the panoramic
    // image's vertical (a straight path: its direction is within that angle of the horizontal).
    bool isPlaneMeasurable() const;

    // ---- Keyed archiving ----
    QString archiveClassName() const override { return kArchiveClassName; }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;

    // Writes `path` as the root object of a keyed archive at `file` (atomically). False, with an
    // error line and `error` set, when it cannot be written; the old file then stays.
    static bool saveBezierPathToFile(const CPRCurvedPath& path, const QString& file, QString* error = nullptr);
    // Reads a curve file written by saveBezierPathToFile; null (with `error` set) when the file is
    // missing, damaged or holds something else.
    static std::shared_ptr<CPRCurvedPath> curvedPathFromFile(const QString& file, QString* error = nullptr);

private:
    void declareProperties();
    void rebuildPath();
    void addNodeImpl(platform::Point2D point, N3AffineTransform transform);
    void moveControlTokenImpl(int token, platform::Point2D point, N3AffineTransform transform);

    std::vector<N3Vector> nodes_;
    N3BezierPath bezierPath_;
    N3Vector initialNormal_{0.0, 0.0, 1.0};
    float transverseSectionPosition_ = 0.0f;
    double transverseSectionSpacing_ = kDefaultTransverseSectionSpacing;
};
