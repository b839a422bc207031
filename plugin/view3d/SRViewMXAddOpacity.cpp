// SRViewMXAdd: the opacity of the display groups of the 3D view (implants, tubes, lines, nerves,
// guide, guide nodes, undercut-free model, teeth, gum), the presets that set all groups for one
// task, the saved copy a temporary tool restores, the model toggles and the display panel.
#include <QApplication>
#include <QWidget>

#include <vtkActor.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXAddInternal.h"

namespace mx {

using namespace view3d;

namespace {

const QString kGumActor = QStringLiteral("MXArchGumActor");
// Window level of the 3D workspace's floating panels.
constexpr int kPanelWindowLevel = 25;

MXSRViewProcessState& process() { return MXSRViewProcessState::shared(); }

void setOpacityOf(vtkActor* actor, double opacity) {
    if (actor) actor->GetProperty()->SetOpacity(opacity);
}

void setOpacityOfAll(const MXActorDictionary& dictionary, double opacity) {
    for (const MXActorPtr& actor : dictionary) setOpacityOf(actor, opacity);
}

// Tooth numbers: the FDI number, then an optional shape digit (9 wedge, 8 extractor).
bool isWedgeShapeNumber(const QString& number) { return number.size() >= 3 && number.endsWith(QLatin1Char('9')); }
bool isExtractorShapeNumber(const QString& number) { return number.size() >= 3 && number.endsWith(QLatin1Char('8')); }
bool isMaxillaryTooth(const QString& number) { return number.startsWith(QLatin1Char('1')) || number.startsWith(QLatin1Char('2')); }

// Screen updates of the preset are held until its end: one redraw for the whole preset.
class HeldUpdates {
public:
    explicit HeldUpdates(SRView* view) : view_(view), wasEnabled_(view->updatesEnabled()) { view_->setUpdatesEnabled(false); }
    ~HeldUpdates() { view_->setUpdatesEnabled(wasEnabled_); }
    HeldUpdates(const HeldUpdates&) = delete;
    HeldUpdates& operator=(const HeldUpdates&) = delete;

private:
    SRView* view_;
    bool wasEnabled_;
};

}  // namespace

// ---- Group setters -----------------------------------------------------------------------------------

void SRViewMXAdd::setImplantActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().implantActorsOpacity = opacity;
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
    process().implantTubeActorsOpacity = opacity;
    if (s.actors) {
        setOpacityOfAll(s.actors->implantTubeActorDic, opacity);
        setOpacityOfAll(s.actors->tcmuTubeActorDic, opacity);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setImplantLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().implantLineActorsOpacity = opacity;
    if (s.actors) setOpacityOfAll(s.actors->lineActorDic, opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setImplantDirectionLineActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().implantDirectionLineActorsOpacity = opacity;
    if (s.actors) setOpacityOfAll(s.actors->directionLineActorDic, opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setNerveActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().nerveActorsOpacity = opacity;
    if (s.actors) {
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRLeftNerveActor)), opacity);
        setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRRightNerveActor)), opacity);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setDrillGuideActorOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    // The built guide (the orthodontic teeth, shown with it, do not exist in this build).
    process().drillGuideActorOpacity = opacity;
    if (s.actors)
        if (vtkActor* built = s.actors->actorDictionary.value(QString::fromLatin1(MXSRDrillGuideActor))) {
            setOpacityOf(built, opacity);
            shouldUpdateDisplayWindowController();
            view_->setNeedsDisplay(true);
        }
    // The preview: its arch and, with it, the sleeve rings.
    process().drillGuideLiteActorsOpacity = opacity;
    if (s.actors)
        if (vtkActor* arch = s.actors->actorDictionary.value(QString::fromLatin1(MXSRDrillArchActor))) {
            setOpacityOf(arch, opacity);
            setOpacityOfAll(s.actors->drillSleeveActorDic, opacity);
            shouldUpdateDisplayWindowController();
            view_->setNeedsDisplay(true);
        }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setDrillGuide3DPointActorsOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().drillGuide3DPointActorsOpacity = opacity;
    if (s.actors)
        for (const MXActorPtr& actor : s.actors->drillGuideNodeActors) setOpacityOf(actor, opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setUndercutsActorOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().undercutsActorOpacity = opacity;
    if (s.actors) setOpacityOf(s.actors->actorDictionary.value(QString::fromLatin1(MXSRUndercutsActor)), opacity);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setToothActorsOpacity(double opacity, bool maxillary) {
    MXSRViewPlanState& s = state();
    (maxillary ? process().toothActorsOpacityMaxillary : process().toothActorsOpacityMandibular) = opacity;
    if (s.actors) {
        const MXSRViewActors& a = *s.actors;
        for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i) {
            const QString& number = a.toothActorNumbers[i];
            if (isMaxillaryTooth(number) != maxillary || isExtractorShapeNumber(number)) continue;
            setOpacityOf(a.toothActors[i], opacity);
        }
    }
    setToothActorsToExtractOpacity(0.0);
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

void SRViewMXAdd::setToothActorsOpacity(double opacity) {
    setToothActorsOpacity(opacity, true);
    setToothActorsOpacity(opacity, false);
}

void SRViewMXAdd::hideWedges(bool hide) {
    MXSRViewPlanState& s = state();
    for (const bool maxillary : {true, false}) {
        const double opacity = maxillary ? process().toothActorsOpacityMaxillary : process().toothActorsOpacityMandibular;
        if (s.actors) {
            const MXSRViewActors& a = *s.actors;
            for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i) {
                const QString& number = a.toothActorNumbers[i];
                if (isMaxillaryTooth(number) != maxillary || isExtractorShapeNumber(number)) continue;
                setOpacityOf(a.toothActors[i], hide && isWedgeShapeNumber(number) ? 0.2 : opacity);
            }
        }
        setToothActorsToExtractOpacity(0.0);
        shouldUpdateDisplayWindowController();
        view_->setNeedsDisplay(true);
    }
}

