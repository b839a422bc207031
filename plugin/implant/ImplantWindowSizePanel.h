#pragma once
// implant::SizePanel: the size of the implant shown, in the implant information panel
// (MXImplantInfoWindowController): the system's widths with the record's chosen, the lengths of that
// width, the automatic width and the default width.
//
// A width, a length and the automatic width are the record editor's named edits (with their
// snapshot); the default width is its default. While the automatic width is off the panel remembers
// the manual width, which the automatic width's switching off and a new system's width take. After a
// new system (the system panel says so) the next refresh fits the width to it without a snapshot of
// its own. Width, length and automatic width stop at the drill volume's question.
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
    // After a new system: the width of the system that fits (0 when automatic, else the manual one).
    void fitWidthToNewSystem();
    void configureNoImplant();

    // The system is about to change: the manual width is forgotten and the next refresh fits the
    // width to the new system.
    void systemWillChange();
    // Another implant shown, or the window closed: no manual width is remembered.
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
    bool systemDidChange_ = false;
};

}  // namespace implant
}  // namespace mx
