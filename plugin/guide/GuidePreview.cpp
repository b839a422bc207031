#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideUndercuts.h"

#include <QSet>
#include <QString>

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>

#include "host/surface/SRView.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLog.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideAlerts.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideQueries.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/GuideUndo.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/guide/logic/NodeSolids.h"
#include "plugin/guide/logic/PreviewArch.h"
#include "plugin/guide/logic/SleeveShapes.h"
#include "plugin/guide/logic/Sleeves.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXAdd.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx::guide {

namespace {

MXGuideViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

// The preview's look: red, neither pickable nor draggable.
void previewLook(vtkActor* actor) {
    actor->GetProperty()->SetColor(1.0, 0.0, 0.0);
    actor->PickableOff();
    actor->DragableOff();
}

vtkPolyDataMapper* mapperOf(vtkActor* actor) { return actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr; }

double previewOpacity() { return view3d::Opacity::stored(QStringLiteral("guidePreview")); }

MXVolumeContext previewContext() {
    MXVolumeContext context;
    context.alert = [](const std::string& title, const std::string& message) {
        SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
    };
    return context.withoutCancelFlags();
}

void removeStaleSleeveActors(SRView* view, const QSet<QString>& drawn) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view);
    if (!s.actors) return;
    // Sections that no longer qualify (the implant deleted, left out of the guide, its sleeve no
    // longer valid): their rings and outlines go from the registry and the renderer.
    ActorSet& set = s.actors->part<ActorSet>();
    for (const QString& key : set.sleeveActors.keys())
        if (!drawn.contains(key)) Actors(view).deleteSleeve(key);
    for (const QString& key : set.sleeveOutlineActors.keys())
        if (!drawn.contains(key)) Actors(view).deleteSleeveOutline(key);
    // An anchor connector joins a sleeve the guide holds; one whose sleeve went goes with it.
    MXActorDictionary& connectors = s.actors->anchorConnectorsActorDic;
    for (const QString& key : connectors.keys()) {
        if (drawn.contains(key)) continue;
        if (const MXActorPtr actor = connectors.value(key)) SRViewMXPolydata(view).mx_deleteActor(actor);
        connectors.remove(key);
    }
}

}  // namespace

Preview::Preview(SRView* view) : view_(view) {}

void Preview::generate(bool preview) {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    MXGuideViewState& state = stateOf(view_);
    const std::shared_ptr<MXDrillGuide> guide = state.drillGuide;
    if (!guide) return;
    // Outside the guide modes an undefined guide has nothing to show.
    if (guide->type() == MXDrillGuideTypeUndefined && !Modes::isGuideMode(s.mode))
        return;
    // Any call during a build cancels it.
    if (Build(view_).interceptDuringBuild()) return;
    // A build announces its change once its questions are answered (Build::generate): nothing
    // announced before it may be delivered behind its alerts.
    if (preview) RecordEditor(guide.get(), view_).previewAsked();
    if (guide->isDeletingDrillActors) return;
    if (!preview) {
        Build(view_).generate();
        return;
    }
    if (!s.actors) return;
    const int n = guide->nodeCount();
    const std::shared_ptr<SurfaceVolume> volume = SurfaceVolumeHost::of(view_);
    if (!volume->volume() && n > 0) {
        // The preview follows when the volume is ready.
        volume->requestPreviewAfter();
        volume->compute();
        return;
    }
    // The checks a final request runs too: the node count, the type, the model to rest on.
    if (!Build(view_).commonChecks(*guide)) return;

    RecordEditor editor(guide.get(), view_);
    editor.showPreview();
    Actors(view_).deleteBuiltActor();
    Build(view_).builtGuideRemoved();
    if (n > 1) {
        const vtkSmartPointer<vtkPolyData> arch = archFromCurrentNodes(true);
        if (!arch || arch->GetNumberOfPoints() == 0) return;
        MXActorDictionary& named = s.actors->actorDictionary;
        vtkActor* actor = named.value(QString::fromLatin1(MXSRDrillArchActor)).Get();
        if (!actor) {
            platform::log(QStringLiteral("Create arch actor"));
            vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
            if (!made) return;
            previewLook(made);
            named.insert(QString::fromLatin1(MXSRDrillArchActor), made);
            actor = made.Get();
        }
        vtkPolyDataMapper* mapper = mapperOf(actor);
        if (guide->showScalarDistance) {
            // The distance to the antagonist, shown once; the mapper keeps its colouring after.
            editor.scalarDistanceShown();
            if (mapper) {
                mapper->ScalarVisibilityOn();
                mapper->SetScalarRange(-0.2, 0.2);
            }
        }
        if (mapper) {
            mapper->SetInputData(arch);
            mapper->Update();
        }
        actor->GetProperty()->SetOpacity(previewOpacity());
    }
    updateInfo();
    if (!drawSleeveRings()) return;
    editor.previewShown();
    view_->setNeedsDisplay(true);
}

