/*
 * Sets the opacity of display groups one by one or through numbered presets. Groups and preset
 * rows live in one static table, while the current and saved values live in the shared process
 * state, so they are common to every view. applyPreset collects the matching cells of all rows,
 * sorts them by order and runs them; a plain number goes through Opacity::set, a function does its
 * own work. saveCurrent fills the saved copy, and restoreSaved plays it back as preset kSavedCopy,
 * so only groups with a cell for that preset return to their saved value.
 */
#include "plugin/view3d/MXSROpacity.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/surface/SRView.h"
#include "plugin/view3d/MXSRViewPlanState.h"

namespace mx::view3d {

namespace {

struct Table {
    std::map<QString, OpacityGroup> groups;
    std::map<QString, std::vector<PresetCell>> rows;
    std::map<int, bool> holdsUpdates;
};

Table& table() {
    static Table t;
    return t;
}

MXSRViewProcessState& process() { return MXSRViewProcessState::shared(); }

// Screen updates of the preset are held until its end: one redraw for the whole preset.
class HeldUpdates {
public:
    // Remembers the earlier state instead of assuming true, so a preset applied while updates are
    // already off does not turn them on early.
    explicit HeldUpdates(SRView* view) : view_(view), wasEnabled_(view->updatesEnabled()) { view_->setUpdatesEnabled(false); }
    ~HeldUpdates() { view_->setUpdatesEnabled(wasEnabled_); }
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;

private:
    SRView* view_;
    bool wasEnabled_;
};

// The action points into the rows table, so a cell must not replace or remove rows while its
// preset runs.
struct Step {
    int order;
    QString row;
    const CellAction* action;
};

void run(SRView* view, const Step& step) {
    if (const double* value = std::get_if<double>(step.action))
        Opacity::set(view, step.row, *value);
    else if (const auto& compute = std::get<std::function<void(SRView*)>>(*step.action))
        compute(view);
}

}  // namespace

void Opacity::addGroup(OpacityGroup group) {
    const QString id = group.id;
    table().groups[id] = std::move(group);
}

const OpacityGroup* Opacity::group(const QString& id) {
    const auto it = table().groups.find(id);
    return it == table().groups.end() ? nullptr : &it->second;
}

const OpacityGroup* Opacity::groupAtRow(int row) {
    // Groups off the panel carry row -1; without this test a search for -1 would return the first
    // of them.
    if (row < 0) return nullptr;
    for (const auto& [id, g] : table().groups)
        if (g.panelRow == row) return &g;
    return nullptr;
}

void Opacity::setRow(const QString& row, std::vector<PresetCell> cells) {
    if (cells.empty())
        table().rows.erase(row);
    else
        table().rows[row] = std::move(cells);
}

void Opacity::setHoldsUpdates(int preset, bool holds) { table().holdsUpdates[preset] = holds; }

void Opacity::set(SRView* view, const QString& id, double value) {
    const OpacityGroup* g = group(id);
    if (!g) return;
    // Stored before apply, so an apply function that reads the stored value sees the new one.
    // Without a view the value is still kept, but no actor changes.
    if (g->stored) store(id, value);
    if (g->apply && view) g->apply(view, value);
}

double Opacity::get(SRView* view, const QString& id) {
    const OpacityGroup* g = group(id);
    if (!g) return 0.0;
    const double value = g->stored ? stored(id) : 0.0;
    // The read function receives 0.0 as its stored value when the group does not keep one. Without
    // a view, such a group answers 0.0.
    return g->read && view ? g->read(view, value) : value;
}

double Opacity::stored(const QString& id) {
    const auto& values = process().groupOpacity;
    const auto it = values.find(id);
    if (it != values.end()) return it->second;
    const OpacityGroup* g = group(id);
    return g ? g->initial : 0.0;
}

void Opacity::store(const QString& id, double value) { process().groupOpacity[id] = value; }

// Before the first saveCurrent there is no copy, so the group's initial value is what a restore
// would set.
double Opacity::saved(const QString& id) {
    const auto& values = process().previous;
    const auto it = values.find(id);
    if (it != values.end()) return it->second;
    const OpacityGroup* g = group(id);
    return g ? g->initial : 0.0;
}

namespace {

std::vector<Step> stepsOf(int preset) {
    std::vector<Step> steps;
    for (const auto& [row, cells] : table().rows)
        for (const PresetCell& cell : cells)
            if (cell.preset == preset) steps.push_back(Step{cell.order, row, &cell.action});
    // Cells with equal order keep the order they were collected in: by row name, then by place
    // within the row.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.order < b.order; });
    return steps;
}

}  // namespace

PresetCell Opacity::savedCell(int order, const QString& group) {
    return PresetCell{kSavedCopy, order, [group](SRView* view) {
                          const double value = saved(group);
                          if (!std::isnan(value)) set(view, group, value);
                      }};
}

std::vector<std::pair<QString, int>> Opacity::cellsOf(int preset) {
    std::vector<std::pair<QString, int>> cells;
    for (const Step& step : stepsOf(preset)) cells.emplace_back(step.row, step.order);
    return cells;
}

void Opacity::applyPreset(SRView* view, int preset) {
    if (!view) return;
    const std::vector<Step> steps = stepsOf(preset);
    const auto held = table().holdsUpdates.find(preset);
    // Both loops share this iterator, so each cell runs once. With orders 10, 20 and 1000 in a
    // holding preset, 10 and 20 run while updates are off, the block ends and restores them, then
    // 1000 runs. In a preset that does not hold, the second loop runs all three.
    auto step = steps.cbegin();
    if (held != table().holdsUpdates.end() && held->second) {
        HeldUpdates hold(view);
        for (; step != steps.cend() && step->order < kAfterHeldUpdates; ++step) run(view, *step);
    }
    for (; step != steps.cend(); ++step) run(view, *step);
}

void Opacity::saveCurrent(SRView* view) {
    auto& copy = process().previous;
    for (const auto& [id, g] : table().groups)
        if (g.saved) copy[id] = g.saveValue ? g.saveValue(view) : get(view, id);
}

void Opacity::restoreSaved(SRView* view) { applyPreset(view, kSavedCopy); }

}  // namespace mx::view3d
