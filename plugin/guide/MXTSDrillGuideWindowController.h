#pragma once
// The guide settings window: the floating window of the guide design modes of the 3D view (1
// tooth-supported, 2 bone-supported). It mirrors the view's guide, the drill sleeve of each planned
// implant and the view's undercut settings into its controls and forwards every edit to the guide's
// named edits (guide::editsOf: guide::SettingsEdits, which ask the built-guide question, take the
// undo snapshots and decide what follows in the view, a preview or the arch refreshed) and its
// commands to the guide's roles (the undercut-free model and its preview quality to
// guide::UndercutsView, which also shows the insertion grid as the undercut removal stands).
//
// Panels: guide type and buttons (Build / Cancel, Export, Delete, Refresh arch), the guide's
// parameters and its nodes, and on a tab widget the sleeves (guide::SleevePanel), the resolution
// with its build estimates, the undercuts and the antagonist.
//
// The controls come from the plug-in bundle's layout "MXTSDrillGuideWindowController"
// (resources/layouts/en) and are found by their object names (see the getters).
//
// Every typed field, the sleeve tab's too, is a row of guide::SettingsEdits' table (its control,
// caption, stepper and the stepper's range): the window shows the guide by the table's rows and
// forwards each edit there by one route (forwardEdit); the palatal switch, the undercut switch, the
// insertion sliders, the resolution slider, the node and sleeve choices, the automatic resolution
// and the antagonist switches go to their named edits too; its commands go to the guide's roles (the type radios to
// guide::Modes, Build to guide::Build, the deletions to guide::Deletions). The guide's changes reach
// the window as announcements for its view (guide::GuideChanges), which it observes: it refreshes
// itself only then, and on its own only to show the guide again after an edit it refused. The
// refresh (configure) reads the records and sets the controls: it writes no record, takes no undo
// step, announces nothing and leaves the view's actors as they are.
// A typed value is checked first (fieldEdited): text that is no finite number, or a number
// outside the field's range (the bounds the window shows beside the field, else the guide's or the
// control's), is refused with an alert and applies nothing; an accepted one goes to the edit as
// the number taken. The window's steppers and the resolution slider's release take the same check
// (a stepper reaches the range of its field: MXDrillGuideRanges; the resolution stepper keeps the
// layout's); the sleeve panel's presets and the insertion sliders put values of their own range,
// which the model clamps. Ctrl+Z undoes and Ctrl+Shift+Z redoes, whichever Ctrl or Shift key.
//
// Main thread only.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/guide/logic/SettingsEdits.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class SRView;

namespace mx {

class MXDrillGuide;

namespace guide {
class SleevePanel;
struct GuideTypeRow;
}

class MXTSDrillGuideWindowController : public QObject {
public:
    // Slider steps: the resolution slider runs 0..kResolutionSliderSteps for the position 0..1; the
    // insertion sliders count tenths of a degree.
    static constexpr int kResolutionSliderSteps = 1000;
    static constexpr double kInsertionSliderStepsPerDegree = 10.0;

