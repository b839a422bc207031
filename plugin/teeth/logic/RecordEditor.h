#pragma once
// teeth::RecordEditor — the record edits the tooth window makes (they were the window's own): the
// tooth arch's count of teeth, tooth shape, automatic scale, jaw, position, tilt and shape values,
// X offsets (one node, a pair, made symmetrical along the arch's curve, reset), the resets of the
// position and shape values, the gum bar (shown, its overall dimensions, an entry of a per-tooth or
// per-gap list) and the anchor-pin connectors (on, attached; per pin its discard flag and offsets,
// kept in the pin's section record). The window shows the records and forwards the user's edits
// here; rebuilding the arch, the gum bar and the connectors stays the 3D view's.
//
// Only the edits named so register an undo snapshot of the arch (the registration given at
// construction), and they take it before the record changes. An arch edit made by a slider's press
// has its snapshot taken by the view's arch layout that follows it (teeth::Arch::editor); the
// other edits leave any snapshot to the caller. An edit without an arch changes nothing.
//
// Given a follow-up at construction, each edit of the arch of teeth (the edits from the count of
// teeth to the resets below, setMaxillary aside) calls it once the record changed: the one who
// made the editor lays the arch out anew in it and announces the change (teeth::Arch::editor). The
// gum bar's and the connectors' edits call nothing.
//
// Made on the spot on the view's arch record; keeps no state of its own. Main thread only.
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace mx {

class MX3DTeeth;
class TransverseViewData;

namespace teeth {

class RecordEditor {
public:
    // One undo snapshot of the arch (teeth::Undo::registerArchChange).
    using UndoRegistration = std::function<void()>;

    // An edit of the arch of teeth was made (on an arch).
    using Announcement = std::function<void()>;

    // `arch` may be null (every arch edit is then passed over, announcing nothing); `undo` and
    // `announce` may be empty.
    RecordEditor(std::shared_ptr<MX3DTeeth> arch, UndoRegistration undo, Announcement announce = {});

    // The arch exists, and has been laid out along a curve.
    bool hasArch() const { return arch_ != nullptr; }
    bool hasCurve() const;
    // The snapshot alone, for an edit whose change is the view's (a tooth's custom position) or
    // for a slider's press before the change it starts.
    void registerUndo() const;
    // At a slider's press (`pressed`) on an arch laid out along a curve: the snapshot. True when taken.
    bool registerUndoAtPress(bool pressed) const;

    // ---- The arch of teeth ----
    // A new count on an arch laid out along a curve is one undo step: the snapshot first (a step
    // taken also ends what Redo could give back, which a new count would contradict).
    void setNumberOfTeeth(int count);
    void setToothShapeNumber(const QString& shapeNumber);
    void setScaleAuto(bool automatic);
    void setMaxillary(bool maxillary);
    // The arch's position: its shift along x, y and z, and the middle offset along the curve.
    void setShiftX(double value);
    void setShiftY(double value);
    void setShiftZ(double value);
    void setMidOffset(double value);
    // Its tilts about x and y, and the space between neighbouring teeth.
    void setXTilt(double value);
    void setYTilt(double value);
    void setInterProximalOffset(double value);
    // Its shape: the incisors' version angle and level, the posterior teeth's version angle, the
    // curve of Spee, the inter-incisal level and the smoothing of the teeth's heights.
    void setIncisorsVersionAngle(double value);
    void setIncisorsLevel(double value);
    void setPostTeethVersionAngle(double value);
    void setSpeeOffset(double value);
    void setInterIncisalLevel(double value);
    void setZSmoothing(double value);
    // The X offset of the node under `key` ("0", "11".."17", "21".."27").
    void setXOffset(const QString& key, double offset);
    // The X offsets of node pair `position` (1..7): right ("1p") and left ("2p").
    void setXOffsetPair(int position, double right, double left);
    // The X offsets computed from the arch's curve so that both sides mirror each other.
    void makeXOffsetsSymmetrical();
    void resetXOffsets();
    // Position, tilts, inter-proximal offset, middle offset and Z smoothing back to 0; with
    // `snapshot`, the undo snapshot first (an arch laid out along a curve only).
    void resetPosition(bool snapshot);
    // Curve of Spee, inter-incisal level and both version angles back to 0; `snapshot` as above.
    void resetShape(bool snapshot);

    // ---- The gum bar ----
    void setShowGum(bool shown);
    // Hides the gum bar for a slider's drag; answers whether it was shown.
    bool hideGumForDrag();
    // The gum bar through a slider's drag: hidden at the press (`shownBeforeDrag` keeps whether it
    // showed), shown again at the release when it showed; kept by whoever drags from the press to
    // the release. Nothing without an arch.
    void hideGumDuringDrag(bool pressed, bool released, bool& shownBeforeDrag);
    void setGumDimensions(double height, double depth, double vestibularWidth, double lingualWidth);
    // The gum bar's dimensions at each tooth and at each gap between two teeth (one list each in
    // the arch record).
    enum class GumDimension { VestibularWidth, LingualWidth, Depth, Height };
    // Entry `index` of the per-tooth (per-gap: `gap`) list of `dimension`. False, changing nothing,
    // for an index the list does not hold.
    bool setGumEntry(bool gap, GumDimension dimension, qint64 index, double value);
    // That list as the arch holds it.
    static const QVariantList& gumEntries(const MX3DTeeth& arch, bool gap, GumDimension dimension);

    // ---- The anchor-pin connectors ----
    void setAnchorPinConnectors(bool on);
    void setAnchorPinConnectorsAttached(bool attached);
    // The offsets a pin's section record keeps for its connector.
    enum class PinOffset { AnchorVestibular, GumMesioDistal, GumVertical, GumVestibular };
    static void setPinDiscarded(TransverseViewData& pin, bool discarded);
    static void setPinOffset(TransverseViewData& pin, PinOffset offset, double value);

private:
    // The arch edit is made: announced when there is an arch.
    void announce() const;
    // The arch's `field` set to `value` (when there is an arch), then announced.
    template <class T>
    void assign(T MX3DTeeth::*field, T value);

    std::shared_ptr<MX3DTeeth> arch_;
    UndoRegistration undo_;
    Announcement announce_;
};

}  // namespace teeth
}  // namespace mx
