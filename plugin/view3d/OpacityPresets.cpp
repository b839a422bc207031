// view3d::OpacityPresets: the 3D view's own display groups and their rows of the preset table, the
// presets, the saved copy and the view's preset number.
#include "plugin/view3d/OpacityPresets.h"

#include <functional>
#include <map>
#include <vector>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanOpacity.h"
#include "plugin/view3d/Queries.h"
#include "plugin/view3d/SurfaceOpacity.h"
#include "plugin/view3d/OpacityPresetEditor.h"

namespace mx::view3d {

OpacityPresets::OpacityPresets(SRView* view) : view_(view) {}

// ---- Presets -----------------------------------------------------------------------------------------

void OpacityPresets::setOpacityPresetDefault() { Opacity::applyPreset(view_, OpacityPreset::Default); }

void OpacityPresets::setOpacityPresetClippingPlane() { Opacity::applyPreset(view_, OpacityPreset::ClippingPlane); }

void OpacityPresets::setOpacityPresetBoolean() { Opacity::applyPreset(view_, OpacityPreset::Boolean); }

// Mode 0 is matching on the surface; modes 1 to 3 select a matching pair, so mode 2 gives 14 + 2 -
// 1 = 15, MatchingPair2. Any other mode is logged and handled as pair 1, which keeps
// matchingPairPreset within its three presets.
void OpacityPresets::setOpacityPresetForICPMode(long icpMode) {
    if (icpMode == 0) {
        Opacity::applyPreset(view_, OpacityPreset::MatchingModelOnSurface);
        return;
    }
    if (icpMode < 1 || icpMode > 3) {
        platform::logError(QStringLiteral("setOpacityPresetForICPMode wrong ICPMode"));
        icpMode = 1;
    }
    Opacity::applyPreset(view_, matchingPairPreset(int(icpMode)));
}

// Applies only presets the pop-up offers. Tag 5 is applied; tag 11 has a row but is not offered,
// and tag 0 has no row, so both do nothing.
void OpacityPresets::applyOpacityPresetWithTag(int tag) {
    if (const OpacityPresetRow* row = opacityPresetRow(tag); row && row->offered) Opacity::applyPreset(view_, tag);
}

// ---- The saved copy ----------------------------------------------------------------------------------

void OpacityPresets::saveCurrentActorsOpacity() { Opacity::saveCurrent(view_); }

void OpacityPresets::loadPreviousActorsOpacity() { Opacity::restoreSaved(view_); }

// ---- The 3D view's own groups and their rows of the presets -----------------------------------------

namespace {

// A surface cell "c v": the clipped form gets v and the surface 0 when the surface is clipped,
// else the surface gets v and the clipped form 0.
void clippedOr(SRView* view, int surface, double value) {
    // The form that is not in use is written as 0 too, so the surface and its clipped form are not
    // left visible together. With value 0.5 and the second surface clipped, the surface gets 0 and
    // its clipped form 0.5; unclipped, it is the other way round.
    Queries queries(view);
    SurfaceOpacity surfaces(view);
    const bool clipped = surface == 0 ? queries.mx_isClippedIso0() : queries.mx_isClippedIso1();
    if (surface == 0) {
        surfaces.setISOSurfaceOpacity(clipped ? 0.0 : value);
        surfaces.setClippedISOSurfaceOpacity(clipped ? value : 0.0);
    } else {
        surfaces.setISO1SurfaceOpacity(clipped ? 0.0 : value);
        surfaces.setClippedISO1SurfaceOpacity(clipped ? value : 0.0);
    }
}

// A surface cell "v": the surface and its clipped form both get v.
void surfaceAt(SRView* view, int surface, double value) {
    // Does not ask whether the surface is clipped. The preset rows use it with 0.0, which hides
    // the surface in whichever form it is shown.
    SurfaceOpacity surfaces(view);
    if (surface == 0) {
        surfaces.setISOSurfaceOpacity(value);
        surfaces.setClippedISOSurfaceOpacity(value);
    } else {
        surfaces.setISO1SurfaceOpacity(value);
        surfaces.setClippedISO1SurfaceOpacity(value);
    }
}

using Compute = std::function<void(SRView*)>;

// Two overloads make the cells: a plain number for a fixed opacity, and a function for a cell that
// must look at the view or do something other than set one value.
PresetCell cell(int preset, int order, double value) { return PresetCell{preset, order, value}; }
PresetCell cell(int preset, int order, Compute compute) { return PresetCell{preset, order, std::move(compute)}; }

// Binds the surface and the value at registration; the clipped state is asked for when the cell
// runs, so the same preset follows the view's current state each time it is applied.
Compute clipped(int surface, double value) {
    return [surface, value](SRView* view) { clippedOr(view, surface, value); };
}
Compute both(int surface, double value) {
    return [surface, value](SRView* view) { surfaceAt(view, surface, value); };
}
// Goes through the editor rather than writing the plan state directly, so that the change of
// number is also announced.
Compute record(int preset) {
    return [preset](SRView* view) { OpacityPresetEditor(view).setPreset(preset); };
}

// Builds a group whose opacity is marked as not stored: read asks SurfaceOpacity for the value and
// ignores the number it is handed. The member pointers are captured instead of an object, because
// no view exists at registration; each callback makes its Queries or SurfaceOpacity on the view it
// receives.
OpacityGroup surfaceGroup(const char* id, int row, const char* title, double initial, bool (Queries::*present)() const,
                          void (SurfaceOpacity::*set)(double), double (SurfaceOpacity::*get)() const) {
    OpacityGroup g;
    g.id = QString::fromLatin1(id);
    g.panelRow = row;
    g.title = QString::fromLatin1(title);
    g.initial = initial;
    g.stored = false;
    g.saved = true;
    g.present = [present](SRView* view) { return (Queries(view).*present)(); };
    g.apply = [set](SRView* view, double value) { (SurfaceOpacity(view).*set)(value); };
    g.read = [get](SRView* view, double) { return (SurfaceOpacity(view).*get)(); };
    return g;
}

// Unlike a surface group, this one gets no read function and leaves stored at its default. It has
// no present test either; callers whose group depends on the scene add one afterwards.
OpacityGroup planGroup(const char* id, int row, const char* title, double initial, bool saved,
                       void (PlanOpacity::*set)(double)) {
    OpacityGroup g;
    g.id = QString::fromLatin1(id);
    g.panelRow = row;
    g.title = QString::fromLatin1(title);
    g.initial = initial;
    g.saved = saved;
    g.apply = [set](SRView* view, double value) { (PlanOpacity(view).*set)(value); };
    return g;
}

void registerGroups() {
    // The medium radio of the surfaces is the shared iso-surface medium (single precision).
    constexpr double kSurfaceMedium = double(0.2f);
    OpacityGroup s0 = surfaceGroup("surface0", 0, "Surface #1 - Bone", 1.0, &Queries::mx_isIso0,
                                   &SurfaceOpacity::setISOSurfaceOpacity, &SurfaceOpacity::getIso0SurfaceOpacity);
    // The middle choice is 0.2f widened to double, about 0.200000003. It equals a float 0.2f that
    // is read back as double, which the double literal 0.2 would not.
    s0.choices = {0.0, kSurfaceMedium, 1.0};
    Opacity::addGroup(std::move(s0));
    OpacityGroup s1 = surfaceGroup("surface1", 1, "Surface #2 - Tooth", 1.0, &Queries::mx_isIso1,
                                   &SurfaceOpacity::setISO1SurfaceOpacity, &SurfaceOpacity::getIso1SurfaceOpacity);
    s1.choices = {0.0, kSurfaceMedium, 1.0};
    Opacity::addGroup(std::move(s1));
    Opacity::addGroup(surfaceGroup("clippedSurface0", 2, "Clipped Surface #1", 0.0, &Queries::mx_isClippedIso0,
                                   &SurfaceOpacity::setClippedISOSurfaceOpacity, &SurfaceOpacity::getClippedIso0SurfaceOpacity));
    Opacity::addGroup(surfaceGroup("clippedSurface1", 3, "Clipped Surface #2", 0.0, &Queries::mx_isClippedIso1,
                                   &SurfaceOpacity::setClippedISO1SurfaceOpacity, &SurfaceOpacity::getClippedIso1SurfaceOpacity));

    // One test serves the four implant groups, so they are present or absent together.
    const auto implantsShown = [](SRView* view) { return Queries(view).mx_isImplants(); };
    OpacityGroup implants = planGroup("implants", 4, "Implants / Screws / Pins", 1.0, true, &PlanOpacity::setImplantActorsOpacity);
    implants.present = implantsShown;
    Opacity::addGroup(std::move(implants));
    OpacityGroup tubes = planGroup("tubes", 5, "Implant / Multi-unit Tubes", 0.7, true, &PlanOpacity::setImplantTubeActorsOpacity);
    tubes.present = implantsShown;
    // The highest choice is 0.7, the same as the group's initial value and the default preset's
    // value, not 1.0; the middle one is half of it.
    tubes.choices = {0.0, 0.35, 0.7};
    Opacity::addGroup(std::move(tubes));
    OpacityGroup lines = planGroup("lines", 6, "Implant Lines", 1.0, true, &PlanOpacity::setImplantLineActorsOpacity);
    lines.present = implantsShown;
    Opacity::addGroup(std::move(lines));
    OpacityGroup axisLines = planGroup("axisLines", 7, "Implant Average Axis Lines", 1.0, true,
                                       &PlanOpacity::setImplantDirectionLineActorsOpacity);
    axisLines.present = implantsShown;
    Opacity::addGroup(std::move(axisLines));
    OpacityGroup nerves = planGroup("nerves", 14, "Nerves", 1.0, true, &PlanOpacity::setNerveActorsOpacity);
    nerves.present = [](SRView* view) { return Queries(view).mx_isNerves(); };
    Opacity::addGroup(std::move(nerves));
    // Starts hidden and is not part of the saved copy, which is why registerRows gives the curve
    // no saved cell. Setting saved here without adding that cell would leave the two out of step.
    OpacityGroup curve = planGroup("curve", 19, "Panoramic Curve", 0.0, false, &PlanOpacity::setCurvedPathActorsOpacity);
    Opacity::addGroup(std::move(curve));
}

// The implant groups' cells of a preset at orders 3 to 6.
void implantCells(std::map<QString, std::vector<PresetCell>>& rows, int preset, double implants, double tubes,
                  double lines, double axisLines) {
    // Each call adds one cell to each of the four implant rows. Orders 3 to 6 follow the surface
    // cells at 1 and 2, so a preset's other cells need orders outside that span to keep this
    // sequence.
    rows[QStringLiteral("implants")].push_back(cell(preset, 3, implants));
    rows[QStringLiteral("tubes")].push_back(cell(preset, 4, tubes));
    rows[QStringLiteral("lines")].push_back(cell(preset, 5, lines));
    rows[QStringLiteral("axisLines")].push_back(cell(preset, 6, axisLines));
}

void registerRows() {
    using P = OpacityPreset;
    // Cells are collected here by row name and handed over at the end. The references taken below
    // stay valid while implantCells and the saved copy add further names, because inserting into a
    // std::map does not move its existing elements.
    std::map<QString, std::vector<PresetCell>> rows;
    auto& surfaces = rows[QStringLiteral("surfaces")];
    auto& nerves = rows[QStringLiteral("nerves")];
    auto& curve = rows[QStringLiteral("curve")];
    auto& records = rows[QStringLiteral("presetNumber")];
    constexpr int kAfter = Opacity::kAfterHeldUpdates;

    // The default: the surfaces by what the scene shows.
    surfaces.push_back(cell(P::Default, 1, [](SRView* view) {
        // One cell decides for both surfaces. If the second surface is shown, it gets 1.0 and the
        // first is hidden in both forms, even when the first is shown as well. If only the first
        // is shown, the second is not touched. If neither is, both are set to 1.0 in the form
        // their clipped state calls for.
        Queries queries(view);
        if (queries.mx_isIso1()) {
            surfaceAt(view, 0, 0.0);
            clippedOr(view, 1, 1.0);
        } else if (queries.mx_isIso0()) {
            clippedOr(view, 0, 1.0);
        } else {
            clippedOr(view, 0, 1.0);
            clippedOr(view, 1, 1.0);
        }
    }));
    implantCells(rows, P::Default, 1.0, 0.7, 1.0, 1.0);
    // The default keeps the nerves at 0.7; the presets in the table below either set them to 0 or
    // leave them alone.
    nerves.push_back(cell(P::Default, 14, 0.7));
    curve.push_back(cell(P::Default, 15, 0.0));

    // The other presets, one row each: their surfaces (the first and the second surface, at orders 1
    // and 2), implant groups, nerves (0 at that order; no order: left as they are) and curve (0 at
    // that order).
    struct Row {
        // The fields follow the order of the initialisers in the table, and several neighbours
        // share a type, so a swapped pair of numbers would still compile. The last two are cell
        // orders, not opacities.
        int preset;
        Compute firstSurface, secondSurface;
        double implants, tubes, lines, axisLines;
        int nerves;  // 0: not changed
        int curve;
    };
    // ClippingPlane, for example, sets both surfaces to 0 at orders 1 and 2, the implants to 0.5
    // at 3, tubes, lines and axis lines to 0 at 4 to 6, and the curve to 0 at 14, with no nerve
    // cell. Default is handled above, and the two extraction previews get no cells from this
    // table. The matching pairs repeat the values of MatchingModelOnModel.
    const Row presets[] = {
        {P::WorkingModel, both(0, 0.0), clipped(1, 0.5), 1.0, 0.7, 1.0, 1.0, 12, 13},
        {P::WaxUp, both(0, 0.0), clipped(1, 0.5), 1.0, 0.7, 1.0, 1.0, 12, 13},
        {P::ToothSupportedGuideDrawing, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 12, 14},
        {P::BoneSupportedGuideDrawing, clipped(0, 1.0), both(1, 0.0), 1.0, 0.0, 1.0, 1.0, 13, 14},
        {P::Guide, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 13, 15},
        {P::MatchingModelOnSurface, both(0, 0.0), clipped(1, 1.0), 0.5, 0.0, 1.0, 1.0, 12, 14},
        {P::MatchingModelOnModel, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 13, 14},
        {P::ClippingPlane, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 0.0, 0.0, 0, 14},
        {P::BarDesign, both(0, 0.0), both(1, 0.0), 0.5, 0.5, 0.0, 0.0, 16, 18},
        {P::Boolean, both(0, 0.0), both(1, 0.0), 0.0, 0.0, 0.0, 0.0, 16, 18},
        {P::MatchingPair1, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 13, 14},
        {P::MatchingPair2, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 13, 14},
        {P::MatchingPair3, both(0, 0.0), both(1, 0.0), 0.5, 0.0, 1.0, 1.0, 13, 14},
    };
    for (const Row& row : presets) {
        surfaces.push_back(cell(row.preset, 1, row.firstSurface));
        surfaces.push_back(cell(row.preset, 2, row.secondSurface));
        implantCells(rows, row.preset, row.implants, row.tubes, row.lines, row.axisLines);
        // Order 0 means no cell at all, so the nerves keep the opacity they had before the preset.
        if (row.nerves) nerves.push_back(cell(row.preset, row.nerves, 0.0));
        curve.push_back(cell(row.preset, row.curve, 0.0));
    }

    // The number each preset records once its screen updates are released; the working model's and
    // the wax-up's record it inside the held updates, right after the model slots.
    for (const OpacityPresetRow& row : kOpacityPresets) {
        // Boolean and the extraction previews record nothing, so the view keeps its earlier
        // number. MatchingPair2 (15) does get a cell, and that cell records 8,
        // MatchingModelOnModel.
        if (row.recorded == P::None) continue;
        // Order 9 lies after the implant cells (3 to 6) and before these two presets' nerve and
        // curve cells (12 and 13).
        const bool early = row.preset == P::WorkingModel || row.preset == P::WaxUp;
        records.push_back(cell(row.preset, early ? 9 : kAfter, record(row.recorded)));
    }

    // The saved copy: surfaces, implant groups, nerves and the preset number 0.
    rows[QStringLiteral("surface0")].push_back(Opacity::savedCell(1, QStringLiteral("surface0")));
    // The saved copy restores each form from its own saved value instead of deciding by the
    // clipped state, so it uses four rows named after the groups and not the shared surfaces row.
    rows[QStringLiteral("surface1")].push_back(Opacity::savedCell(2, QStringLiteral("surface1")));
    rows[QStringLiteral("clippedSurface0")].push_back(Opacity::savedCell(3, QStringLiteral("clippedSurface0")));
    rows[QStringLiteral("clippedSurface1")].push_back(Opacity::savedCell(4, QStringLiteral("clippedSurface1")));
    rows[QStringLiteral("implants")].push_back(Opacity::savedCell(5, QStringLiteral("implants")));
    rows[QStringLiteral("tubes")].push_back(Opacity::savedCell(6, QStringLiteral("tubes")));
    rows[QStringLiteral("lines")].push_back(Opacity::savedCell(7, QStringLiteral("lines")));
    rows[QStringLiteral("axisLines")].push_back(Opacity::savedCell(8, QStringLiteral("axisLines")));
    nerves.push_back(Opacity::savedCell(15, QStringLiteral("nerves")));
    // Comes after the nerves' saved cell at 15 and leaves the view with no preset chosen, whatever
    // number it had when the copy was saved.
    records.push_back(cell(Opacity::kSavedCopy, 16, record(P::None)));

    // Each row is handed over once with its complete list of cells. The vectors are moved out, so
    // cells pushed through surfaces, nerves, curve or records after this loop would not reach the
    // preset table.
    for (auto& [row, cells] : rows) Opacity::setRow(row, std::move(cells));

    for (const OpacityPresetRow& row : kOpacityPresets) Opacity::setHoldsUpdates(row.preset, row.holdsUpdates);
}

// Runs during static initialisation; the comma operator guarantees that the groups are added
// before the rows. Neither call needs a view, since work on a view is deferred to the callbacks.
const bool registered = (registerGroups(), registerRows(), true);

}  // namespace

// ---- The preset number ------------------------------------------------------------------------------

int OpacityPresets::transparencyPreset() const { return OpacityPresetEditor(view_).preset(); }

}  // namespace mx::view3d