void SRViewMXAdd::setToothActorsToExtractOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    if (!s.actors) return;
    const MXSRViewActors& a = *s.actors;
    for (int i = 0; i < a.toothActorNumbers.size() && i < a.toothActors.size(); ++i)
        if (isExtractorShapeNumber(a.toothActorNumbers[i])) setOpacityOf(a.toothActors[i], opacity);
}

void SRViewMXAdd::setGumActorOpacity(double opacity) {
    MXSRViewPlanState& s = state();
    process().gumActorOpacity = opacity;
    if (s.actors) {
        setOpacityOf(s.actors->actorDictionary.value(kGumActor), opacity);
        setOpacityOfAll(s.actors->anchorConnectorsActorDic, opacity);
    }
    shouldUpdateDisplayWindowController();
    view_->setNeedsDisplay(true);
}

// ---- Getters -----------------------------------------------------------------------------------------

double SRViewMXAdd::getImplantLineActorsOpacity() const { return process().implantLineActorsOpacity; }

double SRViewMXAdd::getImplantDirectionLineActorsOpacity() const { return process().implantDirectionLineActorsOpacity; }

double SRViewMXAdd::getNerveActorsOpacity() const { return process().nerveActorsOpacity; }

double SRViewMXAdd::getDrillGuideActorOpacity() const {
    MXGuideServices* g = guides();
    const std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
    const bool preview = !guide || guide->renderMode == 1;
    return preview ? process().drillGuideLiteActorsOpacity : process().drillGuideActorOpacity;
}

double SRViewMXAdd::getDrillGuide3DPointActorsOpacity() const { return process().drillGuide3DPointActorsOpacity; }

double SRViewMXAdd::getUndercutsActorOpacity() const { return process().undercutsActorOpacity; }

double SRViewMXAdd::getToothActorsOpacityMaxillary(bool maxillary) const {
    return maxillary ? process().toothActorsOpacityMaxillary : process().toothActorsOpacityMandibular;
}

double SRViewMXAdd::getGumActorOpacity() const { return process().gumActorOpacity; }

// ---- Presets -----------------------------------------------------------------------------------------

