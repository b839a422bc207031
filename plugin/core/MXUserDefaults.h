#pragma once
// Typed preferences that store their default the first time they are read.
//
// A typed read returns the store's value (a stored value or a registered default) converted to the
// kind asked for, as the store converts. When the store has no object for the key, the default is
// written into the store and returned: from then on the key is stored, and a later change of the
// built-in default no longer reaches that user.
//
// All methods work on the standard preference store; there are no instances.
#include <QString>

namespace mx {

class MXUserDefaults {
public:
    MXUserDefaults() = delete;

    // Typed reads. The integer read takes its default as a double and stores it truncated toward
    // zero (a default that no 64-bit integer can hold stores 0).
    static bool BOOLForKey(const QString& key, bool defaultValue);
    static double doubleForKey(const QString& key, double defautValue);
    static qint64 integerForKey(const QString& key, double defautValue);

    // Typed writes. setBOOL also writes the store to disk at once.
    static void setBOOL(bool value, const QString& key);
    static void setDouble(double value, const QString& key);
    static void setInteger(qint64 value, const QString& key);

    // Open the 3D window at the start of a planning run ("openSRViewAtPluginStartKey", NO).
    static bool openSRViewAtPluginStart();
    // Ask before clipping the iso-surfaces ("askForClippingKey", YES).
    static bool askForClipping();
    // Ask before closing the 3D window ("askForClosingSRViewKey", YES).
    static bool askForClosingSRView();
    // Offset correction of picked 3D points ("MXFix3DpointOffset", NO).
    static bool fix3DPointOffset();
    // New implants take the width measured from the bone ("implantAutoDiameterKey", NO).
    static bool implantAutoDiameter();
    // Diameter in mm of new implants without automatic width ("favoriteImplantDiameterKey", 4.0).
    static double favoriteImplantDiameter();

    // Guide sleeve sizes in mm, each with a reset that stores its default again.
    static double drillSleeveNarrowInnerDiameter();  // "drillSleeveNarrowInnerDiameterKey", 5.0
    static void resetDrillSleeveNarrowInnerDiameter();
    static double drillSleeveWideInnerDiameter();  // "drillSleeveWideInnerDiameterKey", 5.4
    static void resetDrillSleeveWideInnerDiameter();
    static double drillSleeveSmallDrillLength();  // "drillSleeveSmallDrillLengthKey", 19.0
    static void resetDrillSleeveSmallDrillLength();
    static double drillSleeveMediumDrillLength();  // "drillSleeveMediumDrillLengthKey", 22.0
    static void resetDrillSleeveMediumDrillLength();
    static double drillSleeveLongDrillLength();  // "drillSleeveLongDrillLengthKey", 25.0
    static void resetDrillSleeveLongDrillLength();

    // Widening factor of the sleeves' inner diameter ("MPRDrillSleeveInnerFitFactorKey"); the
    // default is the single-precision 1.05 widened to double (1.0499999523162842).
    static double drillSleeveInnerFitFactor();

    // Catalogue id of the default implant system ("MPRImplantIdKey", 0; also registered at load,
    // so reading it never stores it).
    static qint64 implantId();
};

}  // namespace mx
