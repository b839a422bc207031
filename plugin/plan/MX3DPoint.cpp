/*
 * Encodes and decodes a point's three coordinates through one shared table, built on the first
 * call to fields().
 */
#include "plugin/plan/MX3DPoint.h"

#include "plugin/plan/RecordFields.h"

namespace mx {

const RecordFields<MX3DPoint>& MX3DPoint::fields() {
    // The strings are the archive keys: members can be renamed freely, but a changed key no longer
    // matches archives already written.
    static const RecordField<MX3DPoint> rows[] = {
        field<&MX3DPoint::x_>("x"),
        field<&MX3DPoint::y_>("y"),
        field<&MX3DPoint::z_>("z"),
    };
    static const RecordFields<MX3DPoint> table(rows);
    return table;
}

void MX3DPoint::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void MX3DPoint::decode(const platform::KeyedUnarchiver& unarchiver) { fields().decode(*this, unarchiver); }

namespace {
const platform::RecordClassRegistration<MX3DPoint> registration(MX3DPoint::className());
}  // namespace

}  // namespace mx
