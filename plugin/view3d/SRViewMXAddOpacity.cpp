// SRViewMXAdd: the opacity of the 3D view's own display groups (surfaces, implants, tubes, lines,
// nerves, arch curve) and their rows of the preset table (view3d::Opacity), the presets' numbers,
// the saved copy a temporary tool restores, the model toggles and the display panel. The features
// register their groups and rows from their own folders.
#include <QApplication>
#include <QWidget>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx {

using namespace view3d;

namespace {

// Window level of the 3D workspace's floating panels.
constexpr int kPanelWindowLevel = 25;


// A null actor is passed over, which lets callers hand in the result of a dictionary lookup
// unchecked. The property needs no test, because VTK creates one on demand.
void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

void setOpacityOfAll(const MXActorDictionary& dictionary, double opacity) {
    for (const MXActorPtr& actor : dictionary) setOpacityOf(actor, opacity);
}

}  // namespace

// ---- Group setters -----------------------------------------------------------------------------------

void SRViewMXAdd::setImplantActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    // The number is stored before the actors are looked at, so it is kept even while the view has
    // none.
    Opacity::store(QStringLiteral("implants"), opacity);
    // The outlines don't take the opacity itself: at 0.3 the selected implant's outline gets 0.5
    // and the others 0.0, and at 0.0 the selected one goes to 0.0 too.
    if (s.actors) {
        setOpacityOfAll(s.actors->implantActorDic, opacity);
        // The selected implant's outline follows the implants while they are visible.
        for (auto it = s.actors->implantOutlineActorsDic.cbegin(); it != s.actors->implantOutlineActorsDic.cend(); ++it)
            setOpacityOf(it.value(), it.key() == s.selectedImplantKey && opacity > 0.0 ? 0.5 : 0.0);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setImplantTubeActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("tubes"), opacity);
    if (s.actors) {
        // One stored number drives two sets of tube actors, so they can't be given different
        // opacities through this setter.
        setOpacityOfAll(s.actors->implantTubeActorDic, opacity);
        setOpacityOfAll(s.actors->tcmuTubeActorDic, opacity);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setImplantLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("lines"), opacity);
    if (s.actors) setOpacityOfAll(s.actors->lineActorDic, opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setImplantDirectionLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("axisLines"), opacity);
    if (s.actors) setOpacityOfAll(s.actors->directionLineActorDic, opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setNerveActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    Opacity::store(QStringLiteral("nerves"), opacity);
    if (s.actors) {
        // A nerve that wasn't drawn has no entry; the lookup then gives a null actor, which
        // setOpacityOf skips. Both nerves share one number.
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRLeftNerveActor)), opacity);
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRRightNerveActor)), opacity);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

// ---- Getters -----------------------------------------------------------------------------------------

double SRViewMXAdd::getImplantLineActorsOpacity() const { return Opacity::stored(QStringLiteral("lines")); }

// Reads the stored number and not an actor, so it also answers before a line is drawn. The key
// must match the one its setter stores under.
double SRViewMXAdd::getImplantDirectionLineActorsOpacity() const { return Opacity::stored(QStringLiteral("axisLines")); }

double SRViewMXAdd::getNerveActorsOpacity() const { return Opacity::stored(QStringLiteral("nerves")); }

// ---- Presets -----------------------------------------------------------------------------------------

void SRViewMXAdd::setOpacityPresetDefault() { Opacity::applyPreset(view_, 1); }

void SRViewMXAdd::setOpacityPresetClippingPlane() { Opacity::applyPreset(view_, 9); }

// Preset 11 gets no presetNumber cell in registerRows, so applying it leaves the recorded number
// at the preset used before.
void SRViewMXAdd::setOpacityPresetBoolean() { Opacity::applyPreset(view_, 11); }

