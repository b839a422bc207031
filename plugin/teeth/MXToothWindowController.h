#pragma once
// The tooth window: the floating panel of the 3D view in which the user edits the 3D teeth. Its
// single-teeth side adds teeth of a chosen FDI number and shape at picked points and scales,
// reshapes, deletes, extracts and shows or hides them; its arch side builds the arch of teeth along
// the tooth-arch curve and edits it (points, count, shape, size, position, tilts, the 15 X offsets
// with their symmetry boxes, the curve's shape parameters, resets). Its gum-bar tab edits the gum
// bar along the arch (shown or not, its four overall dimensions, and the widths, depth and height
// at each tooth and each gap) and the connectors that join the guide's anchor pins to the gum bar
// (on or off, to be placed or attached, and per pin its discard flag and four offsets, kept in the
// pin's section record); see ToothWindowGumBar.cpp.
//
// The window holds no planning data and writes no record: it shows the view's tooth arch (MX3DTeeth)
// and the anchor pins' section records, forwards each edit of a control to the record edits of
// teeth::RecordEditor (which take the arch's undo snapshots that are the edits' own) and has the view
// rebuild the arch (the update path), or calls a tooth operation of the view. configure() reads the
// whole state back into the controls.
//
// Sliders act continuously: on the left-mouse-down, while dragging and on the left-mouse-up (each
// action sees that event as platform::Event::current()). A slider that edits the arch asks for an
// undo snapshot only on its left-mouse-down and hides the gum bar from the down to the up. Sliders
// carry their value as position x the layout's "mxStep" property; the scale sliders show the
// factor times 10.
//
// Layout "MXToothWindowController" of the plug-in bundle; controls are found by object name.
//
// Main thread only.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <QWidget>

#include <memory>

#include "host/widgets/FloatingWindow.h"

class QAbstractButton;
class QCheckBox;
class QSlider;
class SRView;

namespace platform {
class Event;
}

namespace mx {

class MX3DTeeth;
class TransverseViewData;

namespace teeth {
class RecordEditor;
}

class MXToothWindowController : public QObject, public FloatingWindow {
public:
    // initWithSRView: the window for `view` (not owned), hidden; "PluginOffNotification" closes it.
    explicit MXToothWindowController(SRView* view);
    ~MXToothWindowController() override;
    MXToothWindowController(const MXToothWindowController&) = delete;
    MXToothWindowController& operator=(const MXToothWindowController&) = delete;

    // The window, its level (25 and above floats over the 3D window) and a plain close (the
    // program's: the view is not told) are the floating window's.
    // The user's close: leaves the extraction preview, tells the view, hides the extractor teeth.
    // Answers true (the window closes).
    bool windowShouldClose();

    // ---- Called by the 3D view ----
    void configure();
    // The shape number of the next tooth to add: the pop-up's number and the shape radio's suffix.
    QString toothShapeNumber() const;
    void selectToothWithShapeNumber(const QString& shapeNumber);
    void stopAddingToothPoint();
    void stopAddingArchPoints();

    // ---- Keys (the window's controls did not take them) ----
    // "z"/"Z" with exactly 0x100108: undo; exactly 0x12010A: redo; "a"/"A": actor dragging.
    void keyDown(const platform::Event& event);
    void keyUp(const platform::Event& event);

    // ---- Single-teeth actions ----
    void setToothNumber();
    void locationRadioDidChange();
    void shapeRadioDidChange();
    void setScale(QObject* sender);
    void setScaleX(QObject* sender);
    void setScaleY(QObject* sender);
    void setScaleZ(QObject* sender);
    void resetSliderScale(QObject* sender);
    void resetSliderScaleX(QObject* sender);
    void resetSliderScaleY(QObject* sender);
    void resetSliderScaleZ(QObject* sender);
    void globalCheckBoxDidChange(QObject* sender);
    void addTooth();
    void deleteTooth();
    void deleteAllTeeth();
    void removeCustomPosition();
    void exportTooth();
    void showTeethCheckBoxesDidChange(QObject* sender);
    void extractCheckBoxDidChange();
    void extractButtonAction();
    void checkToothTypeRadioButton();

    // ---- Arch actions ----
    void archAddStopButtonAction();
    void archDelete();
    void archNumberOfTeethDidChange(QObject* sender);
    void archToothShapeDidChange(QObject* sender);
    void archSizeDidChange(QObject* sender);
    void archAutoScaleCheckBoxDidChange(QObject* sender);
    void translateX(QObject* sender);
    void translateY(QObject* sender);
    void translateZ(QObject* sender);
    void changeMidPosition(QObject* sender);
    void changeXTilt(QObject* sender);
    void changeYTilt(QObject* sender);
    void changeInterProximalOffset(QObject* sender);
    void archPointOffsetSliderDidChange(QObject* sender);
    void archPointOffsetCheckBoxDidChange(QObject* sender);
    void archMakeXOffsetsSymmetrical(QObject* sender);
    void archResetAllXOffsetSlider(QObject* sender);
    void archIncisorsVersionAngleSliderDidChange(QObject* sender);
    void archIncisorsLevelSlider(QObject* sender);
    void archPostTeethVersionAngleSliderDidChange(QObject* sender);
    void archSpeeOfssetSliderDidChange(QObject* sender);
    void archInterIncisalZLevelOffsetSliderDidChange(QObject* sender);
    void archZSmoothSliderDidChange(QObject* sender);
    void resetAllPositionSliders(QObject* sender);
    void resetAllShape2Sliders(QObject* sender);
    void archHelpButtonAction(QObject* sender);