    // initWithSRView: the window for `view` (not owned), hidden, configured once; it observes
    // "PluginOffNotification" (closes) and the changes announced for the guide of `view`
    // (MXDrillGuideRecordDidChangeNotification, guide::GuideChanges: configure); another view's
    // announcements leave it as it is.
    explicit MXTSDrillGuideWindowController(SRView* view);
    ~MXTSDrillGuideWindowController() override;
    MXTSDrillGuideWindowController(const MXTSDrillGuideWindowController&) = delete;
    MXTSDrillGuideWindowController& operator=(const MXTSDrillGuideWindowController&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const;
    void showWindow();
    // A close by the user (reported to the view as not forced).
    void close();
    // A close by the program: the view keeps its mode.
    void forcedClose();
    // The guide type the radio buttons show (1 or 2; 0 when neither is on).
    long guideType() const;

    // Rewrites every control from the guide, the sleeves and the view.
    void configure();
    // The user ended the editing of `field` (Return, or the field left), one of the window's own
    // typed fields: the typed value is checked against the field's range, then goes to its edit
    // (forwardEdit); a refused one changes nothing and the field shows the model's value again.
    void fieldEdited(QLineEdit* field);
    // Undo / redo keys; true when the key was one of them.
    bool keyDown(const QKeyEvent& event);
    // Tabs can change only while the window is enabled (no build starting or running).
    bool tabShouldSelect() const { return enabled_; }

    // ---- Actions ----
    void radioDrillGuideTypeDidChange();
    // The Build button: the final build, or the running build's cancel (guide::Build::buildOrCancel).
    // The window disables itself at once (tabs locked, Build off) until the announcement that
    // follows shows the build's state.
    void buildOrCancel();
    void exportDrillGuide();
    void deleteDrillGuideActors();
    void refreshArch();
    void pointPopUpAction();
    void delete3DPointAction();
    void palatalRadioDidChange();
    // A stepper's value into its field, then that field's end of editing as if typed (fieldEdited).
    void stepperAction(QDoubleSpinBox* stepper);
    void resolutionSliderDidChange(guide::SliderEvent event);
    void autoResolutionCheck();
    void checkUndercutsDidChange();
    void showUndercuts();
    void exportUndercuts();
    void undercutsPreviewModeDidChange();
    void insertionSliderAction(guide::SliderEvent event);
    void coronalInsertionSliderAction(guide::SliderEvent event);
    void substractAntagonistCheckBoxDidChange();
    void smoothAntagonistCheckBoxDidChange();
    void displayDistanceScalar();
    // The window closes: the view is told whether the program asked for it.
    void windowWillClose();

    bool enabled() const { return enabled_; }
    bool noImplant() const { return noImplant_; }
    guide::SleevePanel* sleevePanel() const { return sleevePanel_.get(); }

    // A control by its object name (null when the layout has none).
    template <class T>
    T* control(const char* name) const {
        return window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QTabWidget* tabView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    // The type row of the radio button on; null when none is.
    const guide::GuideTypeRow* checkedType() const;
    // The enable pass over `view`'s subviews.
    void enableSubviews(QWidget* view, bool enable);
    void enableLevelsIndicator(bool enable);
    // The value every field shows after a refresh, and whether the fields an edit of `field` (the
    // field `which`) applies now show another value than they did after the last refresh or edit
    // (their values are then taken as shown; `shown` is the edited field's, as a float).
    void recordFieldValues();
    bool fieldValueDidChange(const QLineEdit* field, guide::SettingsField which, double shown);
    // The one route from a typed field to its edit, for the window's fields (fieldEdited, the
    // steppers and the resolution slider through it) and the sleeve tab's (sleeveFieldEdited):
    // `value` for the field `which` shown in `field` goes to its edit (guide::SettingsEdits), with
    // the undo snapshot asked for when the value shown changed; the edit asks the built-guide
    // question first and has the view preview or refresh the arch after it.
    void forwardEdit(QLineEdit* field, guide::SettingsField which, double value);
    // A value the sleeve tab checked (or a preset's or stepper's own) for its field `field`.
    void sleeveFieldEdited(QLineEdit* field, double value);
    // What the ranges and values of the typed fields depend on now.
    guide::SettingsEdits::FieldState fieldState(const MXDrillGuide& guide) const;
    // The record edits on `guide` for the window's view (guide::editsOf).
    guide::SettingsEdits settingsEdits(MXDrillGuide& guide);
    void insertionSlider(QSlider* slider, bool sagittal, guide::SliderEvent event);
    // The value in the field of `field`'s row of guide::SettingsEdits' table and in its stepper;
    // both enabled or not.
    void showField(guide::SettingsField field, double value);
    void enableField(guide::SettingsField field, bool on);
    void configureResolution();
    void configureNodes();
    void configureUndercuts();
    void configurePalatal();
    void configureAntagonist();

    QPointer<SRView> srView_;
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<guide::SleevePanel> sleevePanel_;
    bool enabled_ = true;
    bool noImplant_ = false;
    bool forcedClose_ = false;
    bool isEnablingSubviews_ = false;
    int enablingDepth_ = 0;
    bool configuring_ = false;
    bool closing_ = false;
    int currentTab_ = 0;
    QHash<const QLineEdit*, double> shownValues_;
};

}  // namespace mx
