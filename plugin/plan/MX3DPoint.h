#pragma once
// A point of three doubles in patient millimetres, archived as the record "MX3DPoint" with the
// keys "x", "y" and "z" (the nerve canal points of the planning archives).
#include <memory>

#include "platform/KeyedArchive.h"

namespace mx {

template <class R>
class RecordFields;

class MX3DPoint : public platform::ArchivableRecord {
public:
    MX3DPoint() = default;
    MX3DPoint(double x, double y, double z) : x_(x), y_(y), z_(z) {}
    static std::shared_ptr<MX3DPoint> pointWithX(double x, double y, double z) { return std::make_shared<MX3DPoint>(x, y, z); }

    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }

    static QString className() { return QStringLiteral("MX3DPoint"); }
    QString archiveClassName() const override { return className(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // The archived fields, declared once (plugin/plan/RecordFields.h).
    static const RecordFields<MX3DPoint>& fields();

private:
    double x_ = 0.0, y_ = 0.0, z_ = 0.0;
};

using MX3DPointPtr = std::shared_ptr<MX3DPoint>;

}  // namespace mx
