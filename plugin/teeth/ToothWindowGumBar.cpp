// The tooth window's gum-bar tab: the gum bar along the tooth arch and the anchor-pin connectors
// that join the guide's anchor pins to it.
//
// The window shows the records and forwards the edits to teeth::RecordEditor. The arch-wide values
// live in the view's tooth arch (MX3DTeeth): showGum, the four overall
// dimensions, the per-tooth and per-gap gum lists (replaced entry by entry, never resized here: the
// arch keeps their lengths), hasAnchorPinConnectors and anchorPinConnectorsAttached. The per-pin
// values live in the section record of the pin's implant (apcDiscard and the four apc offsets).
// Every slider carries its value in millimetres, as the model keeps it.
//
// The gum sliders redraw only the gum bar (which rebuilds the connectors too), the connector
// controls only the connectors; neither rebuilds the arch of teeth, and only the gum bar's box takes
// an undo snapshot (through the update path).
#include "plugin/teeth/MXToothWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "plugin/core/MXAlert.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/logic/GumBarItems.h"
#include "plugin/teeth/logic/RecordEditor.h"

namespace mx {

using toothwindow::isChecked;
using toothwindow::setChecked;
using toothwindow::setEnabled;

namespace {

// The gum bar's overall sliders and the arch value each carries.
struct MainSlider {
    const char* name;
    double MX3DTeeth::*value;
};
constexpr MainSlider kMainSliders[] = {{"barShapeHeight", &MX3DTeeth::gumHeight},
                                       {"barShapeDepth", &MX3DTeeth::gumDepth},
                                       {"barShapeVWidth", &MX3DTeeth::gumVWidth},
                                       {"barShapeLWidth", &MX3DTeeth::gumLWidth}};

// The per-tooth and per-gap sliders and the gum list each edits.
struct ListSlider {
    const char* name;
    QVariantList MX3DTeeth::*list;
};
constexpr ListSlider kToothSliders[] = {{"barShapeToothVWidth", &MX3DTeeth::gumToothVWidths},
                                        {"barShapeToothLWidth", &MX3DTeeth::gumToothLWidths},
                                        {"barShapeToothDepth", &MX3DTeeth::gumToothDepths},
                                        {"barShapeToothHeight", &MX3DTeeth::gumToothHeights}};
constexpr ListSlider kInterdentalSliders[] = {{"barShapeInterdentalVWidth", &MX3DTeeth::gumInterdentalVWidths},
                                              {"barShapeInterdentalLWidth", &MX3DTeeth::gumInterdentalLWidths},
                                              {"barShapeInterdentalDepth", &MX3DTeeth::gumInterdentalDepths},
                                              {"barShapeInterdentalHeight", &MX3DTeeth::gumInterdentalHeights}};

// The connector offset sliders and the record value each carries.
using PinOffset = teeth::RecordEditor::PinOffset;
struct OffsetSlider {
    const char* name;
    double (TransverseViewData::*get)() const;
    PinOffset offset;
};
constexpr OffsetSlider kOffsetSliders[] = {
    {"apcAnchorVestibularOffsetSlider", &TransverseViewData::apcAnchorVestibularOffset, PinOffset::AnchorVestibular},
    {"apcGumMDOffsetSlider", &TransverseViewData::apcGumMDOffset, PinOffset::GumMesioDistal},
    {"apcGumVerticalOffsetSlider", &TransverseViewData::apcGumVerticalOffset, PinOffset::GumVertical},
    {"apcGumVestibularOffsetSlider", &TransverseViewData::apcGumVestibularOffset, PinOffset::GumVestibular}};

// The list a slider of `sliders` edits, null for any other sender.
template <size_t N>
QVariantList MX3DTeeth::*listOfSlider(const MXToothWindowController& window, const ListSlider (&sliders)[N], const QObject* sender) {
    if (!sender) return nullptr;
    for (const ListSlider& s : sliders)
        if (sender == window.control<QObject>(s.name)) return s.list;
    return nullptr;
}

// The lists of `sliders` hold entry i (a negative index is none).
template <size_t N>
bool listsHoldEntry(const MX3DTeeth& teeth, const ListSlider (&sliders)[N], qint64 i) {
    for (const ListSlider& s : sliders)
        if (i < 0 || i >= (teeth.*(s.list)).size()) return false;
    return true;
}

// Replaces a pop-up's items and selects item `index` (none for an index past the items).
void fillPopUp(QComboBox* popUp, const QStringList& titles, quint64 index) {
    if (!popUp) return;
    const QSignalBlocker block(popUp);
    popUp->clear();
    popUp->addItems(titles);
    popUp->setCurrentIndex(index < quint64(titles.size()) ? int(index) : -1);
}

TransverseViewDataDic* sectionRecords() {
    MXPluginHub* hub = MXPluginHub::plugin();
    return hub ? &hub->transverseViewDataDic() : nullptr;
}

}  // namespace

void MXToothWindowController::connectGumBarControls() {
    connectButton("barCheckBox", &MXToothWindowController::barCheckBoxDidChange);
    for (const MainSlider& s : kMainSliders) connectSlider(s.name, &MXToothWindowController::gumShapeMainSliderDidChange);
    connectPopUp("barShapeToothPopUP", &MXToothWindowController::gumShapeToothPopUpDidChange);
    connectPopUp("barShapeInterdentalPopUP", &MXToothWindowController::gumShapeInterdentalPopUpDidChange);
    for (const ListSlider& s : kToothSliders) connectSlider(s.name, &MXToothWindowController::gumShapeSliderDidChange);
    for (const ListSlider& s : kInterdentalSliders) connectSlider(s.name, &MXToothWindowController::gumShapeInterdentalSliderDidChange);

    connectButton("apcShowCheckBox", &MXToothWindowController::apcShowCheckBoxDidChange);
    connectButton("apcToBePlacedRadioButton", &MXToothWindowController::apcTypeRadioDidChange);
    connectButton("apcToBeAttachedRadioButton", &MXToothWindowController::apcTypeRadioDidChange);
    connectPopUp("apcAnchorPinPopUp", &MXToothWindowController::apcAnchorPinPopUpDidChange);
    connectButton("apcDiscardCheckBox", &MXToothWindowController::apcDiscardChechBoxDidChange);
    for (const OffsetSlider& s : kOffsetSliders) connectSlider(s.name, &MXToothWindowController::apcSliderDidChange);
}

// ---- configure ------------------------------------------------------------------------------------

void MXToothWindowController::configureGumBar() {
    if (!mxTeeth_) return;
    setChecked(control<QCheckBox>("barCheckBox"), mxTeeth_->showGum);
    for (const MainSlider& s : kMainSliders) setSliderValue(control<QSlider>(s.name), (*mxTeeth_).*(s.value));
    populateBarShapeToothPopUp();
    populateBarShapeInterdentalPopUp();
    configureBarShapeSliders();
    configureAnchorPinConnectors();
}

void MXToothWindowController::populateBarShapeToothPopUp() {
    const QStringList titles = teeth::GumBarItems::toothTitles(mxTeeth_->numberOfTeeth, mxTeeth_->isMaxillary);
    indexOfSeletectedBarShapeToothItem_ = teeth::GumBarItems::clampedIndex(indexOfSeletectedBarShapeToothItem_, int(titles.size()));
    fillPopUp(control<QComboBox>("barShapeToothPopUP"), titles, quint64(indexOfSeletectedBarShapeToothItem_));
}

void MXToothWindowController::populateBarShapeInterdentalPopUp() {
    const QStringList titles = teeth::GumBarItems::gapTitles(mxTeeth_->numberOfTeeth, mxTeeth_->isMaxillary);
    indexOfSeletectedBarShapeInterdentalItem_ = teeth::GumBarItems::clampedIndex(indexOfSeletectedBarShapeInterdentalItem_, int(titles.size()));
    fillPopUp(control<QComboBox>("barShapeInterdentalPopUP"), titles, quint64(indexOfSeletectedBarShapeInterdentalItem_));
}

void MXToothWindowController::configureBarShapeSliders() {
    const MX3DTeeth& t = *mxTeeth_;
    // Lists too short for the selection leave every slider as it is.
    if (!listsHoldEntry(t, kToothSliders, indexOfSeletectedBarShapeToothItem_)) return;
    for (const ListSlider& s : kToothSliders) setSliderValue(control<QSlider>(s.name), (t.*(s.list))[int(indexOfSeletectedBarShapeToothItem_)].toDouble());
    if (!listsHoldEntry(t, kInterdentalSliders, indexOfSeletectedBarShapeInterdentalItem_)) return;
    for (const ListSlider& s : kInterdentalSliders)
        setSliderValue(control<QSlider>(s.name), (t.*(s.list))[int(indexOfSeletectedBarShapeInterdentalItem_)].toDouble());
}

void MXToothWindowController::configureAnchorPinConnectors() {
    const std::shared_ptr<MX3DTeeth> teeth = arch();
    const bool connectors = teeth && teeth->hasAnchorPinConnectors;
    setChecked(control<QCheckBox>("apcShowCheckBox"), connectors);
    populateAnchorPinPopUp();
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    bool discarded = false;
    if (record) {
        setChecked(control<QCheckBox>("apcDiscardCheckBox"), record->apcDiscard());
        discarded = isChecked(control<QCheckBox>("apcDiscardCheckBox"));
    }
    for (const char* name : {"apcToBePlacedRadioButton", "apcToBeAttachedRadioButton", "apcAnchorPinPopUp", "apcDiscardCheckBox"})
        setEnabled(control<QWidget>(name), connectors);
    // A discarded pin's offsets stay editable, so that its connector can be prepared before it is
    // taken back.
    for (const OffsetSlider& s : kOffsetSliders) setEnabled(control<QWidget>(s.name), connectors || discarded);
    const auto* popUp = control<QComboBox>("apcAnchorPinPopUp");
    if (!record || !popUp || popUp->count() == 0) return;
    // The radios are one group: the one that is on shows the arch's type.
    const bool attached = teeth && teeth->anchorPinConnectorsAttached;
    setChecked(control<QRadioButton>(attached ? "apcToBeAttachedRadioButton" : "apcToBePlacedRadioButton"), true);
    for (const OffsetSlider& s : kOffsetSliders) setSliderValue(control<QSlider>(s.name), ((*record).*(s.get))());
}

void MXToothWindowController::populateAnchorPinPopUp() {
    auto* popUp = control<QComboBox>("apcAnchorPinPopUp");
    sortedAnchorKeys_.clear();
    QStringList titles;
    if (const TransverseViewDataDic* records = sectionRecords()) {
        sortedAnchorKeys_ = teeth::GumBarItems::anchorPinKeys(*records);
        for (int i = 0; i < sortedAnchorKeys_.size(); ++i) titles << teeth::GumBarItems::anchorPinTitle(i + 1, *records->value(sortedAnchorKeys_[i]));
    }
    // The stored index is kept even when it points past the list: the user picks another pin.
    fillPopUp(popUp, titles, indexOfSelectedAnchorKey_);
}

QString MXToothWindowController::selectedKey() const {
    return indexOfSelectedAnchorKey_ < quint64(sortedAnchorKeys_.size()) ? sortedAnchorKeys_[int(indexOfSelectedAnchorKey_)] : QString();
}

std::shared_ptr<TransverseViewData> MXToothWindowController::tvdForSelectedKey() const {
    const QString key = selectedKey();
    const TransverseViewDataDic* records = sectionRecords();
    if (key.isEmpty() || !records) return nullptr;
    return records->value(key);
}

QVariantList MX3DTeeth::*MXToothWindowController::arrayForBarShapeSlider(const QObject* sender) const {
    return listOfSlider(*this, kToothSliders, sender);
}

QVariantList MX3DTeeth::*MXToothWindowController::arrayForBarShapeInterdentalSlider(const QObject* sender) const {
    return listOfSlider(*this, kInterdentalSliders, sender);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void MXToothWindowController::renderGum() {
    const std::shared_ptr<MX3DTeeth> teeth = arch();
    // A hidden gum bar keeps its new values for when it is shown again; drawn now it would show
    // with its box off.
    if (!srView_ || !teeth || !teeth->showGum) return;
    teeth::Gum(srView_).renderGum();
}

void MXToothWindowController::renderAnchorConnections() {
    if (!srView_) return;
    if (MXGuideServices* guide = MXGuideServices::shared()) guide->renderAnchorConnections(srView_);
}

// ---- Gum bar actions ---------------------------------------------------------------------------------

void MXToothWindowController::barCheckBoxDidChange(QObject* sender) {
    editor().setShowGum(isChecked(qobject_cast<QAbstractButton*>(sender)));
    updateTeethPathFromSender(sender);
    configure();
}

void MXToothWindowController::gumShapeMainSliderDidChange(QObject* sender) {
    (void)sender;
    teeth::RecordEditor edit = editor();
    if (!edit.hasArch()) return;
    edit.setGumDimensions(value("barShapeHeight"), value("barShapeDepth"), value("barShapeVWidth"), value("barShapeLWidth"));
    renderGum();
    configure();
}

void MXToothWindowController::gumShapeToothPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender)) indexOfSeletectedBarShapeToothItem_ = popUp->currentIndex();
    configure();
}

