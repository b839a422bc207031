#pragma once
// The tooth window: the floating panel of the 3D view in which the user edits the 3D teeth. The
// window sets itself up (layout, keys, close) and its panels show and edit, one a file pair:
//   the single teeth (teeth::SingleTeethPanel): teeth of a chosen FDI number and shape added at
//     picked points, scaled, reshaped, deleted and shown or hidden;
//   the extraction (teeth::ExtractionPanel): a single tooth marked for extraction, its preview and
//     the extraction itself;
//   the arch (teeth::ArchPanel): the arch of teeth along the tooth-arch curve (points, count,
//     shape, size, position, tilts, the 15 X offsets with their symmetry boxes, the curve's shape
//     parameters, resets);
//   the gum bar and its connectors (teeth::GumBarPanel): the gum bar along the arch and the
//     connectors that join the guide's anchor pins to it.
//
// The window holds no planning data and writes no record: it shows the view's tooth arch (MX3DTeeth)
// and the anchor pins' section records, forwards each edit of a control to the record edits of
// teeth::RecordEditor (which take the arch's undo snapshots that are the edits' own), or calls a
// tooth operation of the view. An edit of the arch of teeth (editArch) lays the view's arch out
// anew in the edit itself (teeth::Arch::editor), which then announces it; the single teeth's and
// the gum bar's edits still have the view rebuild the arch through the window's update path.
// configure() reads the whole state back into the controls, panel by panel. The window observes its
// view's teeth (teeth::Announcements, batched and delivered from the main queue) and refreshes
// itself on each delivery: a selected tooth's number and shape shown, the end of the add-a-tooth
// mode or of the teeth-path point entry, then a change read back by configure (an arch laid out
// anew only while the window shows); no role of the view calls the window.
//
// Sliders act continuously: on the left-mouse-down, while dragging and on the left-mouse-up (each
// action sees that event as platform::Event::current()). The single teeth's sliders that edit the
// arch (the scale sliders) ask for an undo snapshot only on their left-mouse-down; the arch's
// sliders pass the press to teeth::Arch::editor, whose layout takes the drag's one snapshot on it;
// the gum bar's sliders take none. A slider that edits the arch hides the gum bar from the down to
// the up. Sliders carry their value as position x the layout's "mxStep" property; the scale
// sliders show the factor times 10.
//
// Layout "MXToothWindowController" of the plug-in bundle; controls are found by object name.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "host/widgets/FloatingWindow.h"

class QSlider;
class SRView;

namespace platform {
class Event;
}

namespace mx {

class MX3DTeeth;

namespace teeth {
class ArchPanel;
class ExtractionPanel;
class GumBarPanel;
class RecordEditor;
class SingleTeethPanel;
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

    // ---- The refresh, on the view's announcements and after the window's own edits ----
    void configure();
    // The shape number the controls show for the next tooth: the pop-up's number and the shape
    // radio's suffix. The window hands it to the view (teeth::Placement) whenever it changes.
    QString toothShapeNumber() const;
    // Shows a tooth's FDI number (the list of its jaw) and shape.
    void selectToothWithShapeNumber(const QString& shapeNumber);

    // ---- Keys (the window's controls did not take them) ----
    // "z"/"Z" with exactly 0x100108: undo; exactly 0x12010A: redo; "a"/"A": actor dragging.
    void keyDown(const platform::Event& event);
    void keyUp(const platform::Event& event);

    // ---- Actions that the view's tests and tools reach through the window ----
    // The selected tooth back to its place in the arch.
    void removeCustomPosition();
    // The selected tooth's (gap's) entry of the sender's gum list; nothing for another sender or an
    // entry the list does not have.
    void gumShapeSliderDidChange(QObject* sender);
    void gumShapeInterdentalSliderDidChange(QObject* sender);
    // The selected pin's connector offset of the sender; nothing without a pin or for another sender.
    void apcSliderDidChange(QObject* sender);

    // ---- State ----
    bool isMaxillary() const;
    bool addingToothPoint() const;
    bool addingArchPoints() const;
    double previousScale() const;
    QWidget* helpPopover() const;
    // The selected tooth and gap of the gum-bar pop-ups (indexes into the arch's gum lists).
    qint64 indexOfSeletectedBarShapeToothItem() const;
    qint64 indexOfSeletectedBarShapeInterdentalItem() const;
    // The section keys of the anchor pins, ascending, and the selected pin's index among them (it
    // may point past the list when pins went away).
    const QStringList& sortedAnchorKeys() const;
    quint64 indexOfSelectedAnchorKey() const;

    // A control by its object name (null when the layout has none).
    template <class T>
    T* control(const char* name) const {
        return window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // A slider's value (position x its step) and its setter (no action is sent).
    static double sliderValue(const QSlider* slider);
    static void setSliderValue(QSlider* slider, double value);
    // The X-offset slider under an arch key ("0", "11".."17", "21".."27").
    QSlider* offsetSlider(const QString& key) const;

    // ---- For the panels ----
    SRView* view() const;
    // The view's arch as it is now (the view may have replaced it since the last configure: undo,
    // a restored plan), and the arch the last configure showed.
    std::shared_ptr<MX3DTeeth> arch() const;
    const std::shared_ptr<MX3DTeeth>& shownArch() const { return mxTeeth_; }
    bool archHasCurve() const;
    // The record edits of the view's arch as it is now, with the arch's undo snapshot.
    teeth::RecordEditor editor() const;
    // Forwards an edit of the arch of teeth to the editor of the view's arch (teeth::Arch::editor),
    // told whether the current event is a slider's press; the gum bar hides from a slider's press
    // to its release. The view lays the arch out anew on the edit's announcement (the snapshot of a
    // drag taken then, at the press) and the window refreshes itself on it.
    void editArch(const std::function<void(teeth::RecordEditor&)>& edit);
    // The update path: the view lays the arch out anew (taking the arch's undo snapshot at a
    // slider's press unless the action took it itself, `undoTaken`); the gum bar hides from a
    // slider's press to its release.
    void updateTeethPathFromSender(QObject* sender, bool undoTaken = false);
    // Whether the gum bar showed before the slider's drag that hid it (kept from the press to the
    // release; teeth::RecordEditor::hideGumDuringDrag).
    bool& gumShownBeforeDrag() { return currentShowGum_; }
    // A continuous slider (see above), a button acting on its click, a pop-up on the user's choice.
    using Action = std::function<void(QObject* sender)>;
    void connectSlider(const char* name, Action action);
    void connectButton(const char* name, Action action);
    void connectPopUp(const char* name, Action action);
    teeth::SingleTeethPanel& singleTeeth() const { return *singleTeeth_; }
    teeth::ArchPanel& archPanel() const { return *arch_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `widget` and the widgets inside it send their key events through eventFilter first.
    void watchKeysOf(QObject* widget);
    void hideGum();
    // A delivery of the view's teeth's announcements (teeth::Announcements: the kinds or-ed, the
    // last selected tooth's shape number): the refresh they ask for.
    void teethDidChange(quint32 kinds, const QString& shapeNumber);

    QPointer<SRView> srView_;
    std::shared_ptr<MX3DTeeth> mxTeeth_;
    bool currentShowGum_ = false;
    std::unique_ptr<teeth::SingleTeethPanel> singleTeeth_;
    std::unique_ptr<teeth::ExtractionPanel> extraction_;
    std::unique_ptr<teeth::ArchPanel> arch_;
    std::unique_ptr<teeth::GumBarPanel> gumBar_;
};

}  // namespace mx
