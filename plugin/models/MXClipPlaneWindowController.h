#pragma once
// The clipping window: the floating panel shown while the user places the clipping plane of the 3D
// view. A slider moves the plane up and down (mm), two sliders tilt it about x and y (degrees), a
// pop-up chooses the iso-surface of the preview, a button turns the kept side over, a check box caps
// the cut, and Reset, Reset Sliders, Cancel and Clip. Every change runs a preview clip; Clip runs
// the final clip and closes the window; any other closing (Cancel, the close box,
// "PluginOffNotification") cancels the clipping.
//
// The sliders move the plane by differences: a change applies (value - previous value) to the plane
// and stores the value as the previous one, so the plane keeps the pose it had when the sliders
// were zeroed (a restored pose, a drag in the 3D view). Their values count tenths of a millimetre
// and of a degree (kSliderStepsPerUnit).
//
// Beside each slider a text shows its value: the plane's offset in millimetres and its tilts in
// degrees, counted from where the sliders were last zeroed ("2.5 mm", "-7.5°"); the texts follow
// every change of a slider and every zeroing.
//
// The change that ends a slider drag (the left mouse-up) lets the preview build its cap; every
// other change does not. A double-click on a slider sets that slider back to 0 before its change is
// applied, so the plane goes back by that slider's whole amount.
//
// The window keeps no copy of the clipping state: configure rewrites the controls from the view, when
// the window shows and on each announcement of the clipping by its view (models::Announcements).
// Layout "MXClipPlaneWindowController" of the plug-in bundle when there is one, else the controls
// are made in code; either way they are found by their object names (isoSurfacePopUp, capCheckBox,
// translateZSlider, rotateXSlider, rotateYSlider, the value texts translateZValue, rotateXValue,
// rotateYValue, inverseButton, resetButton, resetSlidersButton, cancelButton, clipButton).
//
// Main thread only.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <memory>

class SRView;

namespace mx {

class MXClipPlaneWindowController : public QObject {
public:
    // Slider steps per millimetre (translation) and per degree (rotations).
    static constexpr double kSliderStepsPerUnit = 10.0;

    // initWithSRView: the window for `view` (not owned), hidden, not clipping, observing
    // "PluginOffNotification" (which closes it).
    explicit MXClipPlaneWindowController(SRView* view);
    ~MXClipPlaneWindowController() override;
    MXClipPlaneWindowController(const MXClipPlaneWindowController&) = delete;
    MXClipPlaneWindowController& operator=(const MXClipPlaneWindowController&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const;
    // Shows the window above the 3D window (its window level 25), its controls set first.
    void showWindow();
    // Closes the window (windowWillClose runs when it was shown).
    void close();

    // Enables pop-up item 0 when the first iso-surface exists and item 1 when the second does,
    // selects the surface the preview clips (the chosen one, or the only one there is) and sets the
    // check box from the cap flag.
    void configure();

    // ---- Actions ----
    void translateZ();
    void rotateX();
    void rotateY();
    void selectIsoSurface();
    void inverseClipping();
    void cap();
    // Sliders to 0, then the plane back to position 0 and untilted (a preview).
    void resetClippingPlane();
    // Sliders to 0; the plane stays.
    void resetSliders();
    void clip();
    void cancel();
    // The window closes: unless Clip closes it, the clipping is cancelled; sliders to 0.
    void windowWillClose();

    bool isClipping() const { return isClipping_; }
    double previousZ() const { return previousZ_; }
    double previousAngleX() const { return previousAngleX_; }
    double previousAngleY() const { return previousAngleY_; }

    // The controls (plain getters and setters).
    QSlider* translateZSlider() const { return translateZSlider_; }
    void setTranslateZSlider(QSlider* slider) { translateZSlider_ = slider; }
    QSlider* rotateXSlider() const { return rotateXSlider_; }
    void setRotateXSlider(QSlider* slider) { rotateXSlider_ = slider; }
    QSlider* rotateYSlider() const { return rotateYSlider_; }
    void setRotateYSlider(QSlider* slider) { rotateYSlider_ = slider; }
    QComboBox* isoSurfacePopUp() const { return isoSurfacePopUp_; }
    void setIsoSurfacePopUp(QComboBox* popUp) { isoSurfacePopUp_ = popUp; }
    QCheckBox* capCheckBox() const { return capCheckBox_; }
    void setCapCheckBox(QCheckBox* checkBox) { capCheckBox_ = checkBox; }

    // The value of a slider in millimetres or degrees.
    static double unitsOfSlider(const QSlider* slider);
    // The texts beside the sliders: "2.5 mm", "-7.5°" (one decimal).
    static QString millimetreText(double value);
    static QString degreeText(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();
    void _translateClippingPlane(QSlider* sender);
    void _rotateClippingPlane(QSlider* sender);
    // Reads the current event: a left mouse-up lets the preview cap, anything else not; a left
    // double-click sets `sender` to 0 and answers true.
    bool _doubleClickForEvent(QSlider* sender);
    void _resetSliders();
    // The slider values into the texts beside them.
    void _showSliderValues();
    // The action of a slider.
    void sliderAction(QSlider* slider);

    QPointer<SRView> srView_;
    std::unique_ptr<QWidget> window_;
    bool isClipping_ = false;
    bool closing_ = false;
    double previousZ_ = 0.0;
    double previousAngleX_ = 0.0;
    double previousAngleY_ = 0.0;
    QPointer<QComboBox> isoSurfacePopUp_;
    QPointer<QCheckBox> capCheckBox_;
    QPointer<QSlider> translateZSlider_;
    QPointer<QSlider> rotateXSlider_;
    QPointer<QSlider> rotateYSlider_;
    QPointer<QLabel> translateZValue_;
    QPointer<QLabel> rotateXValue_;
    QPointer<QLabel> rotateYValue_;
};

}  // namespace mx
