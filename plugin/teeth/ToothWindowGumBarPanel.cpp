// The arch-wide values live in the view's tooth arch (MX3DTeeth): showGum, the four overall
// dimensions, the per-tooth and per-gap gum lists (replaced entry by entry, never resized here: the
// arch keeps their lengths), hasAnchorPinConnectors and anchorPinConnectorsAttached. The per-pin
// values live in the section record of the pin's implant (apcDiscard and the four apc offsets).
// Every slider carries its value in millimetres, as the model keeps it.
//
// The gum sliders redraw only the gum bar (which rebuilds the connectors too), the connector
// controls only the connectors; neither rebuilds the arch of teeth.
#include "plugin/teeth/ToothWindowGumBarPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "plugin/core/MXAlert.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXRun.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/TeethGum.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/teeth/logic/GumBarItems.h"
#include "plugin/teeth/logic/RecordEditor.h"

namespace mx::teeth {

namespace {

using toothwindow::isChecked;
using toothwindow::setChecked;
using toothwindow::setEnabled;
using toothwindow::setSliderValue;
using toothwindow::sliderValue;

// The gum bar's overall sliders and the arch value each shows.
struct MainSlider {
    const char* name;
    double MX3DTeeth::*value;
};
constexpr MainSlider kMainSliders[] = {{"barShapeHeight", &MX3DTeeth::gumHeight},
                                       {"barShapeDepth", &MX3DTeeth::gumDepth},
                                       {"barShapeVWidth", &MX3DTeeth::gumVWidth},
                                       {"barShapeLWidth", &MX3DTeeth::gumLWidth}};

// The per-tooth and per-gap sliders and the dimension each edits.
using GumDimension = RecordEditor::GumDimension;
struct ListSlider {
    const char* name;
    GumDimension dimension;
};
constexpr ListSlider kToothSliders[] = {{"barShapeToothVWidth", GumDimension::VestibularWidth},
                                        {"barShapeToothLWidth", GumDimension::LingualWidth},
                                        {"barShapeToothDepth", GumDimension::Depth},
                                        {"barShapeToothHeight", GumDimension::Height}};
constexpr ListSlider kInterdentalSliders[] = {{"barShapeInterdentalVWidth", GumDimension::VestibularWidth},
                                              {"barShapeInterdentalLWidth", GumDimension::LingualWidth},
                                              {"barShapeInterdentalDepth", GumDimension::Depth},
                                              {"barShapeInterdentalHeight", GumDimension::Height}};

// The connector offset sliders and the record value each carries.
using PinOffset = RecordEditor::PinOffset;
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

// The lists of one side hold entry i (a negative index is none).
bool listsHoldEntry(const MX3DTeeth& teeth, bool gap, qint64 i) {
    for (const ListSlider& s : gap ? kInterdentalSliders : kToothSliders)
        if (i < 0 || i >= RecordEditor::gumEntries(teeth, gap, s.dimension).size()) return false;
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

const TransverseViewDataDic* sectionRecords() {
    return MXRun::sectionRecords();
}

}  // namespace

GumBarPanel::GumBarPanel(MXToothWindowController& window) : window_(window) {
    window_.connectButton("barCheckBox", [this](QObject* sender) { barCheckBoxDidChange(sender); });
    for (const MainSlider& s : kMainSliders) window_.connectSlider(s.name, [this](QObject*) { gumShapeMainSliderDidChange(); });
    window_.connectPopUp("barShapeToothPopUP", [this](QObject* sender) { gumShapeToothPopUpDidChange(sender); });
    window_.connectPopUp("barShapeInterdentalPopUP", [this](QObject* sender) { gumShapeInterdentalPopUpDidChange(sender); });
    for (const ListSlider& s : kToothSliders) window_.connectSlider(s.name, [this](QObject* sender) { gumShapeSliderDidChange(sender, false); });
    for (const ListSlider& s : kInterdentalSliders) window_.connectSlider(s.name, [this](QObject* sender) { gumShapeSliderDidChange(sender, true); });

    window_.connectButton("apcShowCheckBox", [this](QObject* sender) { apcShowCheckBoxDidChange(sender); });
    window_.connectButton("apcToBePlacedRadioButton", [this](QObject*) { apcTypeRadioDidChange(); });
    window_.connectButton("apcToBeAttachedRadioButton", [this](QObject*) { apcTypeRadioDidChange(); });
    window_.connectPopUp("apcAnchorPinPopUp", [this](QObject* sender) { apcAnchorPinPopUpDidChange(sender); });
    window_.connectButton("apcDiscardCheckBox", [this](QObject* sender) { apcDiscardChechBoxDidChange(sender); });
    for (const OffsetSlider& s : kOffsetSliders) window_.connectSlider(s.name, [this](QObject* sender) { apcSliderDidChange(sender); });
}

// ---- configure ------------------------------------------------------------------------------------

void GumBarPanel::configure() {
    const std::shared_ptr<MX3DTeeth>& shown = window_.shownArch();
    if (!shown) return;
    setChecked(window_.control<QCheckBox>("barCheckBox"), shown->showGum);
    for (const MainSlider& s : kMainSliders) setSliderValue(window_.control<QSlider>(s.name), (*shown).*(s.value));
    populateBarShapeToothPopUp();
    populateBarShapeInterdentalPopUp();
    configureBarShapeSliders();
    configureAnchorPinConnectors();
}

void GumBarPanel::populateBarShapeToothPopUp() {
    const MX3DTeeth& shown = *window_.shownArch();
    const QStringList titles = GumBarItems::toothTitles(shown.numberOfTeeth, shown.isMaxillary);
    indexOfSeletectedBarShapeToothItem_ = GumBarItems::clampedIndex(indexOfSeletectedBarShapeToothItem_, int(titles.size()));
    fillPopUp(window_.control<QComboBox>("barShapeToothPopUP"), titles, quint64(indexOfSeletectedBarShapeToothItem_));
}

void GumBarPanel::populateBarShapeInterdentalPopUp() {
    const MX3DTeeth& shown = *window_.shownArch();
    const QStringList titles = GumBarItems::gapTitles(shown.numberOfTeeth, shown.isMaxillary);
    indexOfSeletectedBarShapeInterdentalItem_ = GumBarItems::clampedIndex(indexOfSeletectedBarShapeInterdentalItem_, int(titles.size()));
    fillPopUp(window_.control<QComboBox>("barShapeInterdentalPopUP"), titles, quint64(indexOfSeletectedBarShapeInterdentalItem_));
}

void GumBarPanel::configureBarShapeSliders() {
    const MX3DTeeth& t = *window_.shownArch();
    // Lists too short for the selection leave every slider as it is.
    const struct {
        bool gap;
        qint64 index;
    } sides[] = {{false, indexOfSeletectedBarShapeToothItem_}, {true, indexOfSeletectedBarShapeInterdentalItem_}};
    for (const auto& side : sides) {
        if (!listsHoldEntry(t, side.gap, side.index)) return;
        for (const ListSlider& s : side.gap ? kInterdentalSliders : kToothSliders)
            setSliderValue(window_.control<QSlider>(s.name), RecordEditor::gumEntries(t, side.gap, s.dimension)[int(side.index)].toDouble());
    }
}

void GumBarPanel::configureAnchorPinConnectors() {
    const std::shared_ptr<MX3DTeeth> teeth = window_.arch();
    const bool connectors = teeth && teeth->hasAnchorPinConnectors;
    setChecked(window_.control<QCheckBox>("apcShowCheckBox"), connectors);
    populateAnchorPinPopUp();
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    bool discarded = false;
    if (record) {
        setChecked(window_.control<QCheckBox>("apcDiscardCheckBox"), record->apcDiscard());
        discarded = isChecked(window_.control<QCheckBox>("apcDiscardCheckBox"));
    }
    for (const char* name : {"apcToBePlacedRadioButton", "apcToBeAttachedRadioButton", "apcAnchorPinPopUp", "apcDiscardCheckBox"})
        setEnabled(window_.control<QWidget>(name), connectors);
    // A discarded pin's offsets stay editable, so that its connector can be prepared before it is
    // taken back.
    for (const OffsetSlider& s : kOffsetSliders) setEnabled(window_.control<QWidget>(s.name), connectors || discarded);
    const auto* popUp = window_.control<QComboBox>("apcAnchorPinPopUp");
    if (!record || !popUp || popUp->count() == 0) return;
    // The radios are one group: the one that is on shows the arch's type.
    const bool attached = teeth && teeth->anchorPinConnectorsAttached;
    setChecked(window_.control<QRadioButton>(attached ? "apcToBeAttachedRadioButton" : "apcToBePlacedRadioButton"), true);
    for (const OffsetSlider& s : kOffsetSliders) setSliderValue(window_.control<QSlider>(s.name), ((*record).*(s.get))());
}

void GumBarPanel::populateAnchorPinPopUp() {
    auto* popUp = window_.control<QComboBox>("apcAnchorPinPopUp");
    sortedAnchorKeys_.clear();
    QStringList titles;
    if (const TransverseViewDataDic* records = sectionRecords()) {
        sortedAnchorKeys_ = GumBarItems::anchorPinKeys(*records);
        for (int i = 0; i < sortedAnchorKeys_.size(); ++i) titles << GumBarItems::anchorPinTitle(i + 1, *records->value(sortedAnchorKeys_[i]));
    }
    // The stored index is kept even when it points past the list: the user picks another pin.
    fillPopUp(popUp, titles, indexOfSelectedAnchorKey_);
}

QString GumBarPanel::selectedKey() const {
    return indexOfSelectedAnchorKey_ < quint64(sortedAnchorKeys_.size()) ? sortedAnchorKeys_[int(indexOfSelectedAnchorKey_)] : QString();
}

std::shared_ptr<TransverseViewData> GumBarPanel::tvdForSelectedKey() const {
    const QString key = selectedKey();
    const TransverseViewDataDic* records = sectionRecords();
    if (key.isEmpty() || !records) return nullptr;
    return records->value(key);
}

// ---- Drawing ---------------------------------------------------------------------------------------

void GumBarPanel::renderGum() {
    const std::shared_ptr<MX3DTeeth> teeth = window_.arch();
    // A hidden gum bar keeps its new values for when it is shown again; drawn now it would show
    // with its box off.
    if (!window_.view() || !teeth || !teeth->showGum) return;
    Gum(window_.view()).renderGum();
}

void GumBarPanel::renderAnchorConnections() {
    if (!window_.view()) return;
    if (MXGuideServices* guide = MXGuideServices::shared()) guide->renderAnchorConnections(window_.view());
}

// ---- Gum bar actions ---------------------------------------------------------------------------------

void GumBarPanel::barCheckBoxDidChange(QObject* sender) {
    window_.editor().setShowGum(isChecked(qobject_cast<QAbstractButton*>(sender)));
    window_.updateTeethPathFromSender(sender);
    window_.configure();
}

void GumBarPanel::gumShapeMainSliderDidChange() {
    RecordEditor edit = window_.editor();
    if (!edit.hasArch()) return;
    const auto value = [this](const char* name) { return sliderValue(window_.control<QSlider>(name)); };
    edit.setGumDimensions(value("barShapeHeight"), value("barShapeDepth"), value("barShapeVWidth"), value("barShapeLWidth"));
    renderGum();
    window_.configure();
}

void GumBarPanel::gumShapeToothPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender)) indexOfSeletectedBarShapeToothItem_ = popUp->currentIndex();
    window_.configure();
}

