#pragma once
// The matching window: a small floating panel of the 3D view's matching mode. It counts the
// landmarks picked on the moved model (source) and on its target, starts a matching run (Match,
// enabled once each side has a landmark), removes the landmarks (Reset), puts the moved model back
// to its position before any slider move (Reset Position), and offers six sliders that place the
// moved model by hand (absolute shift along x, y, z in mm and turn about x, y, z in degrees) while
// no source landmark exists. A double-click on a slider sets it to 0.
//
// Closing the window (close box, Cancel, "PluginOffNotification") removes the landmarks, sets the
// sliders to 0 without moving the model, restores the opacities of the 3D view and leaves matching
// mode; a forced closing (the 3D view changes its mode itself) does all of it but the mode switch.
//
// The window keeps no state of the matching's: its refresh (configure) reads the landmark counts
// and the placement the sliders show from the matching (SRViewMXMatching, MXMatchingViewState) and
// sets its controls, nothing else. It runs on each of the matching's announcements
// (models::MatchingEditor, ModelsChange::Matching, one turn of the event loop after the change) and
// at the showing; the window's own actions never refresh it. The window's controls go to the
// matching's named edits (sliders: translateImportedActorWithX / rotateImportedActorWithX; Reset:
// removeAllICP3DPoints; closing: restartPlacement).
//
// Layout "MXSRICPWindowController" of the plug-in bundle when there is one, otherwise built here.
//
// Main thread only.
#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class SRView;

namespace mx {

class MXSRICPWindowController : public QObject {
public:
    // The sliders hold tenths of a millimetre or of a degree.
    static constexpr double kSliderScale = 10.0;
    static constexpr double kTranslateRange = 50.0;  // mm either way
    static constexpr double kRotateRange = 180.0;    // degrees either way

    // initWithSRView:
    explicit MXSRICPWindowController(SRView* view);
    ~MXSRICPWindowController() override;

    SRView* srView() const { return view_; }
    QWidget* window() const { return window_.get(); }
    bool isVisible() const;
    // Shows the window above the 3D window.
    void showWindow(int level);

    // Both landmark counts into their fields; Match only with a landmark on each side; the sliders
    // at the matching's placement, enabled only while no source landmark exists. Moves nothing.
    void configure();
    void forcedClose();
    void close();

    // ---- Actions ----
    void match2();
    void reset();
    void resetSliders();
    void cancel();
    // A slider moved: the three sliders of its kind become the moved model's absolute position
    // (or orientation).
    void translateX(QSlider* sender) { _translateImportedActor(sender); }
    void translateY(QSlider* sender) { _translateImportedActor(sender); }
    void translateZ(QSlider* sender) { _translateImportedActor(sender); }
    void rotateXSlider(QSlider* sender) { _rotateImportedActor(sender); }
    void rotateYSlider(QSlider* sender) { _rotateImportedActor(sender); }
    void rotateZSlider(QSlider* sender) { _rotateImportedActor(sender); }
    void windowWillClose();

    // ---- Outlets ----
    QSlider* translateXSlider() const { return translateXSlider_; }
    QSlider* translateYSlider() const { return translateYSlider_; }
    QSlider* translateZSlider() const { return translateZSlider_; }
    QSlider* rotateXSlider() const { return rotateXSlider_; }
    QSlider* rotateYSlider() const { return rotateYSlider_; }
    QSlider* rotateZSlider() const { return rotateZSlider_; }
    QPushButton* matchButton2() const { return matchButton2_; }
    QPushButton* resetButton() const { return resetButton_; }
    QPushButton* resetSlidersButton() const { return resetSlidersButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* isoSurfaceCounter() const { return isoSurfaceCounter_; }
    QLabel* importedObjectCounter() const { return importedObjectCounter_; }
    bool forcedCloseFlag() const { return forcedClose_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void connectControls();
    void _translateImportedActor(QSlider* sender);
    void _rotateImportedActor(QSlider* sender);
    // The event filter's double-click test: sets the slider to 0 on a double-click (true).
    bool isTranslateSlider(QObject* object) const;
    bool isRotateSlider(QObject* object) const;

    SRView* view_;
    std::unique_ptr<QWidget> window_;
    bool forcedClose_ = false;
    bool closing_ = false;
    QSlider* translateXSlider_ = nullptr;
    QSlider* translateYSlider_ = nullptr;
    QSlider* translateZSlider_ = nullptr;
    QSlider* rotateXSlider_ = nullptr;
    QSlider* rotateYSlider_ = nullptr;
    QSlider* rotateZSlider_ = nullptr;
    QPushButton* matchButton2_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    QPushButton* resetSlidersButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* isoSurfaceCounter_ = nullptr;
    QLabel* importedObjectCounter_ = nullptr;
};

}  // namespace mx
