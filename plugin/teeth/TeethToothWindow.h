#pragma once
// teeth::ToothWindow: the view's side of the tooth window (MXToothWindowController): made the
// first time it is wanted and floats at level 25; the models are not draggable while it shows. The
// window follows the view's teeth by itself (it observes teeth::Announcements).
//
// Main thread only. Made on the spot on the view: teeth::ToothWindow(view).
class SRView;

namespace mx::teeth {

class ToothWindow {
public:
    explicit ToothWindow(SRView* view);

    // The tooth window for adding a tooth: add mode off, the last tooth selected, the window shown.
    void openAddToothWindowController();
    // Models not draggable while it shows; at its close no selection, add mode off, the panels
    // mini-tool item off, models draggable again.
    void showToothWindow();
    void toothWindowDidClose();

private:
    SRView* view_;
};

}  // namespace mx::teeth
