#pragma once
// implant::AxisPanel: the axis of the implant shown, in the implant information panel
// (MXImplantInfoWindowController): the bucco-lingual (BL) and mesio-distal (MD) angles as sliders
// (tenths of a degree) and typed fields (the limits shown beside the sliders: BL -90 to 90, MD -60 to
// 60), the flip (offered at an MD angle of exactly 0), parallelising the other implants to it, and
// the jog along the arch (thousandths of the curve, centred on 0).
//
// Each is the record editor's named edit: an angle, parallelising and a jog take their snapshot (a
// slider's drag at its first move after the press), the flip none. The angles and the flip stop at
// the drill volume's question (not a typed angle) and at the built guide's, parallelising at the
// guide's. A jog the planning refuses puts the slider back by its step; let go beyond 90 % of its
// range the jog goes back to 0, the implant staying where it went.
//
// Made by the window with its controls; main thread only.
class QLineEdit;
class QSlider;

namespace mx {

class MXImplantInfoWindowController;
class TransverseViewData;

namespace implant {

class AxisPanel {
public:
    explicit AxisPanel(MXImplantInfoWindowController& window);
    AxisPanel(const AxisPanel&) = delete;
    AxisPanel& operator=(const AxisPanel&) = delete;

    // ---- The window's refresh, in its order ----
    void enable();
    void configure(const TransverseViewData& record);
    void configureNoImplant();

    // The jog back to 0, no move under way.
    void resetJog();
    bool isDragging() const { return isDragging_; }
    float previousMDPosition() const { return previousMDPosition_; }

    // One angle of the axis: its controls and its named edit (the two are defined beside the panel).
    struct Angle;

private:
    void angleSlid(const Angle& angle);
    void angleTyped(QLineEdit* field, const Angle& angle);
    void flip();
    void parallelize();
    void jogMoved();
    void jogReleased(QSlider* jog);

    MXImplantInfoWindowController& window_;
    bool isDragging_ = false;
    float previousMDPosition_ = 0.0f;
};

}  // namespace implant
}  // namespace mx