    // ---- Gum bar and anchor-pin connector actions (ToothWindowGumBar.cpp) ----
    // None takes an undo snapshot but the gum bar's box, through the update path.
    void barCheckBoxDidChange(QObject* sender);
    // All four overall values from their sliders, whichever moved; the gum bar drawn again.
    void gumShapeMainSliderDidChange(QObject* sender);
    void gumShapeToothPopUpDidChange(QObject* sender);
    void gumShapeInterdentalPopUpDidChange(QObject* sender);
    // The selected tooth's (gap's) entry of the sender's gum list; nothing for another sender or an
    // entry the list does not have.
    void gumShapeSliderDidChange(QObject* sender);
    void gumShapeInterdentalSliderDidChange(QObject* sender);
    // Without an anchor pin in the plan: the alert "Anchor Pins not found" and the box off.
    void apcShowCheckBoxDidChange(QObject* sender);
    void apcTypeRadioDidChange(QObject* sender);
    void apcAnchorPinPopUpDidChange(QObject* sender);
    // The selected pin's record only; nothing without one.
    void apcDiscardChechBoxDidChange(QObject* sender);
    void apcSliderDidChange(QObject* sender);
    // The connector controls from the arch and the selected pin's record; the pin list rebuilt.
    void configureAnchorPinConnectors();

    // ---- State ----
    bool isMaxillary() const { return isMaxillary_; }
    bool addingToothPoint() const { return addingToothPoint_; }
    bool addingArchPoints() const { return addingArchPoints_; }
    double previousScale() const { return previousScale_; }
    QWidget* helpPopover() const { return helpPopover_.data(); }
    // The selected tooth and gap of the gum-bar pop-ups (indexes into the arch's gum lists).
    qint64 indexOfSeletectedBarShapeToothItem() const { return indexOfSeletectedBarShapeToothItem_; }
    qint64 indexOfSeletectedBarShapeInterdentalItem() const { return indexOfSeletectedBarShapeInterdentalItem_; }
    // The section keys of the anchor pins, ascending, and the selected pin's index among them (it
    // may point past the list when pins went away).
    const QStringList& sortedAnchorKeys() const { return sortedAnchorKeys_; }
    quint64 indexOfSelectedAnchorKey() const { return indexOfSelectedAnchorKey_; }

    // A control by its object name (null when the layout has none).
    template <class T>
    T* control(const char* name) const {
        return window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // A slider's value (position x its step) and its setter (no action is sent).
    static double sliderValue(const QSlider* slider);
    static void setSliderValue(QSlider* slider, double value);
    // The X-offset slider under an arch key ("0", "11".."17", "21".."27").
    QSlider* offsetSlider(const QString& key) const { return offsetSliderDictionary_.value(key); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using SenderAction = void (MXToothWindowController::*)(QObject*);
    void awakeFromNib();
    void connectControls();
    // A continuous slider (see above), a button acting on its click, a pop-up on the user's choice.
    void connectSlider(const char* name, SenderAction action);
    void connectButton(const char* name, SenderAction action);
    void connectPopUp(const char* name, SenderAction action);
    std::shared_ptr<MX3DTeeth> arch() const;
    // The record edits of the view's arch as it is now.
    teeth::RecordEditor editor() const;
    // One arch value (`field`) from its slider.
    void setArchValue(double MX3DTeeth::*field, QObject* sender);
    bool archHasCurve() const;
    QString shapeSuffix() const;
    void setSelectedToothShapeNumber();
    // The update path; `undoTaken`: the action took the arch's undo step itself (at its press).
    void updateTeethPathFromSender(QObject* sender, bool undoTaken = false);
    void hideGum();
    void updateScaleFromSender(QObject* sender);
    void updateArchScaleFromSender(QObject* sender);
    void updateScaleCheckBox(QObject* sender);
    void applyVisibility();
    double value(const char* slider) const;

    // The gum-bar tab (ToothWindowGumBar.cpp).
    void connectGumBarControls();
    // The last step of configure: the gum bar's controls, then the connector controls.
    void configureGumBar();
    void populateBarShapeToothPopUp();
    void populateBarShapeInterdentalPopUp();
    void configureBarShapeSliders();
    void populateAnchorPinPopUp();
    // The selected pin's key (empty when the index is past the list) and its record (null).
    QString selectedKey() const;
    std::shared_ptr<TransverseViewData> tvdForSelectedKey() const;
    // The arch's gum list a per-tooth (per-gap) slider edits; null for any other sender.
    QVariantList MX3DTeeth::*arrayForBarShapeSlider(const QObject* sender) const;
    QVariantList MX3DTeeth::*arrayForBarShapeInterdentalSlider(const QObject* sender) const;
    // Writes the selected entry of the sender's list and draws the gum bar again.
    void setGumEntry(QObject* sender, bool interdental);
    // The gum bar drawn again with the arch's values (only while it is shown).
    void renderGum();
    // The guide rebuilds the anchor-pin connectors.
    void renderAnchorConnections();

    QPointer<SRView> srView_;
    bool isMaxillary_ = true;
    double previousScale_ = 11.0;
    bool addingToothPoint_ = false;
    bool addingArchPoints_ = false;
    std::shared_ptr<MX3DTeeth> mxTeeth_;
    QVector<QCheckBox*> offsetCheckBoxArray_;
    QMap<QString, QSlider*> offsetSliderDictionary_;
    bool currentShowGum_ = false;
    QPointer<QWidget> helpPopover_;
    qint64 indexOfSeletectedBarShapeToothItem_ = 0;
    qint64 indexOfSeletectedBarShapeInterdentalItem_ = 0;
    QStringList sortedAnchorKeys_;
    quint64 indexOfSelectedAnchorKey_ = 0;
};

}  // namespace mx