void MXToothWindowController::gumShapeInterdentalPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender)) indexOfSeletectedBarShapeInterdentalItem_ = popUp->currentIndex();
    configure();
}

void MXToothWindowController::gumShapeSliderDidChange(QObject* sender) { setGumEntry(sender, false); }

void MXToothWindowController::gumShapeInterdentalSliderDidChange(QObject* sender) { setGumEntry(sender, true); }

void MXToothWindowController::setGumEntry(QObject* sender, bool interdental) {
    QVariantList MX3DTeeth::*list = interdental ? arrayForBarShapeInterdentalSlider(sender) : arrayForBarShapeSlider(sender);
    const qint64 index = interdental ? indexOfSeletectedBarShapeInterdentalItem_ : indexOfSeletectedBarShapeToothItem_;
    if (!editor().setGumEntry(list, index, sliderValue(qobject_cast<const QSlider*>(sender)))) return;
    renderGum();
    configure();
}

// ---- Anchor-pin connector actions --------------------------------------------------------------------

void MXToothWindowController::apcShowCheckBoxDidChange(QObject* sender) {
    auto* box = qobject_cast<QAbstractButton*>(sender);
    // The pins as the plan holds them now (an implant may have changed since the last refresh).
    populateAnchorPinPopUp();
    if (sortedAnchorKeys_.isEmpty()) {
        MXAlert::alertConnectorsNeedAnchorPin();
        setChecked(box, false);
        return;
    }
    editor().setAnchorPinConnectors(isChecked(box));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void MXToothWindowController::apcTypeRadioDidChange(QObject* sender) {
    (void)sender;
    editor().setAnchorPinConnectorsAttached(isChecked(control<QRadioButton>("apcToBeAttachedRadioButton")));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void MXToothWindowController::apcAnchorPinPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender); popUp && popUp->currentIndex() >= 0) indexOfSelectedAnchorKey_ = quint64(popUp->currentIndex());
    configureAnchorPinConnectors();
}

void MXToothWindowController::apcDiscardChechBoxDidChange(QObject* sender) {
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    if (!record) return;
    teeth::RecordEditor::setPinDiscarded(*record, isChecked(qobject_cast<QAbstractButton*>(sender)));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void MXToothWindowController::apcSliderDidChange(QObject* sender) {
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    if (!record) return;
    for (const OffsetSlider& s : kOffsetSliders)
        if (sender && sender == control<QObject>(s.name)) teeth::RecordEditor::setPinOffset(*record, s.offset, sliderValue(qobject_cast<const QSlider*>(sender)));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

}  // namespace mx