void SRViewMXAdd::setOpacityPresetForICPMode(long icpMode) {
    // Mode 0 is preset 7; modes 1 to 3 become 13 + mode, so mode 2 gives preset 15.
    if (icpMode == 0) {
        Opacity::applyPreset(view_, 7);
        return;
    }
    // A mode outside 0 to 3 is logged and then treated as 1, so a wrong value such as 5 ends in
    // preset 14 and not in a preset that has no meaning here.
    if (icpMode < 1 || icpMode > 3) {
        platform::logError(QStringLiteral("setOpacityPresetForICPMode wrong ICPMode"));
        icpMode = 1;
    }
    Opacity::applyPreset(view_, int(13 + icpMode));
}

void SRViewMXAdd::applyOpacityPresetWithTag(int tag) {
    // Only presets 1 to 10 can be picked by tag. Higher ones are reached through their own
    // methods, and other tags are ignored without a message.
    if (tag >= 1 && tag <= 10) Opacity::applyPreset(view_, tag);
}

// ---- The saved copy ----------------------------------------------------------------------------------

void SRViewMXAdd::saveCurrentActorsOpacity() { Opacity::saveCurrent(view_); }

void SRViewMXAdd::loadPreviousActorsOpacity() { Opacity::restoreSaved(view_); }

// ---- The 3D view's own groups and their rows of the presets -----------------------------------------

