/*
 * Ties the tooth window's extraction box, preview switch and button to the view's extraction
 * state. The panel stores nothing but the window reference: controls are looked up by name at each
 * use, and the helpers are built around the window's current view. A handler passes the user's
 * change to the view, then has the whole window refreshed, so the controls end up showing what the
 * view holds and not what was clicked.
 */
#include "plugin/teeth/ToothWindowExtractionPanel.h"

#include <QCheckBox>
#include <QProgressBar>

#include "host/surface/SRView.h"
#include "plugin/teeth/MXToothWindowController.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/ToothWindowControls.h"
#include "plugin/view3d/MXSROpacity.h"

namespace mx::teeth {

namespace {

using toothwindow::isChecked;
using toothwindow::setAnimated;
using toothwindow::setChecked;
using toothwindow::setEnabled;
using view3d::OpacityPreset;

}  // namespace

ExtractionPanel::ExtractionPanel(MXToothWindowController& window) : window_(window) {
    MXToothWindowController* w = &window_;
    window_.connectButton("extractPreviewSwitch", [this](QObject*) { previewSwitchDidChange(); });
    // QAbstractButton::clicked is not emitted when code calls setChecked, so a refresh that writes
    // the box does not re-enter the handler as toggled would. The window is the context object, so
    // the connection ends with it, while the captured panel must live as long as clicks can
    // arrive.
    if (QAbstractButton* b = w->control<QAbstractButton>("extractCheckBox")) QObject::connect(b, &QAbstractButton::clicked, w, [this] { extractCheckBoxDidChange(); });
    if (QAbstractButton* b = w->control<QAbstractButton>("extractButton")) QObject::connect(b, &QAbstractButton::clicked, w, [this] { extractButtonAction(); });
}

void ExtractionPanel::configure(vtkActor* selected, bool hasCurve, bool extractorOn) {
    SRView* view = window_.view();
    // Marking is for single teeth; the extraction needs the selected tooth's preview.
    const bool marked = selected && Placement(view).isToothActorToExtract(selected);
    if (auto* box = window_.control<QCheckBox>("extractCheckBox")) {
        // Only the enabling depends on the curve and the extractor. A marked tooth with the
        // extractor on shows a ticked box that cannot be changed.
        box->setEnabled(selected && !hasCurve && !extractorOn);
        setChecked(box, marked);
    }
    if (auto* preview = window_.control<QCheckBox>("extractPreviewSwitch")) {
        preview->setEnabled(marked);
        // The preview shows a marked tooth only (teeth::Extraction::previewFollowsSelection).
        if (!marked) setChecked(preview, false);
    }
    setEnabled(window_.control<QWidget>("extractButton"), Extraction(view).allowedExtractForCurrentTooth());
}

bool ExtractionPanel::configurePreviewProgress(bool extractorOn) {
    // The buffer is asked about only while the extractor is on; with it off the result is false
    // and the indicator stops.
    const bool computing = extractorOn && !Extraction(window_.view()).isExtractBufferReady();
    setAnimated(window_.control<QProgressBar>("extractPreviewIndicator"), computing);
    return computing;
}

void ExtractionPanel::leavePreview() {
    // The switch must be read before it is cleared below, or the opacities would never be
    // restored. With the switch off, no preset is applied.
    if (isChecked(window_.control<QCheckBox>("extractPreviewSwitch")) && window_.view()) view3d::Opacity::applyPreset(window_.view(), OpacityPreset::ExtractionPreviewOff);
    setChecked(window_.control<QCheckBox>("extractPreviewSwitch"), false);
}

void ExtractionPanel::previewSwitchDidChange() {
    auto* preview = window_.control<QCheckBox>("extractPreviewSwitch");
    if (SRView* view = window_.view(); preview && view) {
        view3d::Opacity::applyPreset(view, preview->isChecked() ? OpacityPreset::ExtractionPreviewOn : OpacityPreset::ExtractionPreviewOff);
        // The preview mode hides every preview: the selected tooth's shows.
        if (preview->isChecked()) Extraction(view).selectExtractActorForSelectedTooth();
        // The kinds of teeth shown as chosen, over the preview's opacities.
        applyToothVisibility(view);
    }
    window_.configure();
}

void ExtractionPanel::extractCheckBoxDidChange() {
    SRView* view = window_.view();
    if (!view) return;
    // With no tooth selected no mark is written, and the refresh below clears the box the user
    // just ticked.
    if (vtkActor* selected = Selection(view).getSelectedToothActor()) Placement(view).setToothActorToExtract(selected, isChecked(window_.control<QCheckBox>("extractCheckBox")));
    // An unmarked tooth leaves the preview: the models would stay hidden otherwise.
    Extraction(view).previewFollowsSelection();
    window_.configure();
}

void ExtractionPanel::extractButtonAction() {
    // Disabled before the extraction starts, so a second click cannot ask for it again.
    setEnabled(window_.control<QWidget>("extractButton"), false);
    SRView* view = window_.view();
    if (!view) return;
    Extraction(view).extractCurrentTooth();
    // A refused or failed extraction leaves the tooth: the button comes back.
    window_.configure();
}

}  // namespace mx::teeth
