#pragma once
// guide::AnchorConnections: the anchor-pin connectors of the 3D view, one actor per section whose
// implant has an anchor-pin sleeve, joining the sleeve to the tooth arch's gum bar (the geometry:
// guide::AnchorConnectors). They are derived state, neither stored nor part of the guide's build:
// every render drops the connectors of the plan's sections and makes them again from the current
// implants, sleeves, offsets and tooth arch. The tooth arch asks for it whenever the gum bar is
// drawn and whenever a connector setting changes.
//
// Main thread only.

class SRView;

namespace mx::guide {

class AnchorConnections {
public:
    explicit AnchorConnections(SRView* view) : view_(view) {}

    // For each section of the plan, in the dictionary's order: its old connector leaves the
    // renderer and the actor registry (anchorConnectorsActorDic); a new one is made when the tooth
    // arch wants connectors and the section qualifies (AnchorConnectors::qualifies), coloured
    // (240, 168, 204) / 255 at the gum bar's opacity. Connectors registered under keys that are no
    // longer sections are left alone. The jaw is asked for only when a connector is made.
    void render();

private:
    SRView* view_;
};

}  // namespace mx::guide