void GumBarPanel::gumShapeInterdentalPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender)) indexOfSeletectedBarShapeInterdentalItem_ = popUp->currentIndex();
    window_.configure();
}

void GumBarPanel::gumShapeSliderDidChange(QObject* sender, bool gap) {
    // The sender's dimension among the side's sliders; nothing for any other sender.
    const ListSlider* slider = nullptr;
    for (const ListSlider& s : gap ? kInterdentalSliders : kToothSliders)
        if (sender && sender == window_.control<QObject>(s.name)) slider = &s;
    if (!slider) return;
    const qint64 index = gap ? indexOfSeletectedBarShapeInterdentalItem_ : indexOfSeletectedBarShapeToothItem_;
    if (!window_.editor().setGumEntry(gap, slider->dimension, index, sliderValue(qobject_cast<const QSlider*>(sender)))) return;
    renderGum();
    window_.configure();
}

// ---- Anchor-pin connector actions --------------------------------------------------------------------

void GumBarPanel::apcShowCheckBoxDidChange(QObject* sender) {
    auto* box = qobject_cast<QAbstractButton*>(sender);
    // The pins as the plan holds them now (an implant may have changed since the last refresh).
    populateAnchorPinPopUp();
    if (sortedAnchorKeys_.isEmpty()) {
        MXAlert::alertConnectorsNeedAnchorPin();
        setChecked(box, false);
        return;
    }
    window_.editor().setAnchorPinConnectors(isChecked(box));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void GumBarPanel::apcTypeRadioDidChange() {
    window_.editor().setAnchorPinConnectorsAttached(isChecked(window_.control<QRadioButton>("apcToBeAttachedRadioButton")));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void GumBarPanel::apcAnchorPinPopUpDidChange(QObject* sender) {
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender); popUp && popUp->currentIndex() >= 0) indexOfSelectedAnchorKey_ = quint64(popUp->currentIndex());
    configureAnchorPinConnectors();
}

void GumBarPanel::apcDiscardChechBoxDidChange(QObject* sender) {
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    if (!record) return;
    RecordEditor::setPinDiscarded(*record, isChecked(qobject_cast<QAbstractButton*>(sender)));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

void GumBarPanel::apcSliderDidChange(QObject* sender) {
    const std::shared_ptr<TransverseViewData> record = tvdForSelectedKey();
    if (!record) return;
    for (const OffsetSlider& s : kOffsetSliders)
        if (sender && sender == window_.control<QObject>(s.name)) RecordEditor::setPinOffset(*record, s.offset, sliderValue(qobject_cast<const QSlider*>(sender)));
    renderAnchorConnections();
    configureAnchorPinConnectors();
}

}  // namespace mx::teeth
