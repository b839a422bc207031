#pragma once
// The transverse-plane outlines of one model slot: the cut of the model by the plane of every
// section position k / 100 (k = 0..100), built once in the background and looked up by section key
// while the user scrolls along the arch.
//
// A build works on a snapshot taken on the main thread (a deep copy of the model's mesh in patient
// space and a copy of the section geometry), so that it never reads a mesh the view renders. It
// fills a map of its own and hands it back to the main thread, which alone reads and writes the
// cache's entries. One build per cache at a time, and one build of all caches at a time.
//
// Points: (u, v) in millimetres, u across the section, v the patient height.
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vtkSmartPointer.h>

#include "host/imaging/N3BezierPath.h"

class CPRCurvedPath;
class vtkPolyData;

namespace mx {

using MXOutlinePointSet = QList<QList<QPointF>>;

// The section planes along the arch, copied from the curves (any thread once made).
struct MXSectionGeometry {
    N3BezierPath cutPath;    // the middle transverse view's curve: plane point and normal
    N3BezierPath anglePath;  // the CPR window's curve: the plane's angle to the patient's Y axis
    bool hasAngleCurve = false;

    static MXSectionGeometry from(const CPRCurvedPath* cutCurve, const CPRCurvedPath* angleCurve);
    // The turn about z (degrees, unreduced) that brings the section's horizontal axis, the one its
    // image runs along, onto the patient's Y axis.
    double angleAtTsp(float tsp) const;
    // The cut of a mesh (patient mm) by the plane through the curve point at `tsp` along the
    // curve's tangent; contours of fewer than `minimumPoints` points are left out.
    MXOutlinePointSet cut(vtkPolyData* mesh, float tsp, int minimumPoints) const;
};

class MXModelOutlineCache {
public:
    MXModelOutlineCache() = default;
    ~MXModelOutlineCache();
    MXModelOutlineCache(const MXModelOutlineCache&) = delete;
    MXModelOutlineCache& operator=(const MXModelOutlineCache&) = delete;

    // ---- Main thread ----
    bool isBuilding() const { return building_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    int count() const { return int(entries_.size()); }
    std::optional<MXOutlinePointSet> entry(const QString& key) const;
    void clear() { entries_.clear(); }
    // A deletion asked for while a build runs: the build stops at its next section and the cache
    // is dropped when it hands back.
    bool deletionRequested() const { return deletionRequested_; }
    void requestDeletion();
    void clearDeletionRequest() { deletionRequested_ = false; }
    // Starts a build of the 101 sections of `mesh` (the snapshot, owned by the build from now on).
    // `finished` runs on the main thread at the end (not when the cache is gone by then), with what
    // stopped the build when its work threw ("not enough memory"; the cache then stays empty), empty
    // otherwise.
    void startBuild(vtkSmartPointer<vtkPolyData> mesh, MXSectionGeometry geometry,
                    std::function<void(const std::string& error)> finished);
    // Called on the worker before each section of a build is cut (tests make a build fail there).
    // Null: nothing is called.
    std::function<void(float tsp)> workerStep;
    // The cache goes away: a running build stops and hands nothing back.
    void cancel();

private:
    struct Control {
        std::atomic<bool> stop{false};
        std::atomic<bool> alive{true};
    };
    QMap<QString, MXOutlinePointSet> entries_;
    bool building_ = false;
    bool deletionRequested_ = false;
    std::shared_ptr<Control> control_;
};

}  // namespace mx