namespace {

// A surface cell "c v": the clipped form gets v and the surface 0 when the surface is clipped,
// else the surface gets v and the clipped form 0.
void clippedOr(SRViewMXAdd& add, int surface, double value) {
    const bool clipped = surface == 0 ? add.mx_isClippedIso0() : add.mx_isClippedIso1();
    if (surface == 0) {
        add.setISOSurfaceOpacity(clipped ? 0.0 : value);
        add.setClippedISOSurfaceOpacity(clipped ? value : 0.0);
    } else {
        add.setISO1SurfaceOpacity(clipped ? 0.0 : value);
        add.setClippedISO1SurfaceOpacity(clipped ? value : 0.0);
    }
}

void surfaceAt(SRViewMXAdd& add, int surface, double value) {
    if (surface == 0) {
        add.setISOSurfaceOpacity(value);
        add.setClippedISOSurfaceOpacity(value);
    } else {
        add.setISO1SurfaceOpacity(value);
        add.setClippedISO1SurfaceOpacity(value);
    }
}

void implantGroups(SRViewMXAdd& add, double implants, double tubes, double lines, double axisLines) {
    add.setImplantActorsOpacity(implants);
    add.setImplantTubeActorsOpacity(tubes);
    add.setImplantLineActorsOpacity(lines);
    add.setImplantDirectionLineActorsOpacity(axisLines);
}

void slots0To3(SRViewMXAdd& add, double s0, double s1, double s2, double s3) {
    add.setOpacity(s0, MXImportedActorStudyModel);
    add.setOpacity(s1, MXImportedActorWaxUp);
    add.setOpacity(s2, MXImportedActorAntagonist);
    add.setOpacity(s3, MXImportedActorBite);
}

// The guide's model slot g at 1, the other of slots 0 and 1 at 0.
void guideSlotOnly(SRViewMXAdd& add) {
    const int g = add.indexOfImportedActorForDrillGuide();
    add.setOpacity(1.0, g);
    add.setOpacity(0.0, g == MXImportedActorStudyModel ? MXImportedActorWaxUp : MXImportedActorStudyModel);
}

}  // namespace

void SRViewMXAdd::setOpacityPresetDefault() {
    {
        HeldUpdates held(view_);
        if (mx_isIso1()) {
            surfaceAt(*this, 0, 0.0);
            clippedOr(*this, 1, 1.0);
        } else if (mx_isIso0()) {
            clippedOr(*this, 0, 1.0);
        } else {
            clippedOr(*this, 0, 1.0);
            clippedOr(*this, 1, 1.0);
        }
        MXGuideServices* g = guides();
        const std::shared_ptr<MXDrillGuide> guide = g ? g->getDrillGuide(view_) : nullptr;
        if (guide && guide->type == MXDrillGuideTypeBoneSupported && mx_isIso0()) {
            clippedOr(*this, 0, 1.0);
            surfaceAt(*this, 1, 0.0);
        }
        implantGroups(*this, 1.0, 0.7, 1.0, 1.0);
        setUndercutsActorOpacity(1.0);
        slots0To3(*this, mx_isUndercutsModel() ? 0.0 : 1.0, 1.0, 1.0, 0.0);
        setDrillGuideActorOpacity(0.5);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.7);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(1.0);
        setGumActorOpacity(1.0);
    }
    setTransparencyPreset(1);
}

void SRViewMXAdd::setOpacityPresetForImportedObjectAtIndex(int slot) {
    const bool workingModel = slot == MXImportedActorStudyModel;
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        clippedOr(*this, 1, 0.5);
        implantGroups(*this, 1.0, 0.7, 1.0, 1.0);
        setOpacity(workingModel ? 1.0 : 0.0, MXImportedActorStudyModel);
        setOpacity(workingModel ? 0.0 : 1.0, MXImportedActorWaxUp);
        setTransparencyPreset(workingModel ? 2 : 3);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
}

void SRViewMXAdd::setOpacityPresetTSDrillGuideDrawing() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.0, 1.0, 1.0);
        guideSlotOnly(*this);
        setOpacity(0.0, MXImportedActorAntagonist);
        setOpacity(0.0, MXImportedActorBite);
        setDrillGuideActorOpacity(0.5);
        setDrillGuide3DPointActorsOpacity(1.0);
        setNerveActorsOpacity(0.0);
        setUndercutsActorOpacity(1.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(4);
}

void SRViewMXAdd::setOpacityPresetBSDrillGuideDrawing() {
    {
        HeldUpdates held(view_);
        clippedOr(*this, 0, 1.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 1.0, 0.0, 1.0, 1.0);
        slots0To3(*this, 0.0, 0.0, 0.0, 0.0);
        setDrillGuideActorOpacity(0.5);
        setDrillGuide3DPointActorsOpacity(1.0);
        setNerveActorsOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(5);
}

void SRViewMXAdd::setOpacityPresetDrillGuide() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.0, 1.0, 1.0);
        slots0To3(*this, 0.0, 0.0, 0.0, 0.0);
        setDrillGuideActorOpacity(1.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setUndercutsActorOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(6);
}

