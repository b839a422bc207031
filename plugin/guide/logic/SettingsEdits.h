#pragma once
// guide::SettingsEdits — the edits of the guide record (and of the selected sleeve) that the guide
// settings window makes: the guide's thickness, width, axial offset, top thickness, angle X, palatal
// depth and resolution, the selected node's three offsets, the node and sleeve selection, the
// automatic resolution and the antagonist switches. The window reads the guide and forwards the
// user's edits here; the view work that follows an edit (preview, arch refresh) stays the window's.
//
// An undoable edit takes its undo snapshot first (the registration given at construction), then
// writes the record with the record's own limits. Edits of typed values snapshot only when asked
// (the window asks when its fields' values changed), selections and the automatic resolution
// always; the antagonist switches take none. A sleeve edit snapshots the implant records, not the
// guide.
//
// Made on the spot on the view's guide; keeps no state of its own. Main thread only.
#include <functional>

#include "plugin/guide/logic/GuidePanels.h"

namespace mx {

class MXDrillGuide;
class MXDrillSleeve;

namespace guide {

class SettingsEdits {
public:
    // One undo snapshot (of the guide, or of the implant records for a sleeve).
    using UndoRegistration = std::function<void()>;

    // Either registration may be empty.
    SettingsEdits(MXDrillGuide& guide, UndoRegistration guideUndo, UndoRegistration sleeveUndo = {});

    // The guide snapshot alone, for an action whose change is not a field of the record.
    void registerUndo() const;

    // ---- Typed values: the snapshot when `snapshot`, then the value with the guide's limits ----
    void setThickness(float value, bool snapshot);
    void setWidth(float value, bool snapshot);
    void setAxialOffset(float value, bool snapshot);
    void setTopThickness(float value, bool snapshot);
    void setAngleX(float value, bool snapshot);
    // Kept as typed: the window's range is the only bound.
    void setPalatalDepth(float value, bool snapshot);
    // The spacing as typed; switches the automatic resolution off.
    void setResolution(double value, bool snapshot);
    // The three offsets of the selected node's element (the stored index clamped to the elements),
    // each with the guide's limits. False (after the snapshot) without an element.
    bool setSelectedNodeOffsets(float axial, float vestibular, float lingual, bool snapshot);
    // A value typed into a field of `sleeve` (guide::SleevePanelRules::apply); the snapshot is of
    // the implant records. Nothing written without a sleeve.
    void setSleeveValue(MXDrillSleeve* sleeve, SleeveField field, double value, bool snapshot);

    // ---- Undoable ----
    void selectNode(int index);
    // The sleeve chosen in the sleeve tab's list (its position among the implants, stored as given;
    // selectSleeve clamps it at the next refresh).
    void chooseSleeve(int index);
    void setAutoResolution(bool on);

    // ---- Not undoable ----
    void setSubtractAntagonist(bool on);
    void setSmoothAntagonist(bool on);
    // The next preview is coloured by the distance to the antagonist.
    void showScalarDistance();
    // The selected sleeve among `count` implants (guide::SleevePanelRules::selectedIndex), stored
    // when it differs; -1 (nothing stored) without implants.
    int selectSleeve(int count);

private:
    void snapshotIf(bool snapshot) const;

    MXDrillGuide& guide_;
    UndoRegistration guideUndo_;
    UndoRegistration sleeveUndo_;
};

}  // namespace guide
}  // namespace mx
