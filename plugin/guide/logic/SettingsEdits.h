#pragma once
// guide::SettingsEdits — the edits of the guide record (and of the selected sleeve) that the guide
// settings window makes: the guide's thickness, width, axial offset, top thickness, angle X, palatal
// depth and resolution, the selected node's three offsets, the node and sleeve selection, the
// automatic resolution, the antagonist switches, the palatal support and the undercut removal. The
// window reads the guide and forwards the user's edits here; each edit decides what follows it in
// the view (a preview, or the arch refreshed: the hooks given at construction do the view's work).
//
// An edit whose preview would take a built guide's place asks the built-guide question first (the
// hook given at construction): "No" leaves the record, the view and the undo history as they were,
// and the edit answers so (the window then shows the guide again). The typed values, the automatic
// resolution, the palatal support, the undercut removal, the insertion sliders and the antagonist
// distance ask; the selections, the resolution slider's moves before its release and the antagonist
// switches do not.
// An undoable edit takes its undo snapshot first (the registration given at construction), then
// writes the record with the record's own limits. Edits of typed values snapshot only when asked
// (the window asks when its fields' values changed), selections and the automatic resolution
// always; the antagonist switches take none. A sleeve edit snapshots the implant records, not the
// guide.
//
// The window's typed fields (its sleeve tab's too) are one table, fields(): each row names the
// field's control, the caption a refused value's alert gives it, its stepper with the range the
// stepper reaches, and what the view does after the edit. A typed value is taken (take()) only
// within typedRange(); apply() writes a taken value, or a stepper's or preset's own, directly, and
// then has the view do what the row says.
//
// Every edit announces the change once it is written, for the view given at construction
// (guide::GuideChanges: the view's settings window observes the announcement and shows the guide
// again); the announcements of one compound edit are delivered as one. The writes and their
// announcements are the guide record's editor's (guide::RecordEditor): this class adds the window's
// table of fields, the undo snapshots and what the view does after an edit.
//
// Made on the spot on the view's guide (guide::editsOf gives the view's hooks); keeps no state of its
// own. Main thread only.
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <span>

#include "plugin/core/MXNumberField.h"
#include "plugin/guide/logic/GuidePanels.h"
#include "plugin/guide/logic/RecordEditor.h"

namespace mx {

class MXDrillGuide;
class MXDrillSleeve;

namespace guide {

// The typed fields of the guide settings window and of its sleeve tab.
enum class SettingsField {
    Thickness,
    Width,
    AxialOffset,
    TopThickness,
    AngleX,
    PalatalDepth,
    NodeAxialOffset,
    NodeVestibularOffset,
    NodeLingualOffset,
    Resolution,
    SagittalInsertion,
    CoronalInsertion,
    SleeveThickness,
    SleeveInnerDiameter,
    SleeveLength,
    SleeveDistanceFromCollar,
    SleeveDrillLength,
};

// What the view does once an edit is written: a new preview, or the arch refreshed (which
// previews in its turn).
enum class AfterEdit { Preview, RefreshArch };

struct SettingsFieldRow {
    SettingsField field;
    const char* control;  // the object name of the field
    const char* caption;  // the field's name in a refusal's alert (English)
    const char* stepper;  // the object name of the window's stepper beside it; null: none (the sleeve
                          // tab wires its own)
    // The range the stepper reaches (its field's); none: the layout's.
    std::optional<MXNumberRange> stepperRange;
    AfterEdit after;
};

class SettingsEdits {
public:
    // One undo snapshot (of the guide, or of the implant records for a sleeve).
    using UndoRegistration = std::function<void()>;
    // The view's insertion angles (its undercut settings, not the guide's): the sagittal or the
    // coronal one (SettingsField::SagittalInsertion / CoronalInsertion), in degrees; it announces
    // the change itself.
    using InsertionAngle = std::function<void(SettingsField angle, double degrees)>;

    // What the edits ask of the view (each may be empty: that work is then not done).
    struct Hooks {
        // One snapshot of the guide; one of the implant records (a sleeve's edit).
        UndoRegistration guideUndo;
        UndoRegistration sleeveUndo;
        InsertionAngle insertionAngle;
        // The work that follows an edit: a new preview, or the arch refreshed (which previews in
        // its turn).
        std::function<void(AfterEdit after)> follow;
        // The view's palatal-mucosa support (the view's flag and its guide's).
        std::function<void(bool on)> palatalSupport;
        // The view's undercut removal with what it shows (the undercut model, the outline, the
        // design's opacity preset); it announces the change itself.
        std::function<void(bool on)> undercutRemoval;
        // The built-guide question ("Built Drill Guide found"): true to go on (no built guide
        // shown, or "Yes"). Unset: the edits go on.
        std::function<bool()> builtGuideMayGo;
    };

    // The edits of `guide`, the guide of `view` (an SRView*, for the announcements only; null:
    // none). Without `insertionAngle` an insertion edit takes only its snapshot and its
    // announcement; without `undercutRemoval` the undercut switch only announces.
    SettingsEdits(MXDrillGuide& guide, const void* view, Hooks hooks);

