#pragma once
// implant::CurrentImplantRecord — the record of the current and the default implant: system, width,
// length, angles, tooth number, burned volume region and the automatic-width flag. Widths and
// lengths in centimetres, angles in degrees. The implant planning's records of the run
// (implant::RunRecords::currentImplant) own it.
//
// implant::CurrentImplant — the accessor its users call: it reads and writes the record bound to it,
// the one of the run's records (bound while they live), or a record of its own while no run's records
// are bound (the logic's tests, before the records are made).
//
// Main thread only.
#include <QString>

#include "host/records/ROI.h"

namespace mx {

class MXCatalogueDyn;

namespace implant {

struct CurrentImplantRecord {
    qint64 defaultImplantId = 0;
    QString defaultImplant;
    float defaultImplantWidth = 0.0f;
    bool autoWidth = false;
    QString implant;
    qint64 implantId = 0;
    float drillWidth = 0.0f;
    float width = 0.0f;
    float length = 0.0f;
    float BLAngle = 0.0f;
    float newBLAngle = 0.0f;
    float MDAngle = 0.0f;
    bool isMaxillary = false;
    QString number;
    ROIPtr ROIVolume;
};

class CurrentImplant {
public:
    // Makes `record` the one the accessors read and write; it takes over the values of the record
    // bound until now, so that what was set before the run's records were made is kept. `unbind`
    // hands the values back to the accessor's own record when `record` is the bound one.
    static void bind(CurrentImplantRecord& record);
    static void unbind(CurrentImplantRecord& record);
    // The bound record.
    static CurrentImplantRecord& record();

    // Default implant system. An id that `catalogue` lacks is replaced by the first system's (0, the
    // registered default), with a log line; setting the id also rebuilds the default label.
    static void setDefaultImplantId(qint64 implantId, const MXCatalogueDyn& catalogue);
    static qint64 defaultImplantId();
    // "<company> - <system>" of the default system.
    static QString defaultImplant();
    // Width in cm that new implants take; 0 means the width follows the measured bone.
    static void setDefaultImplantWidth(float width);
    static float defaultImplantWidth();
    static void setAutoWidth(bool autoWidth);
    static bool autoWidth();

    static void setImplant(const QString& implant);
    static QString implant();
    static void setImplantId(qint64 implantId);
    static qint64 implantId();
    static void setDrillWidth(float width);
    static float drillWidth();
    static void setNumber(const QString& number);
    static QString number();
    static void setWidth(float width);
    static float width();
    static void setLength(float length);
    static float length();
    static void setBLAngle(float angle);
    static float BLAngle();
    static void setNewBLAngle(float angle);
    static float newBLAngle();
    static void setMDAngle(float angle);
    static float MDAngle();
    static void setIsMaxillary(bool maxillary);
    static bool isMaxillary();
    static void setROIVolume(ROIPtr region);
    static ROIPtr ROIVolume();
};

}  // namespace implant
}  // namespace mx