bool Preview::drawSleeveRings() {
    MXSRViewPlanState& s = MXSRViewPlanState::forView(view_);
    if (!s.actors) return false;
    const SleeveSelection& sleeves = guideSleeves();
    ActorSet& set = s.actors->part<ActorSet>();
    // The rings follow their implants whether the guide window is shown or not: a ring left where
    // the implant was would show a guide that is not the plan when the window opens again.
    Undo::setEnabled(false);
    QSet<QString> drawn;
    for (const SleeveEntry& entry : sleeves.taken) {
        if (!entry.sleeve) {
            platform::log(QStringLiteral("***** Error: no drillSleeve in generateDrillGuideForPreview:"));
            continue;
        }
        const MXDrillSleeve& sleeve = *entry.sleeve;
        double start[3], end[3];
        sleeve.axisSegment(start, end);
        const vtkSmartPointer<vtkPolyData> ring =
            SleeveShapes::ring(sleeve.innerRadius() * double(sleeve.fitFactor()), sleeve.outerRadius(), start, end);
        vtkActor* actor = set.sleeveActors.value(entry.key).Get();
        if (!actor) {
            vtkSmartPointer<vtkActor> made = SRViewMXPolydata(view_).actorFromOsiriX();
            if (!made) continue;
            previewLook(made);
            set.sleeveActors.insert(entry.key, made);
            actor = made.Get();
        }
        if (vtkPolyDataMapper* mapper = mapperOf(actor)) {
            mapper->SetInputData(ring);
            mapper->Update();
        }
        actor->GetProperty()->SetOpacity(previewOpacity());
        Actors(view_).renderSleeveOutline(entry.key);
        drawn.insert(entry.key);
    }
    removeStaleSleeveActors(view_, drawn);
    Undo::setEnabled(true);
    return true;
}

const SleeveSelection& Preview::guideSleeves() {
    if (!sleeves_) {
        sleeves_ = selectSleeves(Queries::records(), false);
        // Every preview names the implants the guide goes without; the user hears of each once.
        MXGuideViewState& state = stateOf(view_);
        state.sleevesLeftOut = sleeves_->leftOut;
        QStringList untold;
        for (const QString& implant : sleeves_->leftOut)
            if (!state.sleevesLeftOutTold.contains(implant)) untold.append(implant);
        state.sleevesLeftOutTold = sleeves_->leftOut;
        if (!untold.isEmpty()) Alerts::implantsLeftOut(untold);
    }
    return *sleeves_;
}

vtkSmartPointer<vtkPolyData> Preview::archFromCurrentNodes(bool preview) {
    const std::shared_ptr<MXDrillGuide> guide = stateOf(view_).drillGuide;
    if (!guide) return nullptr;
    const int n = guide->nodeCount();
    const std::shared_ptr<SurfaceVolume> volume = SurfaceVolumeHost::of(view_);
    ArchInput input;
    input.surface = volume->volume();
    if (!input.surface) {
        // (PreviewArch::build logs the start when it runs.)
        platform::log(QStringLiteral("Start _archFromCurrentNodes"));
        if (n >= 2) {
            volume->requestPreviewAfter();
            platform::logError(QStringLiteral("_drillGuideSurfaceVolumeData is not ready"));
        }
        return nullptr;
    }
    const bool maxillary = Queries::isMaxillary(view_);
    guide->getLRSpacing(input.spacing);
    input.clipBoxes = NodeSolids::clipBoxes(guide.get(), maxillary);
    if (stateOf(view_).palatalMucosaSupported) input.palatal = NodeSolids::palatal(guide.get(), maxillary);
    if (preview)
        for (const SleeveEntry& entry : guideSleeves().taken)
            if (entry.sleeve)
                if (vtkSmartPointer<vtkPolyData> tube = SleeveShapes::topTube(*entry.sleeve, guide->thickness(), true))
                    input.holes.push_back(tube);
    input.thickness = guide->thickness();
    if (guide->showScalarDistance && Queries::hasModel(view_, MXImportedActorAntagonist))
        input.antagonist = SRViewMXPolydata(view_).mxp_polyDataFromImportedActorAtIndex(MXImportedActorAntagonist);
    input.maxillary = maxillary;
    MXVolumeContext context = previewContext();
    return PreviewArch::build(input, context);
}

void Preview::updateInfo() {
    // Sized on the bounds the build plans, so that the resolution shown is the one built.
    Build(view_).updateInfo();
}

UndercutOptions Preview::undercutOptions(SRView* view) { return UndercutsView(view).infoOptions(); }

}  // namespace mx::guide