    // ---- The table of typed fields ----
    static std::span<const SettingsFieldRow> fields();
    // The row of the control named `control` (null for a control of no typed field).
    static const SettingsFieldRow* rowOf(const QString& control);
    static const SettingsFieldRow& rowOf(SettingsField field);
    // The sleeve field of a sleeve tab's row (none for the window's own).
    static std::optional<SleeveField> sleeveFieldOf(SettingsField field);
    static std::optional<SettingsField> fieldOf(SleeveField field);

    // What a field's range and value depend on: the guide and what the window shows.
    struct FieldState {
        const MXDrillGuide* guide = nullptr;
        // The guide lies on the palatal mucosa (the thickness takes the palatal range).
        bool palatal = false;
        // What the insertion sliders reach (degrees) and the view's insertion angles.
        MXNumberRange sagittalReach, coronalReach;
        double sagittalAngle = 0.0, coronalAngle = 0.0;
        // The sleeve the sleeve tab shows.
        const MXDrillSleeve* sleeve = nullptr;
    };
    // The values a field takes when typed: the bounds the window shows beside it, else the
    // guide's, the sleeve's (SleevePanelRules::typedRange) or the slider's reach. The thickness on
    // the palatal mucosa 0..5, else the guide's 0..its maximum; the resolution the spacings the
    // slider offers for the design (the type's own while those are not known). A guide field
    // without a guide, or a sleeve field without a sleeve, takes nothing (an empty range at 0).
    static MXNumberRange typedRange(SettingsField field, const FieldState& state);
    // The value the record holds now (the selected node's offsets: of the node the edit would
    // write), which a refused value leaves in place.
    static double currentValue(SettingsField field, const FieldState& state);
    // The value typed as `text` when it is a finite number within typedRange() (MXNumberField::take);
    // none after the refusal's alert.
    static std::optional<double> take(SettingsField field, const QString& text, const FieldState& state);

    // A value for one field: taken from a typed text, or a stepper's or preset's own.
    struct Edit {
        SettingsField field;
        double value = 0.0;
        // The selected node's three offsets as their fields show them (axial, vestibular,
        // lingual): an edit of one writes all three, `value` in place of the edited one.
        std::array<double, 3> nodeOffsets{};
        // The sleeve a sleeve field writes (nothing written without one).
        MXDrillSleeve* sleeve = nullptr;
    };
    // The built-guide question, then `edit` written through the setters below, the snapshot first
    // when `snapshot` (a float field takes the value rounded to a float); an insertion angle goes to
    // `insertionAngle`; a resolution switches the automatic resolution off. Then the view does what
    // the field's row says (answered too); none, with nothing written, after "No".
    std::optional<AfterEdit> apply(const Edit& edit, bool snapshot);

    // The guide snapshot alone: the one the undoable edits below take first, and a typed guide
    // value or an insertion angle when asked for (a sleeve value takes the implant records').
    void registerUndo() const;
    // The built-guide question alone (true: go on): the one the edits that say so ask first.
    bool builtGuideMayGo() const;

    // One message of the resolution slider at `position` (0..1 between the design's calculation
    // bounds): every message takes a guide snapshot; the step says what the resolution field shows,
    // the indicators' change and whether the value is applied (the release: the window forwards the
    // field then, as typed). While the slider is in hand the automatic resolution shows off
    // (Step::autoResolution); the record's goes off with the value applied.
    ResolutionSlider::Step moveResolutionSlider(double position, SliderEvent event) const;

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
    // whoever reads it takes guide::SleevePanelRules::selectedIndex of it).
    void chooseSleeve(int index);
    // Asks the built-guide question first (false: nothing changed); followed by a preview.
    bool setAutoResolution(bool on);

    // ---- Not undoable ----
    void setSubtractAntagonist(bool on);
    void setSmoothAntagonist(bool on);
    // Each of these asks the built-guide question first (false: nothing changed).
    // The preview that follows is coloured by the distance to the antagonist.
    bool showScalarDistance();
    // The guide rests on the palatal mucosa or not (the view's flag and the guide's), followed by a
    // preview. The thickness's bounds follow it: the window forwards its thickness again.
    bool setPalatalSupport(bool on);
    // The view's undercut removal on or off (with what the view shows of it), followed by a
    // preview.
    bool setUndercutRemoval(bool on);
    // An insertion slider moved (SettingsField::SagittalInsertion / CoronalInsertion): its angle to
    // `insertionAngle`, without a snapshot; a preview follows the step that asks for one (the
    // release). Every message asks.
    bool moveInsertionSlider(SettingsField angle, const InsertionSlider::Step& step);

private:
    void snapshotIf(bool snapshot) const;
    void follow(AfterEdit after) const;

    RecordEditor editor_;
    Hooks hooks_;
};

}  // namespace guide
}  // namespace mx
