#pragma once
// implant::CurrentImplantRecord — the record of the current and the default implant: system, width,
// length, angles, tooth number, burned volume region and the automatic-width flag. Widths and
// lengths in centimetres, angles in degrees.
//
// Its one owner is the implant planning's records of the run (implant::RunRecords::currentImplant):
// the implant folder and the principal class read and write it there; the widget-free logic (the
// record editor) is given it as it is given the section records. The default implant's values come
// from the preferences: the run's record takes them at every start (MXPreferences::
// loadMPRUsersDefaults), and the preferences window and the record editor's defaults write both the
// preferences and the run's record. A field write is a write of the field; what is more lives here.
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

    // Default implant system. An id that `catalogue` lacks is replaced by the first system's (0, the
    // registered default), with a log line; setting the id also rebuilds the default label
    // ("<company> - <system>", defaultImplant).
    void setDefaultImplantId(qint64 id, const MXCatalogueDyn& catalogue);
};

}  // namespace implant
}  // namespace mx
