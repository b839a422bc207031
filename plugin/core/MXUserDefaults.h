#pragma once
// Typed preferences that store their default the first time they are read.
//
// A typed read returns the store's value (a stored value or a registered default) converted to the
// kind asked for, as the store converts. When the store has no object for the key, the default is
// written into the store and returned: from then on the key is stored, and a later change of the
// built-in default no longer reaches that user.
//
// Preferences that new records take (the implant diameter, the guide window's sleeve presets and
// fit, the sleeves' own defaults) are held to what their editors offer and the records accept
// (MXUserDefaultsLimits, the sleeve's limits): a stored value outside them, or one that is not a
// number, is never used. Its reader replaces it in the store by the built-in default, logs it and
// names it to the user: one alert, from the main queue, for the values replaced together. Replaced
// in the store, the value is named once, not at every read.
//
// All methods work on the standard preference store; there are no instances. Any thread.
#include <QString>

#include <optional>

#include "plugin/core/MXNumberField.h"

namespace mx {

// What the preferences that new records take may hold, limits included: what their editors offer
// (the preferences window's fields take these within their steppers' ranges) and what the records
// accept. The sleeve's limits (MXDrillSleeveLimits) and the section record's implant width hold
// them (checked where those are declared). The implant diameter has a second editor, the implant
// panel, which makes the width of a chosen implant the default: down to the narrowest implant of
// the catalogue (a bone screw of 0.9 mm), which half a millimetre leaves room for.
struct MXUserDefaultsLimits {
    static constexpr MXNumberRange favoriteImplantDiameter{0.5, 8.0};   // mm
    static constexpr MXNumberRange drillSleeveInnerDiameter{2.0, 8.0};  // mm: the narrow and wide presets
    static constexpr MXNumberRange drillSleeveDrillLength{5.0, 30.0};   // mm: the small, medium and long presets
    static constexpr MXNumberRange drillSleeveInnerFitFactor{0.8, 1.3};
};

class MXUserDefaults {
public:
    MXUserDefaults() = delete;

    // Typed reads. The integer read takes its default as a double and stores it truncated toward
    // zero (a default that no 64-bit integer can hold stores 0).
    static bool BOOLForKey(const QString& key, bool defaultValue);
    static double doubleForKey(const QString& key, double defautValue);
    static qint64 integerForKey(const QString& key, double defautValue);
    // The double read held to `range` (see above): the stored value when it lies within it, else
    // `defautValue`, which then replaces it; `caption` names the preference to the user ("Implant
    // diameter (mm)").
    static double doubleForKey(const QString& key, double defautValue, MXNumberRange range, const QString& caption);
    // The value stored under `key` held to `range`, without storing a default: none while the store
    // holds nothing for the key; else the stored number, or `replacement` in place of one outside
    // the range (stored in its place, as a float when the key held a float, and named).
    static std::optional<double> limitedValueForKey(const QString& key, MXNumberRange range, double replacement,
                                                    const QString& caption);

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
    // Diameter in mm of new implants without automatic width ("favoriteImplantDiameterKey", 4.0;
    // held to MXUserDefaultsLimits).
    static double favoriteImplantDiameter();

    // Guide sleeve sizes in mm, each with a reset that stores its default again (held to
    // MXUserDefaultsLimits).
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
    // default is the single-precision 1.05 widened to double (1.0499999523162842). Held to
    // MXUserDefaultsLimits.
    static double drillSleeveInnerFitFactor();

    // Catalogue id of the default implant system ("MPRImplantIdKey", 0; also registered at load,
    // so reading it never stores it).
    static qint64 implantId();
};

}  // namespace mx
