#pragma once
// implant::CurrentImplant — the process-wide state of the current and the default implant, which
// its users call directly: system, width, length, angles, tooth number, burned volume region and the
// automatic-width flag. Widths and lengths in centimetres, angles in degrees.
//
// One value per process, unprotected: main thread only.
#include <QString>

#include "host/records/ROI.h"

namespace mx {

class MXCatalogueDyn;

namespace implant {

class CurrentImplant {
public:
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
