#pragma once
// teeth::SingleTeethPanel: the single-teeth side of the tooth window (MXToothWindowController). The
// FDI number of the next tooth (the jaw's pop-up and radios) and its shape (one radio per kind of
// shape, teeth::kShapeKinds), adding a tooth at a picked point, the scale of the selected tooth or
// of all teeth (a master slider and one per axis, each with its "all teeth" box and its reset),
// deleting one or all teeth, a dragged arch tooth put back in its place, the temporary crown, and
// which kinds of teeth show.
//
// The scale sliders show the factor times 10; the master slider moves the three axis sliders by
// its own change, each kept within 6..16. With the "all teeth" box on an arch laid out along a
// curve the scale goes to the arch (teeth::Scale::scaleArch: its automatic scale off, the arch
// laid out anew), else to the teeth (teeth::Scale::scaleAllTeeth, scaleTooth): the panel forwards
// the sliders' values and the step of the drag, and shows what the edits did once announced.
//
// Made by the window with its controls; main thread only.
#include <QObject>
#include <QString>

class SRView;
class vtkActor;

namespace mx {

class MXToothWindowController;

namespace teeth {

class SingleTeethPanel {
public:
    // Connects the panel's controls of `window`'s layout and sets their first state.
    explicit SingleTeethPanel(MXToothWindowController& window);
    SingleTeethPanel(const SingleTeethPanel&) = delete;
    SingleTeethPanel& operator=(const SingleTeethPanel&) = delete;

    // The tooth pop-up on its third tooth (once the first refresh has filled it), handed to the
    // view as the shape of the next tooth.
    void chooseStartTooth();

    // ---- The window's refresh, in its order ----
    // What the selection allows: the jaw's tooth list, the scale controls, the add, delete and
    // export buttons, the add mode's display. `selected`: the selected tooth (null: none);
    // `hasCurve`: the arch is laid out along a curve; `extractorOn`: the extractor radio is on.
    void configure(vtkActor* selected, bool hasCurve, bool extractorOn);
    // The scale sliders: the selected tooth's own factors, else the scale of new teeth.
    void configureScale(vtkActor* selected);
    // The shape controls: an arch tooth keeps its number and shape; without a selection the arch
    // has no single number.
    void configureShapeControls(vtkActor* selected, bool hasCurve);
    // The show boxes: the kinds of teeth the view shows (MXTeethViewState::shownTeeth).
    void configureShowBoxes();
    // While an extractor's preview is computed its scale and shape stay as they are.
    void holdScaleAndShape();

    // ---- Called through the window ----
    QString toothShapeNumber() const;
    void selectToothWithShapeNumber(const QString& shapeNumber);
    void stopAddingToothPoint();
    // The arch takes the jaw the window shows (no undo step of its own): as the window opens, the
    // jaw is chosen or follows a selected tooth of the other jaw, and the arch points' entry starts.
    void forwardJaw();
    void removeCustomPosition();
    // The master slider's action (the arch's size slider moves it too).
    void setScale(QObject* sender);

    bool isMaxillary() const { return isMaxillary_; }
    bool addingToothPoint() const { return addingToothPoint_; }
    double previousScale() const { return previousScale_; }

private:
    void setToothNumber();
    void locationRadioDidChange();
    void shapeRadioDidChange();
    void setAxisScale(QObject* sender, const char* allTeethBox);
    void resetSliderScale(QObject* sender, const char* slider);
    void globalCheckBoxDidChange(QObject* sender);
    void addTooth();
    void deleteTooth();
    void deleteAllTeeth();
    void exportTooth();
    void checkToothTypeRadioButton();
    // The show boxes' choice forwarded to the view (teeth::showToothKinds).
    void showKinds();
    QString shapeSuffix() const;
    void setSelectedToothShapeNumber();
    // Hands the shape the controls show (toothShapeNumber) to the view as the next tooth's shape
    // (teeth::Placement); called wherever that choice changes.
    void forwardNextToothShape();
    void updateScaleFromSender(QObject* sender);
    void updateArchScaleFromSender(QObject* sender);
    void updateScaleCheckBox(QObject* sender);
    double value(const char* slider) const;
    SRView* view() const;

    MXToothWindowController& window_;
    bool isMaxillary_ = true;
    double previousScale_ = 11.0;
    bool addingToothPoint_ = false;
};

}  // namespace teeth
}  // namespace mx
