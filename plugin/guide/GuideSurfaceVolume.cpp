/*
 * Connects a view's surface volume machine to that view. The machine lives in the view's guide
 * state: of() makes one when there is none, while readyType() and discard() use what is there and
 * make nothing. The hooks passed in by make() read the guide record, the models and the actors
 * when the machine calls them, so each computation works on the state of that moment. A finished
 * volume leads back to the preview and then to the record's editor. refreshArchWithDelay() runs
 * the same cycle from a discarded volume.
 */
#include "plugin/guide/GuideSurfaceVolume.h"

#include <QPointer>
#include <QString>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/logic/BoneRegion.h"
#include "plugin/guide/GuideEdits.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSROpacity.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx::guide {

namespace {

MXGuideViewState& stateOf(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

// The mapper's mesh of `actor` (shared arrays, so the worker reads it without a deep copy) and the
// actor's matrix; false when the actor shows no mesh.
bool takeMesh(vtkActor* actor, SurfaceSource& source) {
    vtkMapper* mapper = actor ? actor->GetMapper() : nullptr;
    auto* mesh = mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
    // Up to here the source is untouched, so a caller that ignores the result passes on a source
    // without a mesh.
    if (!mesh || mesh->GetNumberOfPoints() == 0) return false;
    source.mesh = vtkSmartPointer<vtkPolyData>::New();
    // The copy is an object of its own that shares the arrays: giving the actor's mesh other
    // arrays leaves the copy as it was, but writing into the arrays in place would show in it too.
    source.mesh->ShallowCopy(mesh);
    vtkMatrix4x4* matrix = actor->GetMatrix();
    // Row by row: element (i, j) lands at 4 * i + j, so the x translation, element (0, 3), is at
    // index 3.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) source.matrix[4 * i + j] = matrix->GetElement(i, j);
    return true;
}

}  // namespace

std::shared_ptr<SurfaceVolume> SurfaceVolumeHost::of(SRView* view) {
    MXGuideViewState& state = stateOf(view);
    // make() stores the machine in the same state object, so the reference taken above already
    // sees it on return.
    if (!state.surfaceVolume) make(view, SurfaceVolume::dispatchExecutor());
    return state.surfaceVolume;
}

std::shared_ptr<SurfaceVolume> SurfaceVolumeHost::make(SRView* view, SurfaceVolume::Executor executor,
                                                       std::function<void(MXVolumeContext&)> tune) {
    SurfaceVolume::Hooks hooks;
    // The hooks can run after the view is gone. The QPointer is null then, and each hook that
    // needs the view tests it first.
    QPointer<SRView> target(view);
    hooks.source = [target] { return target ? sourceFor(target.data()) : SurfaceSource(); };
    // The preview asked for while the volume was computed; the ready volume announced.
    hooks.previewReady = [target] {
        if (!target) return;
        Preview(target.data()).generate(true);
        editorOf(target.data()).surfaceVolumeReady();
    };
    // A fresh context for each call. `tune` runs last, so it can replace the alert as well as the
    // other settings.
    hooks.context = [tune] {
        MXVolumeContext context;
        context.alert = [](const std::string& title, const std::string& message) {
            SRViewMXAdd::alertWithLocalizedTitle(QString::fromStdString(title), QString::fromStdString(message));
        };
        if (tune) tune(context);
        return context;
    };
    // A computation that stopped on an error: the guide has no surface to rest on until the next
    // preview computes it again.
    hooks.failed = [](const std::string& reason) {
        // The reason is filled in after the translation, so the text looked up stays the same for
        // every error.
        SRViewMXAdd::alertWithLocalizedTitle(
            QStringLiteral("Drill Guide Surface Not Computed"),
            MXLocalization::localizedString(QStringLiteral("The surface the Drill Guide rests on could not be computed (%1). Please "
                                                           "try again; when memory is short, set a coarser resolution or close other "
                                                           "programs."))
                .arg(QString::fromStdString(reason)));
    };
    MXGuideViewState& state = stateOf(view);
    state.surfaceVolume = SurfaceVolume::create(std::move(executor), std::move(hooks));
    return state.surfaceVolume;
}

void SurfaceVolumeHost::compute(SRView* view) { of(view)->compute(); }

void SurfaceVolumeHost::discard(SRView* view) {
    if (const auto& volume = stateOf(view).surfaceVolume) volume->discard();
}

long SurfaceVolumeHost::readyType(SRView* view) {
    const auto& volume = stateOf(view).surfaceVolume;
    return volume ? volume->readyType() : 0;
}

SurfaceSource SurfaceVolumeHost::sourceFor(SRView* view) {
    SurfaceSource source;
    const std::shared_ptr<MXDrillGuide> guide = stateOf(view).drillGuide;
    MXModelServices* models = MXModelServices::shared();
    // Without the model services the jaw counts as maxillary.
    source.maxillary = models ? models->isMaxillary(view) : true;
    // Without a guide record the spacing, top thickness and angle keep the defaults of
    // SurfaceSource.
    if (guide) {
        guide->getLRSpacing(source.spacing);
        source.topThickness = guide->topThickness();
        source.angleX = guide->angleX();
    }
    // The type is read back from the limits row, so a missing guide takes the type of the row
    // returned for the undefined type. The bone case reads the guide record, so that row has to
    // rest on the model.
    source.type = drillGuideLimitsRow(guide ? guide->type() : MXDrillGuideTypeUndefined).type;
    switch (drillGuideLimitsRow(source.type).support) {
    case MXDrillGuideSupport::Bone:
        // The bone surface, reduced later to its region the guide nodes rest on.
        source.nodes = BoneRegion::nodesOf(*guide);
        takeMesh(view->iso(0), source);
        return source;
    case MXDrillGuideSupport::Model: break;
    }
    // The guide model: the working model, else the wax-up.
    if (models) {
        vtkActor* model = models->importedActorAtIndex(view, MXImportedActorStudyModel);
        // The wax-up is taken when the working model has no actor; an actor that has no mesh is
        // not replaced by it.
        if (!model) model = models->importedActorAtIndex(view, MXImportedActorWaxUp);
        takeMesh(model, source);
    }
    return source;
}

void SurfaceVolumeHost::refreshArchWithDelay(SRView* view, bool hide) {
    const QString group = QStringLiteral("guide");
    // Read before the arch is hidden: afterwards it would be 0 and the arch would stay invisible.
    const double opacity = view3d::Opacity::get(view, group);
    if (hide) view3d::Opacity::set(view, group, 0.0);
    // The old volume goes before the preview is asked for, so that the preview cannot be built on
    // it.
    of(view)->discard();
    Preview(view).generate(true);
    if (hide) {
        QPointer<SRView> target(view);
        platform::Dispatch::after(0.3, [target, opacity] {
            if (target) endRefreshWithOpacity(target.data(), opacity);
        });
    }
}

void SurfaceVolumeHost::endRefreshWithOpacity(SRView* view, double opacity) {
    view3d::Opacity::set(view, QStringLiteral("guide"), opacity);
}

}  // namespace mx::guide
