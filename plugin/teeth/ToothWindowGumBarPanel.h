#pragma once
// teeth::GumBarPanel: the gum-bar tab of the tooth window (MXToothWindowController): the gum bar
// along the tooth arch (shown or not, its four overall dimensions, and the widths, depth and height
// at each tooth and each gap) and the connectors that join the guide's anchor pins to it (on or
// off, to be placed or attached, and per pin its discard flag and four offsets, kept in the pin's
// section record).
//
// The panel shows the records and forwards the edits to teeth::RecordEditor. None takes an undo
// snapshot but the gum bar's box, through the window's update path.
//
// Made by the window with its controls; main thread only.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace mx {

class MXToothWindowController;
class TransverseViewData;

namespace teeth {

class GumBarPanel {
public:
    explicit GumBarPanel(MXToothWindowController& window);
    GumBarPanel(const GumBarPanel&) = delete;
    GumBarPanel& operator=(const GumBarPanel&) = delete;

    // The last step of the window's refresh: the gum bar's controls, then the connector controls.
    void configure();

    // ---- Actions the window forwards ----
    // The selected tooth's (gap's: `gap`) entry of the sender's gum list; nothing for another
    // sender or an entry the list does not have.
    void gumShapeSliderDidChange(QObject* sender, bool gap);
    // The selected pin's record only; nothing without one.
    void apcSliderDidChange(QObject* sender);

    // The selected tooth and gap of the gum-bar pop-ups (indexes into the arch's gum lists).
    qint64 indexOfSeletectedBarShapeToothItem() const { return indexOfSeletectedBarShapeToothItem_; }
    qint64 indexOfSeletectedBarShapeInterdentalItem() const { return indexOfSeletectedBarShapeInterdentalItem_; }
    // The section keys of the anchor pins, ascending, and the selected pin's index among them (it
    // may point past the list when pins went away).
    const QStringList& sortedAnchorKeys() const { return sortedAnchorKeys_; }
    quint64 indexOfSelectedAnchorKey() const { return indexOfSelectedAnchorKey_; }

private:
    void barCheckBoxDidChange(QObject* sender);
    // All four overall values from their sliders, whichever moved; the gum bar drawn again.
    void gumShapeMainSliderDidChange();
    void gumShapeToothPopUpDidChange(QObject* sender);
    void gumShapeInterdentalPopUpDidChange(QObject* sender);
    // Without an anchor pin in the plan: the alert "Anchor Pins not found" and the box off.
    void apcShowCheckBoxDidChange(QObject* sender);
    void apcTypeRadioDidChange();
    void apcAnchorPinPopUpDidChange(QObject* sender);
    void apcDiscardChechBoxDidChange(QObject* sender);
    // The connector controls from the arch and the selected pin's record; the pin list rebuilt.
    void configureAnchorPinConnectors();
    void populateBarShapeToothPopUp();
    void populateBarShapeInterdentalPopUp();
    void configureBarShapeSliders();
    void populateAnchorPinPopUp();
    // The selected pin's key (empty when the index is past the list) and its record (null).
    QString selectedKey() const;
    std::shared_ptr<TransverseViewData> tvdForSelectedKey() const;
    // The gum bar drawn again with the arch's values (only while it is shown).
    void renderGum();
    // The guide rebuilds the anchor-pin connectors.
    void renderAnchorConnections();

    MXToothWindowController& window_;
    qint64 indexOfSeletectedBarShapeToothItem_ = 0;
    qint64 indexOfSeletectedBarShapeInterdentalItem_ = 0;
    QStringList sortedAnchorKeys_;
    quint64 indexOfSelectedAnchorKey_ = 0;
};

}  // namespace teeth
}  // namespace mx
