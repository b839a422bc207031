#pragma once
// The current-implant state of the process: the default implant system and width that new
// implants take, and the implant being edited. One value per process, zero or empty until the
// preferences are loaded at the start of a planning run; never archived. Used on the main thread.
#include <QString>

#include <memory>

class ROI;

namespace mx {

// Tooth number of an implant that has none.
inline constexpr char MXImplantNumberNull[] = "--";

class MXImplant {
public:
    MXImplant() = delete;

    // Default implant system. Setting the id also rebuilds the default label from the catalogue;
    // an id that the catalogue lacks keeps its value and gets the catalogue's generic label.
    static void setDefaultImplantId(qint64 implantId);
    static qint64 defaultImplantId();
    // Label of the default system ("<company> - <system>").
    static QString defaultImplant();

    // Width in cm that new implants take; 0 means the width follows the measured bone.
    static void setDefaultImplantWidth(float width);
    static float defaultImplantWidth();
    static void setAutoWidth(bool autoWidth);
    static bool autoWidth();

    // The implant being edited: its label, drill width (cm, 0 for none) and tooth number.
    static void setCurrentImplant(const QString& implant);
    static QString currentImplant();
    static void setCurrentImplantDrillWidth(float width);
    static float currentImplantDrillWidth();
    static void setCurrentImplantNumber(const QString& number);
    static QString currentImplantNumber();
    // Its length and width (diameter) in cm and its mesio-distal angle in degrees.
    static void setCurrentImplantLength(float length);
    static float currentImplantLength();
    static void setCurrentImplantWidth(float width);
    static float currentImplantWidth();
    static void setCurrentMDAngle(float angle);
    static float currentMDAngle();

    // The drill or hole volume region burned into the CT for the current implant; null when none.
    // The state holds a reference and drops the previous one.
    static void setCurrentROIVolume(std::shared_ptr<ROI> region);
    static std::shared_ptr<ROI> currentROIVolume();
};

}  // namespace mx