void SRViewMXAdd::setOpacityPresetICPModelOnISO() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        clippedOr(*this, 1, 1.0);
        implantGroups(*this, 0.5, 0.0, 1.0, 1.0);
        guideSlotOnly(*this);
        setOpacity(0.0, MXImportedActorAntagonist);
        setOpacity(0.0, MXImportedActorBite);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setUndercutsActorOpacity(1.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(7);
}

void SRViewMXAdd::setOpacityPresetICPModelOnModel() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.0, 1.0, 1.0);
        slots0To3(*this, 1.0, 1.0, 0.0, 0.0);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(8);
}

void SRViewMXAdd::setOpacityPresetForICPMode(long icpMode) {
    if (icpMode == 0) {
        setOpacityPresetICPModelOnISO();
        return;
    }
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.0, 1.0, 1.0);
        slots0To3(*this, 1.0, 1.0, 0.0, 0.0);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        switch (icpMode) {
        case 1: slots0To3(*this, 1.0, 1.0, 0.0, 0.0); break;
        case 2: {
            guideSlotOnly(*this);
            setOpacity(0.0, MXImportedActorAntagonist);
            setOpacity(1.0, MXImportedActorBite);
            break;
        }
        case 3: slots0To3(*this, 0.0, 0.0, 1.0, 1.0); break;
        default: platform::logError(QStringLiteral("setOpacityPresetForICPMode wrong ICPMode")); break;
        }
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(8);
}

void SRViewMXAdd::setOpacityPresetClippingPlane() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.0, 0.0, 0.0);
        slots0To3(*this, 0.0, 0.0, 0.0, 0.0);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setUndercutsActorOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(0.0);
        setGumActorOpacity(0.0);
    }
    setTransparencyPreset(9);
}

void SRViewMXAdd::setOpacityPresetBarDesign() {
    {
        HeldUpdates held(view_);
        surfaceAt(*this, 0, 0.0);
        surfaceAt(*this, 1, 0.0);
        implantGroups(*this, 0.5, 0.5, 0.0, 0.0);
        slots0To3(*this, 0.0, 0.0, 0.0, 0.0);
        for (int slot = 4; slot <= 6; ++slot) setOpacity(0.0, slot);
        setDrillGuideActorOpacity(0.0);
        setDrillGuide3DPointActorsOpacity(0.0);
        setNerveActorsOpacity(0.0);
        setUndercutsActorOpacity(0.0);
        setCurvedPathActorsOpacity(0.0);
        setToothActorsOpacity(1.0);
        setGumActorOpacity(1.0);
    }
    setTransparencyPreset(10);
}

void SRViewMXAdd::setOpacityPresetBoolean() {
    HeldUpdates held(view_);
    surfaceAt(*this, 0, 0.0);
    surfaceAt(*this, 1, 0.0);
    implantGroups(*this, 0.0, 0.0, 0.0, 0.0);
    slots0To3(*this, 0.0, 0.0, 0.0, 0.0);
    for (int slot = 4; slot <= 6; ++slot) setOpacity(1.0, slot);
    setDrillGuideActorOpacity(0.0);
    setDrillGuide3DPointActorsOpacity(0.0);
    setNerveActorsOpacity(0.0);
    setUndercutsActorOpacity(0.0);
    setCurvedPathActorsOpacity(0.0);
    setToothActorsOpacity(0.0);
    setGumActorOpacity(0.0);
}

void SRViewMXAdd::setOpacityPresetExtractorModeOn() {
    MXSRViewProcessState& p = process();
    p.extractPreviewModeOn = true;
    p.studyModelOpacityBeforeExtractorMode = getOpacityForImportedActorAtIndex(MXImportedActorStudyModel);
    p.waxUpModelOpacityBeforeExtractorMode = getOpacityForImportedActorAtIndex(MXImportedActorWaxUp);
    setOpacity(0.0, MXImportedActorStudyModel);
    setOpacity(0.0, MXImportedActorWaxUp);
    setToothActorsToExtractOpacity(0.5);
}

void SRViewMXAdd::setOpacityPresetExtractorModeOff() {
    MXSRViewProcessState& p = process();
    setOpacity(p.studyModelOpacityBeforeExtractorMode, MXImportedActorStudyModel);
    setOpacity(p.waxUpModelOpacityBeforeExtractorMode, MXImportedActorWaxUp);
    p.extractPreviewModeOn = false;
}

