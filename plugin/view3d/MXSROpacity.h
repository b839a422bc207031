#pragma once
// The display groups of the 3D view and their opacity presets: each feature registers its groups
// (the actors it shows, with their row of the display panel) and its rows of the preset table;
// the 3D view applies a preset by its number and keeps the groups' values and the saved copy a
// temporary tool puts back (MXSRViewProcessState).
//
// A preset runs the cells of every row that has one for it, in the order of their numbers (the
// features number their cells from one table, so static-initialiser order never matters); a row
// without a cell for a preset leaves its group unchanged. Cells numbered kAfterHeldUpdates and
// above run after the screen updates are released. Main thread only.
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include "plugin/view3d/OpacityPresetKinds.h"

class SRView;

namespace mx::view3d {

struct OpacityGroup {
    QString id;
    // Row of the display panel (0..19), or -1 for a group the panel does not show.
    int panelRow = -1;
    // The row's title (the English text, translated by the panel).
    QString title;
    // The value before anything set it.
    double initial = 1.0;
    // The value is kept in the process state (else `read` answers it from the actors).
    bool stored = true;
    // The group is in the saved copy a temporary tool puts back (preset kSavedCopy restores it).
    bool saved = false;
    // The three radio buttons of its panel row: hidden, half, full.
    std::array<double, 3> choices{0.0, 0.5, 1.0};
    // The panel row is enabled (no function: always).
    std::function<bool(SRView*)> present;
    // Sets the group's actors (a stored value is already stored).
    std::function<void(SRView*, double)> apply;
    // The group's value (no function: the stored value).
    std::function<double(SRView*, double stored)> read;
    // The value the saved copy keeps (no function: the group's value); NaN when the group shows
    // nothing to put back (an empty model slot): the saved copy then leaves the group as it is.
    std::function<double(SRView*)> saveValue;
};

using CellAction = std::variant<double, std::function<void(SRView*)>>;

struct PresetCell {
    int preset = 0;      // the preset's number (OpacityPreset)
    int order = 0;       // place within the preset
    CellAction action;   // a value for the row's group, or a computed cell
};

class Opacity {
public:
    // The presets are numbered by kOpacityPresets (OpacityPresetKinds.h); kSavedCopy puts the saved
    // copy back.
    static constexpr int kSavedCopy = 0;
    static constexpr int kAfterHeldUpdates = 1000;

    static void addGroup(OpacityGroup group);
    static const OpacityGroup* group(const QString& id);
    // The group shown in a panel row (null when none registered it).
    static const OpacityGroup* groupAtRow(int row);

    // The cells of one row (a group's id, or a name for computed cells only), replacing its cells.
    static void setRow(const QString& row, std::vector<PresetCell> cells);
    // Whether a preset holds screen updates while its cells run (presets not declared do not).
    static void setHoldsUpdates(int preset, bool holds);

    static void set(SRView* view, const QString& group, double value);
    static double get(SRView* view, const QString& group);
    // The process-wide stored value of a group (its initial value before anything set it).
    static double stored(const QString& group);
    static void store(const QString& group, double value);
    static double saved(const QString& group);

    // A cell of the saved copy (preset kSavedCopy): the group gets its saved value back (none kept
    // as NaN: the group stays as it is).
    static PresetCell savedCell(int order, const QString& group);
    // The cells of a preset in the order they run, as (row, order) pairs (tests).
    static std::vector<std::pair<QString, int>> cellsOf(int preset);

    static void applyPreset(SRView* view, int preset);
    static void saveCurrent(SRView* view);
    static void restoreSaved(SRView* view);
};

}  // namespace mx::view3d
