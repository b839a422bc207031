#pragma once
// A point of a region in image coordinates (pixels, x to the right, y downward).
//
// Regions hold their points as shared MyPoint objects: a point taken from a region's `points`
// list and changed with setPoint or move changes the region. MyPoint is an archivable record
// (class name "MyPoint") so that point lists can be written into keyed archives.
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

#include "platform/KeyedArchive.h"

class MyPoint;
using MyPointPtr = std::shared_ptr<MyPoint>;
using MyPointList = std::vector<MyPointPtr>;

class MyPoint : public platform::ArchivableRecord {
public:
    MyPoint() = default;
    explicit MyPoint(const QPointF& position) : position_(position) {}

    // A new point at `position`.
    static MyPointPtr point(const QPointF& position);

    double x() const { return position_.x(); }
    double y() const { return position_.y(); }
    QPointF point() const { return position_; }
    void setPoint(const QPointF& position) { position_ = position; }
    // Moves the point by (dx, dy) pixels.
    void move(double dx, double dy) { position_ += QPointF(dx, dy); }

    // A new point at the same place.
    MyPointPtr copy() const { return std::make_shared<MyPoint>(position_); }

    // The farthest a region's coordinate (pixels) can lie from its image's origin either way: far
    // beyond any image the host shows (at most 65535 pixels a side).
    static constexpr double kMaxCoordinate = 1e6;

    // Keyed archiving: the position under "point". A position that is not a pair of finite
    // numbers within kMaxCoordinate fails the point (and the region that holds it).
    static QString archiveName() { return QStringLiteral("MyPoint"); }
    QString archiveClassName() const override { return archiveName(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;

private:
    QPointF position_;
};