namespace {

// A surface cell "c v": the clipped form gets v and the surface 0 when the surface is clipped,
// else the surface gets v and the clipped form 0.
void clippedOr(SRView* view, int surface, double value) {
    SRViewMXAdd add(view);
    // The clipped state is read first and used for both setters, so exactly one form gets the
    // value. A surface number other than 0 means the second surface.
    const bool clipped = surface == 0 ? add.mx_isClippedIso0() : add.mx_isClippedIso1();
    if (surface == 0) {
        add.setISOSurfaceOpacity(clipped ? 0.0 : value);
        add.setClippedISOSurfaceOpacity(clipped ? value : 0.0);
    } else {
        add.setISO1SurfaceOpacity(clipped ? 0.0 : value);
        add.setClippedISO1SurfaceOpacity(clipped ? value : 0.0);
    }
}

// A surface cell "v": the surface and its clipped form both get v.
void surfaceAt(SRView* view, int surface, double value) {
    SRViewMXAdd add(view);
    if (surface == 0) {
        add.setISOSurfaceOpacity(value);
        add.setClippedISOSurfaceOpacity(value);
    } else {
        add.setISO1SurfaceOpacity(value);
        add.setClippedISO1SurfaceOpacity(value);
    }
}

using Compute = std::function<void(SRView*)>;

PresetCell cell(int preset, int order, double value) { return PresetCell{preset, order, value}; }
// This overload is for cells whose effect depends on the view when the preset is applied; the one
// above holds a fixed number.
PresetCell cell(int preset, int order, Compute compute) { return PresetCell{preset, order, std::move(compute)}; }

Compute clipped(int surface, double value) {
    // Only the surface and the value are captured. Whether the surface is clipped is asked when
    // the preset runs, since no view exists yet at registration.
    return [surface, value](SRView* view) { clippedOr(view, surface, value); };
}
Compute both(int surface, double value) {
    // Doesn't ask for the clipped state, so a value of 0.0 hides the surface in whichever form it
    // is shown.
    return [surface, value](SRView* view) { surfaceAt(view, surface, value); };
}
Compute record(int preset) {
    // Recording is a cell like the others, so its order number decides when the preset's number is
    // written.
    return [preset](SRView* view) { SRViewMXAdd(view).setTransparencyPreset(preset); };
}

OpacityGroup surfaceGroup(const char* id, int row, const char* title, double initial, bool (SRViewMXAdd::*present)() const,
                          void (SRViewMXAdd::*set)(double), double (SRViewMXAdd::*get)() const) {
    OpacityGroup g;
    g.id = QString::fromLatin1(id);
    g.panelRow = row;
    g.title = QString::fromLatin1(title);
    g.initial = initial;
    // Unlike the plan groups, a surface isn't kept under a stored number: its value is read back
    // through the getter given here.
    g.stored = false;
    g.saved = true;
    g.present = [present](SRView* view) { return (SRViewMXAdd(view).*present)(); };
    g.apply = [set](SRView* view, double value) { (SRViewMXAdd(view).*set)(value); };
    // The second argument is ignored because the surface itself supplies the value.
    g.read = [get](SRView* view, double) { return (SRViewMXAdd(view).*get)(); };
    return g;
}

OpacityGroup planGroup(const char* id, int row, const char* title, double initial, bool saved,
                       void (SRViewMXAdd::*set)(double)) {
    // The stored flag and the reader keep their defaults here, and the setters store the number
    // themselves. The id must therefore equal the key used in the setter, such as "tubes" in
    // setImplantTubeActorsOpacity. A presence test is left to the caller.
    OpacityGroup g;
    g.id = QString::fromLatin1(id);
    g.panelRow = row;
    g.title = QString::fromLatin1(title);
    g.initial = initial;
    g.saved = saved;
    g.apply = [set](SRView* view, double value) { (SRViewMXAdd(view).*set)(value); };
    return g;
}

void registerGroups() {
    // The medium radio of the surfaces is the shared iso-surface medium (single precision).
    constexpr double kSurfaceMedium = double(0.2f);
    OpacityGroup s0 = surfaceGroup("surface0", 0, "Surface #1 - Bone", 1.0, &SRViewMXAdd::mx_isIso0,
                                   &SRViewMXAdd::setISOSurfaceOpacity, &SRViewMXAdd::getIso0SurfaceOpacity);
    // double(0.2f) is about 0.200000003 and not 0.2. Writing 0.2 here would make an exact
    // comparison with the single-precision medium fail. The choices must be set before the group
    // is moved into the registry.
    s0.choices = {0.0, kSurfaceMedium, 1.0};
    Opacity::addGroup(std::move(s0));
    OpacityGroup s1 = surfaceGroup("surface1", 1, "Surface #2 - Tooth", 1.0, &SRViewMXAdd::mx_isIso1,
                                   &SRViewMXAdd::setISO1SurfaceOpacity, &SRViewMXAdd::getIso1SurfaceOpacity);
    s1.choices = {0.0, kSurfaceMedium, 1.0};
    Opacity::addGroup(std::move(s1));
    Opacity::addGroup(surfaceGroup("clippedSurface0", 2, "Clipped Surface #1", 0.0, &SRViewMXAdd::mx_isClippedIso0,
                                   &SRViewMXAdd::setClippedISOSurfaceOpacity, &SRViewMXAdd::getClippedIso0SurfaceOpacity));
    Opacity::addGroup(surfaceGroup("clippedSurface1", 3, "Clipped Surface #2", 0.0, &SRViewMXAdd::mx_isClippedIso1,
                                   &SRViewMXAdd::setClippedISO1SurfaceOpacity, &SRViewMXAdd::getClippedIso1SurfaceOpacity));

    // One test serves the four implant groups, so their rows depend on the same condition. It is
    // asked with the view at hand each time and keeps no state.
    const auto implantsShown = [](SRView* view) { return SRViewMXAdd(view).mx_isImplants(); };
    OpacityGroup implants = planGroup("implants", 4, "Implants / Screws / Pins", 1.0, true, &SRViewMXAdd::setImplantActorsOpacity);
    implants.present = implantsShown;
    Opacity::addGroup(std::move(implants));
    OpacityGroup tubes = planGroup("tubes", 5, "Implant / Multi-unit Tubes", 0.7, true, &SRViewMXAdd::setImplantTubeActorsOpacity);
    tubes.present = implantsShown;
    // Full strength for the tubes is 0.7, the initial value, so the middle choice is half of that
    // and not 0.5.
    tubes.choices = {0.0, 0.35, 0.7};
    Opacity::addGroup(std::move(tubes));
    OpacityGroup lines = planGroup("lines", 6, "Implant Lines", 1.0, true, &SRViewMXAdd::setImplantLineActorsOpacity);
    lines.present = implantsShown;
    Opacity::addGroup(std::move(lines));
    OpacityGroup axisLines = planGroup("axisLines", 7, "Implant Average Axis Lines", 1.0, true,
                                       &SRViewMXAdd::setImplantDirectionLineActorsOpacity);
    axisLines.present = implantsShown;
    Opacity::addGroup(std::move(axisLines));
    OpacityGroup nerves = planGroup("nerves", 14, "Nerves", 1.0, true, &SRViewMXAdd::setNerveActorsOpacity);
    nerves.present = [](SRView* view) { return SRViewMXAdd(view).mx_isNerves(); };
    Opacity::addGroup(std::move(nerves));
    // The curve starts hidden, has no presence test, and is not part of the saved copy, which is
    // why no saved cell is added for it below.
    OpacityGroup curve = planGroup("curve", 19, "Panoramic Curve", 0.0, false, &SRViewMXAdd::setCurvedPathActorsOpacity);
    Opacity::addGroup(std::move(curve));
}

// The implant groups' cells of a preset at orders 3 to 6.
void implantCells(std::map<QString, std::vector<PresetCell>>& rows, int preset, double implants, double tubes,
                  double lines, double axisLines) {
    rows[QStringLiteral("implants")].push_back(cell(preset, 3, implants));
    rows[QStringLiteral("tubes")].push_back(cell(preset, 4, tubes));
    rows[QStringLiteral("lines")].push_back(cell(preset, 5, lines));
    rows[QStringLiteral("axisLines")].push_back(cell(preset, 6, axisLines));
}

// Collects the cells by row name and hands each finished row to Opacity at the end. Read across
// the rows, the cells with the same preset number make up one preset, and their order numbers
// count across the rows: in preset 4 the surfaces come at 1 and 2, the implant groups at 3 to 6,
// the nerves at 12 and the curve at 14. Two cells of one preset should not share an order unless
// their sequence doesn't matter.
void registerRows() {
    std::map<QString, std::vector<PresetCell>> rows;
    // These references stay valid while further rows are added, because inserting into a std::map
    // doesn't move its existing elements.
    auto& surfaces = rows[QStringLiteral("surfaces")];
    auto& nerves = rows[QStringLiteral("nerves")];
    auto& curve = rows[QStringLiteral("curve")];
    auto& records = rows[QStringLiteral("presetNumber")];
    constexpr int kAfter = Opacity::kAfterHeldUpdates;

    // 1 default: the surfaces by what the scene shows.
    surfaces.push_back(cell(1, 1, [](SRView* view) {
        SRViewMXAdd add(view);
        // The second surface wins when both are present: the first is hidden in both its forms,
        // and the second, or its clipped form, is shown in full.
        if (add.mx_isIso1()) {
            surfaceAt(view, 0, 0.0);
            clippedOr(view, 1, 1.0);
        } else if (add.mx_isIso0()) {
            clippedOr(view, 0, 1.0);
        } else {
            // With neither surface present both get full opacity, so no value of an earlier preset
            // is carried over.
            clippedOr(view, 0, 1.0);
            clippedOr(view, 1, 1.0);
        }
    }));
    implantCells(rows, 1, 1.0, 0.7, 1.0, 1.0);
    // Preset 1 is the only numbered one that shows the nerves; the others that have a nerves cell
    // set them to 0.0.
    nerves.push_back(cell(1, 14, 0.7));
    curve.push_back(cell(1, 15, 0.0));
    records.push_back(cell(1, kAfter, record(1)));

    // 2, 3 the working model / the wax-up (the number recorded inside the held updates).
    for (const int preset : {2, 3}) {
        surfaces.push_back(cell(preset, 1, both(0, 0.0)));
        // The second surface is half transparent in the form that is currently valid, while the
        // first is hidden outright.
        surfaces.push_back(cell(preset, 2, clipped(1, 0.5)));
        implantCells(rows, preset, 1.0, 0.7, 1.0, 1.0);
        records.push_back(cell(preset, 9, record(preset)));
        nerves.push_back(cell(preset, 12, 0.0));
        curve.push_back(cell(preset, 13, 0.0));
    }

    // 4 tooth-supported guide drawing.
    surfaces.push_back(cell(4, 1, both(0, 0.0)));
    surfaces.push_back(cell(4, 2, both(1, 0.0)));
    implantCells(rows, 4, 0.5, 0.0, 1.0, 1.0);
    nerves.push_back(cell(4, 12, 0.0));
    curve.push_back(cell(4, 14, 0.0));
    records.push_back(cell(4, kAfter, record(4)));

    // 5 bone-supported guide drawing.
    surfaces.push_back(cell(5, 1, clipped(0, 1.0)));
    // The first surface stays visible here and the second goes, which with the full-strength
    // implants sets this preset apart from preset 4.
    surfaces.push_back(cell(5, 2, both(1, 0.0)));
    implantCells(rows, 5, 1.0, 0.0, 1.0, 1.0);
    nerves.push_back(cell(5, 13, 0.0));
    curve.push_back(cell(5, 14, 0.0));
    records.push_back(cell(5, kAfter, record(5)));

    // 6 the guide.
    surfaces.push_back(cell(6, 1, both(0, 0.0)));
    surfaces.push_back(cell(6, 2, both(1, 0.0)));
    implantCells(rows, 6, 0.5, 0.0, 1.0, 1.0);
    nerves.push_back(cell(6, 13, 0.0));
    curve.push_back(cell(6, 15, 0.0));
    records.push_back(cell(6, kAfter, record(6)));

    // 7 matching a model on the surface.
    surfaces.push_back(cell(7, 1, both(0, 0.0)));
    // The surface to match against must stay visible, so the second one gets 1.0 in its valid
    // form, where presets 8 and 14 to 16 hide it.
    surfaces.push_back(cell(7, 2, clipped(1, 1.0)));
    implantCells(rows, 7, 0.5, 0.0, 1.0, 1.0);
    nerves.push_back(cell(7, 12, 0.0));
    curve.push_back(cell(7, 14, 0.0));
    records.push_back(cell(7, kAfter, record(7)));

    // 8 matching a model on a model; 14 to 16 the matching pairs 1 to 3 (they record 8).
    for (const int preset : {8, 14, 15, 16}) {
        surfaces.push_back(cell(preset, 1, both(0, 0.0)));
        surfaces.push_back(cell(preset, 2, both(1, 0.0)));
        implantCells(rows, preset, 0.5, 0.0, 1.0, 1.0);
        nerves.push_back(cell(preset, 13, 0.0));
        curve.push_back(cell(preset, 14, 0.0));
        // The pair can't be told from the recorded number: after preset 15 it reads 8, and
        // applying that number again gives preset 8.
        records.push_back(cell(preset, kAfter, record(8)));
    }

    // 9 the clipping plane (the nerves stay as they are).
    surfaces.push_back(cell(9, 1, both(0, 0.0)));
    surfaces.push_back(cell(9, 2, both(1, 0.0)));
    implantCells(rows, 9, 0.5, 0.0, 0.0, 0.0);
    curve.push_back(cell(9, 14, 0.0));
    records.push_back(cell(9, kAfter, record(9)));

    // 10 bar design; 11 boolean (not recorded).
    for (const int preset : {10, 11}) {
        surfaces.push_back(cell(preset, 1, both(0, 0.0)));
        surfaces.push_back(cell(preset, 2, both(1, 0.0)));
        // Surfaces, nerves and curve are alike in both presets. Only the implant groups differ: 10
        // keeps implants and tubes at 0.5, and 11 hides all four groups.
        if (preset == 10)
            implantCells(rows, preset, 0.5, 0.5, 0.0, 0.0);
        else
            implantCells(rows, preset, 0.0, 0.0, 0.0, 0.0);
        nerves.push_back(cell(preset, 16, 0.0));
        curve.push_back(cell(preset, 18, 0.0));
    }
    // Stands outside the loop so that preset 11 gets no such cell.
    records.push_back(cell(10, kAfter, record(10)));

    // The saved copy: surfaces, implant groups, nerves and the preset number 0.
    rows[QStringLiteral("surface0")].push_back(Opacity::savedCell(1, QStringLiteral("surface0")));
    // The copy restores the four surface forms one by one and not through the "surfaces" row,
    // since each had a value of its own when it was saved.
    rows[QStringLiteral("surface1")].push_back(Opacity::savedCell(2, QStringLiteral("surface1")));
    rows[QStringLiteral("clippedSurface0")].push_back(Opacity::savedCell(3, QStringLiteral("clippedSurface0")));
    rows[QStringLiteral("clippedSurface1")].push_back(Opacity::savedCell(4, QStringLiteral("clippedSurface1")));
    rows[QStringLiteral("implants")].push_back(Opacity::savedCell(5, QStringLiteral("implants")));
    rows[QStringLiteral("tubes")].push_back(Opacity::savedCell(6, QStringLiteral("tubes")));
    rows[QStringLiteral("lines")].push_back(Opacity::savedCell(7, QStringLiteral("lines")));
    rows[QStringLiteral("axisLines")].push_back(Opacity::savedCell(8, QStringLiteral("axisLines")));
    nerves.push_back(Opacity::savedCell(15, QStringLiteral("nerves")));
    // Comes after the saved nerves at 15. The number 0 stands for a state that none of the
    // numbered presets describes.
    records.push_back(cell(Opacity::kSavedCopy, 16, record(0)));

    // The cells are moved out, so nothing may be added through the references above after this
    // loop.
    for (auto& [row, cells] : rows) Opacity::setRow(row, std::move(cells));

    // Every preset but the extraction preview and the saved copy holds the screen updates.
    for (int preset = 1; preset <= 16; ++preset) Opacity::setHoldsUpdates(preset, preset != 12 && preset != 13);
}

// The comma expression runs both registrations while the program's static objects are set up,
// groups before rows; the constant exists only to trigger them. Opacity's registry must already be
// usable at that moment, whatever order the source files are initialised in.
const bool registered = (registerGroups(), registerRows(), true);

}  // namespace

