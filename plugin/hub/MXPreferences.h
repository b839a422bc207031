#pragma once
// The plug-in's registered preference defaults and the implant options applied at each start.
//
// Registered defaults live only in the process: a read returns them while the user has no stored
// value, and registering writes nothing to the store. They are registered again at every load.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace mx {

// Preference keys registered at load.
inline constexpr char MXImplantIdKey[] = "MPRImplantIdKey";                        // integer, 0
inline constexpr char MXOsiriXToolBarKey[] = "MPROsiriXToolBarKey";                // data
inline constexpr char MXClippingRangeThicknessModeKey[] = "MPRClippingRangeThicknessMode";  // keyed archive of int 1
inline constexpr char MXNewFeatureImplantToolbarItemKey[] = "MPRNewFeatureImplantToolbarItem";  // string, "0"
inline constexpr char MXFirstPluginSessionKey[] = "MPRFirstPluginSession";        // bool, YES
inline constexpr char MXImplantInfoPanelAutoDisplayOn[] = "MPRImplantInfoPanelAutoDisplayOn";  // bool, YES
// Implant options kept by MXUserDefaults (stored on first read, not registered).
inline constexpr char MXImplantAutoDiameterKey[] = "implantAutoDiameterKey";
inline constexpr char MXFavoriteImplantDiameterKey[] = "favoriteImplantDiameterKey";

class MXPreferences {
public:
    MXPreferences() = delete;

    // The host's default items of the CPR window's toolbar, in order (17 identifiers).
    static QStringList defaultToolbarPluginItemIdentifiers();
    // The table of registered defaults: the keys above with their default values; the toolbar key
    // holds a keyed archive of defaultToolbarPluginItemIdentifiers().
    static QVariantMap registeredDefaults();

    // Registers registeredDefaults() in the standard store; called once at load.
    static void setMPRUsersDefaults();

    // Pushes the implant options into the current-implant state (MXImplant); called at each start:
    // default implant id from "MPRImplantIdKey"; default width 0 (automatic) when
    // implantAutoDiameter is on, else favoriteImplantDiameter in cm; automatic flag; no volume
    // region; current implant = the default implant's label; current drill width = the default
    // width; current number "--".
    static void loadMPRUsersDefaults();
};

}  // namespace mx
