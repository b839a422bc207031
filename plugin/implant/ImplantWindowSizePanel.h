#pragma once
// implant::SizePanel: the size of the implant shown, in the implant information panel
// (MXImplantInfoWindowController): the system's widths with the record's chosen, the lengths of that
// width, the automatic width and the default width.
//
// A width, a length and the automatic width are the record editor's named edits (with their
// snapshot); the default width is its default. While the automatic width is off the panel remembers
// the manual width, which the automatic width's switching off takes (a new system's width is the
// record editor's decision, in the system's edit). Width, length and automatic width stop at the
// drill volume's question.
//
// Made by the window with its controls; main thread only.
namespace mx {

class MXCatalogueDyn;
class MXImplantInfoWindowController;
class TransverseViewData;

namespace implant {

class SizePanel {
public:
    explicit SizePanel(MXImplantInfoWindowController& window);
    SizePanel(const SizePanel&) = delete;
    SizePanel& operator=(const SizePanel&) = delete;

    // ---- The window's refresh, in its order ----
    void enable();
    void configure(const TransverseViewData& record, const MXCatalogueDyn& catalogue);
    void configureNoImplant();

    // Another implant shown, another system, or the window closed: no manual width is remembered.
    void forgetManualWidth() { previousManualWidth_ = 0.0f; }
    float previousManualWidth() const { return previousManualWidth_; }

private:
    void widthChosen();
    void lengthChosen();
    void automaticWidthChanged();
    void makeWidthDefault();
    // The width pop-up's chosen width in cm (0 when none).
    float selectedWidth() const;
    // The width that follows: 0 when automatic, else the remembered manual width or the chosen one.
    float widthToKeep() const;

    MXImplantInfoWindowController& window_;
    float previousManualWidth_ = 0.0f;
};

}  // namespace implant
}  // namespace mx
