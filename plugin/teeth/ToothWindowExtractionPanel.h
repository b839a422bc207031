#pragma once
// teeth::ExtractionPanel: the extraction part of the tooth window (MXToothWindowController). A
// single tooth (not an arch tooth) is marked for extraction; a marked tooth's preview switch shows
// the teeth to extract with the working model and wax-up hidden (the view's opacity presets), and
// the extraction button extracts the selected tooth once its preview is ready.
//
// Made by the window with its controls; main thread only.
class SRView;
class vtkActor;

namespace mx {

class MXToothWindowController;

namespace teeth {

class ExtractionPanel {
public:
    explicit ExtractionPanel(MXToothWindowController& window);
    ExtractionPanel(const ExtractionPanel&) = delete;
    ExtractionPanel& operator=(const ExtractionPanel&) = delete;

    // ---- The window's refresh, in its order ----
    // The extraction box, the preview switch (turned off, leaving the preview, for a tooth that is
    // not marked) and the button. `selected`: the selected tooth (null: none).
    void configure(vtkActor* selected, bool hasCurve, bool extractorOn);
    // The preview's progress while an extractor's preview is computed; true meanwhile.
    bool configurePreviewProgress(bool extractorOn);

    // The window closes: the preview is left, the models get their opacities back.
    void leavePreview();

private:
    void previewSwitchDidChange();
    void extractCheckBoxDidChange();
    void extractButtonAction();

    MXToothWindowController& window_;
};

}  // namespace teeth
}  // namespace mx