void SRViewMXAdd::applyOpacityPresetWithTag(int tag) {
    switch (tag) {
    case 1: setOpacityPresetDefault(); break;
    case 2: setOpacityPresetForImportedObjectAtIndex(MXImportedActorStudyModel); break;
    case 3: setOpacityPresetForImportedObjectAtIndex(MXImportedActorWaxUp); break;
    case 4: setOpacityPresetTSDrillGuideDrawing(); break;
    case 5: setOpacityPresetBSDrillGuideDrawing(); break;
    case 6: setOpacityPresetDrillGuide(); break;
    case 7: setOpacityPresetICPModelOnISO(); break;
    case 8: setOpacityPresetICPModelOnModel(); break;
    case 9: setOpacityPresetClippingPlane(); break;
    case 10: setOpacityPresetBarDesign(); break;
    default: break;
    }
}

// ---- The saved copy ----------------------------------------------------------------------------------

void SRViewMXAdd::_saveCurrentActorsOpacity() {
    MXSRViewProcessState& p = process();
    MXSRViewProcessState::SavedOpacities& saved = p.previous;
    saved.iso0 = getIso0SurfaceOpacity();
    saved.iso1 = getIso1SurfaceOpacity();
    saved.clippedIso0 = getClippedIso0SurfaceOpacity();
    saved.clippedIso1 = getClippedIso1SurfaceOpacity();
    saved.implants = p.implantActorsOpacity;
    saved.tubes = p.implantTubeActorsOpacity;
    saved.lines = p.implantLineActorsOpacity;
    saved.directionLines = p.implantDirectionLineActorsOpacity;
    saved.drillGuideLite = p.drillGuideLiteActorsOpacity;
    saved.drillGuide3DPoints = p.drillGuide3DPointActorsOpacity;
    for (int slot = 0; slot < 4; ++slot) saved.models[size_t(slot)] = getOpacityForImportedActorAtIndex(slot);
    saved.nerves = p.nerveActorsOpacity;
    saved.gum = p.gumActorOpacity;
    saved.teethMaxillary = p.toothActorsOpacityMaxillary;
    saved.teethMandibular = p.toothActorsOpacityMandibular;
    saved.undercuts = getUndercutsActorOpacity();
}

void SRViewMXAdd::loadPreviousActorsOpacity() {
    const MXSRViewProcessState::SavedOpacities saved = process().previous;
    setISOSurfaceOpacity(saved.iso0);
    setISO1SurfaceOpacity(saved.iso1);
    setClippedISOSurfaceOpacity(saved.clippedIso0);
    setClippedISO1SurfaceOpacity(saved.clippedIso1);
    implantGroups(*this, saved.implants, saved.tubes, saved.lines, saved.directionLines);
    MXGuideServices* g = guides();
    setDrillGuideActorOpacity(g && g->isRenderedDrillGuide(view_) ? 1.0 : saved.drillGuideLite);
    setDrillGuide3DPointActorsOpacity(saved.drillGuide3DPoints);
    for (int slot = 0; slot < 4; ++slot) setOpacity(saved.models[size_t(slot)], slot);
    setNerveActorsOpacity(saved.nerves);
    setTransparencyPreset(0);
    setGumActorOpacity(saved.gum);
    setToothActorsOpacity(saved.teethMaxillary, true);
    setToothActorsOpacity(saved.teethMandibular, false);
    setUndercutsActorOpacity(saved.undercuts);
}

// ---- Toggles -----------------------------------------------------------------------------------------

void SRViewMXAdd::toggleImportedActorOpacity() { toggleOpacityForActorAtIndex(MXImportedActorStudyModel); }

void SRViewMXAdd::toggleImportedActor2Opacity() { toggleOpacityForActorAtIndex(MXImportedActorWaxUp); }

void SRViewMXAdd::toggleOpacityForActorAtIndex(int slot) {
    MXModelServices* m = models();
    if (!m || !m->importedActorAtIndex(view_, slot)) return;
    const double current = getOpacityForImportedActorAtIndex(slot);
    setOpacity(current == 1.0 ? 0.5 : current == 0.5 ? 0.0 : 1.0, slot);
    shouldUpdateDisplayWindowController();
}

// ---- The display panel -------------------------------------------------------------------------------

void SRViewMXAdd::showOpacityPanel() {
    MXSRViewPlanState& s = state();
    if (!s.displayWindowController) s.displayWindowController = std::make_unique<MXSRDisplayWindowController>(view_);
    s.displayWindowController->showWindow(kPanelWindowLevel);
    s.displayWindowController->configure();
}

MXSRDisplayWindowController* SRViewMXAdd::displayWindowController() const { return state().displayWindowController.get(); }

}  // namespace mx
