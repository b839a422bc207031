#pragma once
// teeth::RecordEditor — the one writer of a view's tooth arch record (MX3DTeeth) and the one that
// announces the changes of the view's teeth (teeth::Announcements, whose announce only this class
// reaches). The tooth window's edits (the count of teeth, tooth shape, automatic scale, jaw,
// position, tilt and shape values, X offsets of one node, a pair, made symmetrical along the
// arch's curve or reset, the resets of the position and shape values, the gum bar shown, its
// overall dimensions and an entry of a per-tooth or per-gap list, the anchor-pin connectors on and
// attached and, per pin, its discard flag and offsets kept in the pin's section record), the view's
// layout of the arch along its curve, the teeth's custom positions and the gum bar's curves call its
// named edits; nothing else writes the record's fields or announces the view's teeth. Rebuilding the
// arch's teeth, the gum bar and the connectors stays the 3D view's.
//
// Three kinds of edit:
//   - Arch edits (from the count of teeth to the resets below, setMaxillary aside): the record
//     changes, then the follow-up given at construction runs (the one who made the editor lays the
//     arch out anew in it, teeth::Arch::editor), then Changed is announced for the view given at
//     construction. An editor without a view announces nothing; an edit without an arch changes
//     and announces nothing.
//   - Announcing edits of the view's teeth (static: they write no record field): the roles of the
//     view tell with them what they changed (teeth added, deleted, restored, scaled or moved, a
//     tooth selected, a tool mode ended, the arch laid out anew, the temporary crown's options),
//     once their work is done. Batched (platform::Announcements): one user action is one delivery.
//   - Quiet edits: the jaw, the gum bar's and the connectors' values and the view's layout of the
//     arch (its curve, its teeth's poses, widths and custom positions, the gum curves), written as
//     the work writes them; the work they are part of announces (or not) when it ends.
//
// Only the edits named so register an undo snapshot of the arch (the registration given at
// construction), and they take it before the record changes. An arch edit made by a slider's press
// has its snapshot taken by the view's arch layout that follows it (teeth::Arch::editor); the
// other edits leave any snapshot to the caller.
//
// Made on the spot on the view's arch record; keeps no state of its own. Main thread only.
#include <QString>
#include <QVariantList>

#include <array>

#include <functional>
#include <memory>

class CPRCurvedPath;

namespace mx {

class MX3DTeeth;
class TransverseViewData;

namespace teeth {

class RecordEditor {
public:
    // One undo snapshot of the arch (teeth::Undo::registerArchChange).
    using UndoRegistration = std::function<void()>;

    // What follows an edit of the arch of teeth (on an arch), before it is announced.
    using FollowUp = std::function<void()>;

    // `arch` may be null (every arch edit is then passed over, announcing nothing); `undo` and
    // `followUp` may be empty; `view` (an SRView*, taken as an address only) null: nothing announced.
    RecordEditor(std::shared_ptr<MX3DTeeth> arch, UndoRegistration undo, FollowUp followUp = {}, const void* view = nullptr);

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

    // ---- The view's layout of the arch (quiet) ----
    // The curve rebuilt from the teeth-path points (platform::Point3D values) for teeth of scale
    // `scale` (x): the arch's curve emptied, the user's curve built from the points unless there is
    // one. False when there is still no user's curve.
    bool buildUserCurve(const QVariantList& points, double scale);
    // The arch's curve: the user's curve made a 15-node tooth curve. False when it has no node.
    bool buildNodeCurve();
    // The user's curve goes (the points changed).
    void dropUserCurve();
    // A layout starts: the widths and the teeth's actor indices of the last one go.
    void startLayout();
    // Tooth `toothNumber` laid out with `pose` (its actor's own props), the arch's actor `actorIndex`.
    void placeTooth(const QString& toothNumber, const QVariantList& pose, int actorIndex);
    // The layout's widths (of the teeth placed), and their sum once every tooth was placed.
    void setWidths(const QVariantList& widths);
    void setWidthSum(double sum);
    // The arch's actor `archIndex` went: its tooth number no longer names an actor, the later
    // actors move down one place.
    void forgetArchActor(int archIndex);
    // The custom position of tooth `toothNumber` (its extra props); none (empty) removes it.
    void setCustomPosition(const QString& toothNumber, const QVariantList& extra);
    // Tooth `toothNumber` back on its place: its pose and custom position go.
    void forgetTooth(const QString& toothNumber);
    // The arch's settings back to their defaults (the arch deleted).
    void resetArch();
    // The gum bar's five curves, and its per-tooth and per-gap lists fitted to the count of teeth.
    void setGumCurves(std::array<std::unique_ptr<CPRCurvedPath>, 5> curves);
    void fitGumLists();

    // ---- The view's teeth (announced for `view`, an SRView*; nothing for a null view) ----
    // The teeth changed: added, deleted, restored, reshaped, scaled, moved, a tool mode.
    static void teethChanged(const void* view);
    // A tooth became the selected one (its shape number shown): the teeth changed with it.
    static void toothSelected(const void* view, const QString& shapeNumber);
    // The add-a-tooth mode ended / the teeth-path point entry ended.
    static void addToothStopped(const void* view);
    static void archPointsStopped(const void* view);
    // The arch's teeth were laid out anew along its curve.
    static void archLaidOut(const void* view);
    // The temporary crown's options, the crown or its build's end.
    static void crownChanged(const void* view);

private:
    // The arch edit is made: followed up and announced when there is an arch.
    void announce() const;
    // The arch's `field` set to `value` (when there is an arch), then announced.
    template <class T>
    void assign(T MX3DTeeth::*field, T value);

    std::shared_ptr<MX3DTeeth> arch_;
    UndoRegistration undo_;
    FollowUp followUp_;
    const void* view_;
};

}  // namespace teeth
}  // namespace mx
