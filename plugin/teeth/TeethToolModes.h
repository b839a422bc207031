#pragma once
// teeth::ToolModes: the teeth's 3D tool modes: the teeth-path tool (106), during which the working
// jaw's teeth fade, and the add-a-tooth mode (tool 101); each remembers the tool to return to.
//
// Main thread only. Made on the spot on the view: teeth::ToolModes(view).
class SRView;

namespace mx::teeth {

class ToolModes {
public:
    explicit ToolModes(SRView* view);

    // The teeth-path tool (106) starts: the host tool is remembered, the working jaw's teeth fade.
    void startAddingArchPoints();
    // The teeth-path tool ends: every tooth opaque again, the previous host tool back.
    void stopAddingArchPoints();
    // Add-a-tooth mode. On: the selection is remembered and cleared, the current tool remembered
    // and tool 101 made current, the tooth window shown.
    void setShouldAddTooth(bool add);
    bool shouldAddTooth() const;
    // The previous tool back and the display panel refreshed.
    void stopAddingToothPoint();

private:
    SRView* view_;
};

}  // namespace mx::teeth