// ---- Toggles -----------------------------------------------------------------------------------------

// The first and the second model slot.
void SRViewMXAdd::toggleImportedActorOpacity() { toggleOpacityForActorAtIndex(0); }

void SRViewMXAdd::toggleImportedActor2Opacity() { toggleOpacityForActorAtIndex(1); }

void SRViewMXAdd::toggleOpacityForActorAtIndex(int slot) {
    MXModelServices* m = models();
    // An empty slot or missing services ends the toggle before an opacity is read or set.
    if (!m || !m->importedActorAtIndex(view_, slot)) return;
    const double current = getOpacityForImportedActorAtIndex(slot);
    // Steps 1.0, 0.5, 0.0 and back to 1.0. Any other value, such as 0.7 from the panel or a
    // preset, goes to 1.0 first. The exact comparisons work because these steps have exact binary
    // forms.
    setOpacity(current == 1.0 ? 0.5 : current == 0.5 ? 0.0 : 1.0, slot);
    shouldUpdateDisplayWindowController();
}

// ---- The display panel -------------------------------------------------------------------------------

void SRViewMXAdd::showOpacityPanel() {
    MXSRViewPlanState& s = state();
    // The controller is made on the first request and kept in the state, so later calls show the
    // same panel again.
    if (!s.displayWindowController) s.displayWindowController = std::make_unique<MXSRDisplayWindowController>(view_);
    s.displayWindowController->showWindow(kPanelWindowLevel);
    // Runs on every call and not just after creation, so a reused panel is configured anew each
    // time it is shown.
    s.displayWindowController->configure();
}

// Null until a panel has been created. The state keeps ownership, so callers must neither delete
// the result nor hold it beyond the state.
MXSRDisplayWindowController* SRViewMXAdd::displayWindowController() const { return state().displayWindowController.get(); }

}  // namespace mx
