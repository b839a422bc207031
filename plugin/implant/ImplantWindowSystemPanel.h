#pragma once
// implant::SystemPanel: the system of the implant shown, in the implant information panel
// (MXImplantInfoWindowController): its line with the default mark, the default-system box, the
// system view (revealed and hidden with the disclosure button: the window grows by the view and it
// fades in) with the makers and the maker's systems, and the popover of the system's dimensions.
//
// A new maker shows its systems and takes the first; a new system is the record editor's named edit
// (with its snapshot), which fits the width to the new system; the default system is the
// record editor's default. System edits stop at the drill volume's question.
//
// Made by the window with its controls; main thread only.
#include <QPointer>
#include <QtGlobal>

#include "plugin/implant/MXDimPopoverViewController.h"

namespace mx {

class MXCatalogueDyn;
class MXImplantInfoWindowController;
class TransverseViewData;

namespace implant {

class SystemPanel {
public:
    explicit SystemPanel(MXImplantInfoWindowController& window);
    ~SystemPanel();
    SystemPanel(const SystemPanel&) = delete;
    SystemPanel& operator=(const SystemPanel&) = delete;

    // ---- The window's refresh, in its order ----
    void enable();
    // The makers, the maker's systems, the system line and the default-system box.
    void configure(const TransverseViewData& record, const MXCatalogueDyn& catalogue);
    void configureNoImplant();

    bool isAnimating() const { return isAnimating_; }
    MXDimPopoverViewController* dimPopover() const { return dimPopoverVC_.data(); }

private:
    // The system pop-up filled with the maker's systems, by title, the record's chosen (else the first).
    void showSystemsOfCompany(qint64 companyId);
    void companyChosen();
    void systemChosen();
    void showDimensions();
    void makeDefault();
    // Reveals or hides the system view.
    void toggle();
    void finishReveal(int step);

    MXImplantInfoWindowController& window_;
    bool isAnimating_ = false;
    QPointer<MXDimPopoverViewController> dimPopoverVC_;
};

}  // namespace implant
}  // namespace mx
