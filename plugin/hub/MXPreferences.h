#pragma once
// The plug-in's preferences: the registered preference defaults, the implant options applied at
// each start, and the preferences window.
//
// Registered defaults live only in the process: a read returns them while the user has no stored
// value, and registering writes nothing to the store. They are registered again at every load.
//
// The preferences window (an MXPreferences object) edits the options that change how a planning
// run behaves: whether the 3D window opens at start and three confirmation questions, the default
// implant system and diameter, the sleeves' two inner diameters and three drill lengths, and the
// sleeves' inner fit, which it can also apply at once to every sleeve of the current plan. Every
// change is stored at once (there is no OK or Cancel); a stepper or slider change is stored exactly
// as if its number had been typed. A value outside the range of the field's stepper (or of the fit
// slider) or a text that is no number is refused with one alert: nothing is stored and the field
// shows the stored value again. Applying the fit takes the fit field's value on the same terms.
//
// The window's layout is "MXPreferences" of the plug-in bundle (the current language's, else
// English); its third tab is removed at load. The window knows the 3D view open when it is made and
// follows the 3D views through "SRViewDidOpenNotification" / "SRViewDidCloseNotification" (the fit
// can be applied only while a 3D view with a surgical guide is known), refreshes on
// "ImplantChanged" and on the guide's announcements of any 3D view
// (MXDrillGuideRecordDidChangeNotification, platform::Announcements: delivered from the main queue
// once the guide's change is whole), and closes on "PluginOffNotification" (the controller stays).
//
// Main thread only.
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

#include "platform/NotificationCenter.h"

class QLineEdit;
class QObject;
class SRView;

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

class MXCatalogueDyn;
namespace implant {
struct CurrentImplantRecord;
}

class MXPreferences {
public:
    // The preferences window, its layout loaded and refreshed, not shown yet.
    MXPreferences();
    ~MXPreferences();
    MXPreferences(const MXPreferences&) = delete;
    MXPreferences& operator=(const MXPreferences&) = delete;

    // The host's default items of the CPR window's toolbar, in order (17 identifiers).
    static QStringList defaultToolbarPluginItemIdentifiers();
    // The table of registered defaults: the keys above with their default values; the toolbar key
    // holds a keyed archive of defaultToolbarPluginItemIdentifiers().
    static QVariantMap registeredDefaults();

    // Registers registeredDefaults() in the standard store; called once at load.
    static void setMPRUsersDefaults();

    // Pushes the implant options into `current`, the run's current-implant record
    // (implant::RunRecords::currentImplant); called at each start: default implant id from
    // "MPRImplantIdKey"; default width 0 (automatic) when implantAutoDiameter is on, else
    // favoriteImplantDiameter in cm; automatic flag; no volume region; current implant = the default
    // implant's label; current drill width = the default width; current number "--". The
    // preferences keep the defaults between runs; the run's record holds them during a run.
    static void loadMPRUsersDefaults(implant::CurrentImplantRecord& current);

    // ---- The window ----------------------------------------------------------------------------
    // Never null.
    QWidget* window() const { return window_.get(); }
    // A control of the layout by object name (null when there is none of that type).
    template <class T>
    T* control(const QString& name) const;
    // Shows the window in front (above the host's windows).
    void showWindow();
    void close();
    // The 3D view the window knows (from its open notification until its close notification).
    SRView* srView() const;

    // Refreshes every control from the stored preferences and the 3D view's guide state.
    void configure();

    // Check boxes: each stores its key (autoDiameterDidCheck also sets the default width of new
    // implants in the running principal class's current-implant record: 0, automatic, when on,
    // else the diameter field's value in cm, and posts "ImplantChanged").
    void autoSRViewDidCheck();
    void askClippingDidCheck();
    void askClosingSRViewDidCheck();
    void pointOffsetCheckBoxDidChange();
    void autoDiameterDidCheck();
    // The system pop-up: stores the chosen catalogue id under "MPRImplantIdKey" and makes it the
    // default system of the running principal class's current-implant record.
    void implantSystemDidChange();
    // Copies the stepper's or slider's value into the text field, then stores it as typed.
    void updateTextField(QLineEdit* field, QObject* sender);
    // Reset buttons: store the registered sizes again.
    void resetNDDrillSleeve();
    void resetWDDrillSleeve();
    void resetSDrill();
    void resetMDrill();
    void resetLDrill();
    // The end of editing of a text field (also reached from the steppers and the slider): stores
    // the field's value under its key when it is a number in range; refreshes either way.
    void controlTextDidEndEditing(QObject* field);
    // Gives every sleeve of the plan the fit of the fit field and asks the 3D view for a new guide
    // preview; nothing without a known 3D view. A fit outside the field's range, or a text that is
    // no number, is refused as a typed one is (one alert), and nothing is applied.
    void applyFit();

private:
    void SRViewDidOpenNotificationObserver(const platform::Notification& notification);
    void SRViewDidCloseNotificationObserver(const platform::Notification& notification);
    void awakeFromNib();
    void connectControls();
    const MXCatalogueDyn& catalogue() const;

    std::unique_ptr<QWidget> window_;
    QPointer<SRView> srView_;
    // The catalogue when no planning run offers one.
    mutable std::unique_ptr<MXCatalogueDyn> ownCatalogue_;
    bool configuring_ = false;
};

template <class T>
T* MXPreferences::control(const QString& name) const {
    return window_ ? window_->findChild<T*>(name) : nullptr;
}

}  // namespace mx
