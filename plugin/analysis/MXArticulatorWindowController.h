#pragma once
// The articulator window: the floating panel of the 3D view's articulator. Three sliders with
// their text fields move the jaw (opening, protrusion, laterotrusion, in tenths of a millimetre,
// kSliderStepsPerUnit), six settings have a text field and a stepper (intercondylar distance,
// Bonwill side distance, condylar angle, Balkwill angle, side shift, sagittal angle = the
// articulator's angle Z) and a button picks the occlusal points.
//
// A slider, a stepper or a field ending its editing gives its value to the articulator through
// analysis::ArticulatorEditor, and the articulator refuses a value it has no geometry for; then
// the actors are drawn and the antagonist follows the articulator. The editor announces every
// change it makes, whoever asked for it (this window, the plan's restore, the occlusal points)
// (analysis::Announcements); the window observes its view's announcements and shows the values
// (configure() sets the controls, nothing else). A refused value changed nothing and is not
// announced: the window shows the kept value again itself (so the refused value goes away and the
// antagonist stays where it was).
//
// Layout "MXArticulatorWindowController" of the plug-in bundle when there is one, else the
// controls are made in code; either way they are found by their object names (openingSlider,
// protrusionSlider, laterotrusionSlider, the fields openingTextField, protrusionTextField,
// laterotrusionTextField, intercondylarDistanceTextField, bonwillSideDistanceTextField,
// condylarAngleTextField, balkwillAngleTextField, sideShiftTextField, sagittalAngleTextField, the
// steppers with the same names ending in "Stepper", addOcclusalPointsButton).
//
// The window refers to the view and the articulator without owning them. Once the 3D window
// closes (detach), it acts on neither.
//
// Main thread only.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <memory>

class SRView;

namespace mx {

class MXArticulator;

namespace analysis {
enum class ArticulatorValue;
}

class MXArticulatorWindowController : public QObject {
public:
    // Slider steps per millimetre of movement.
    static constexpr double kSliderStepsPerUnit = 10.0;

    // initWithArticulator: the window (hidden) for `view`'s articulator; it closes on
    // "PluginOffNotification".
    MXArticulatorWindowController(SRView* view, MXArticulator* articulator);
    ~MXArticulatorWindowController() override;
    MXArticulatorWindowController(const MXArticulatorWindowController&) = delete;
    MXArticulatorWindowController& operator=(const MXArticulatorWindowController&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const;
    // Shows the window (window level 25: above the 3D window): controls filled, actors drawn,
    // antagonist moved (awakeFromNib at each showing).
    void showWindow();
    void close();
    // The 3D window is gone: the window no longer refers to the view or the articulator.
    void detach();
    // The articulator the controls show (the view's, after it replaced it).
    void setArticulator(MXArticulator* articulator);
    MXArticulator* articulator() const { return articu_; }

    // The articulator's values into the controls.
    void configure();

    // ---- Actions ----
    void sliderOpeningAction();
    void sliderProtrusionAction();
    void sliderLaterotrusionAction();
    // A field ended its editing: its number to the articulator.
    void controlTextDidEndEditing(QLineEdit* field);
    void sagittalAngleStepperAction();
    void sideShiftStepperAction();
    void balwillAngleStepperAction();
    void condylarAngleStepperAction();
    void bonwillSideDistanceStepperAction();
    void intercondylarDistanceStepperAction();
    void addOcclusalPoints();
    // The window closes: the articulator ends in the view.
    void windowShouldClose();

    // The controls.
    QSlider* openingSlider() const { return openingSlider_; }
    QSlider* protrusionSlider() const { return protrusionSlider_; }
    QSlider* laterotrusionSlider() const { return laterotrusionSlider_; }
    QLineEdit* field(const char* name) const;
    QDoubleSpinBox* stepper(const char* name) const;

    // A field's text for a value ("12.5").
    static QString numberText(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    // Draws the actors; a taken value moves the antagonist, a refused one is shown away.
    void afterChange(bool accepted);
    void sliderAction(QSlider* slider, analysis::ArticulatorValue which);
    void stepperAction(QDoubleSpinBox* stepper, QLineEdit* field);

    QPointer<SRView> srView_;
    MXArticulator* articu_ = nullptr;
    std::unique_ptr<QWidget> window_;
    bool closing_ = false;
    QPointer<QSlider> openingSlider_;
    QPointer<QSlider> protrusionSlider_;
    QPointer<QSlider> laterotrusionSlider_;
};

}  // namespace mx
