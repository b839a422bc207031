// The wax-up of the arch's teeth with the working model.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/TeethWaxUp.h"

namespace mxdemo {

namespace {

// An STL file written through the models' export, its save panel answered with `path`.
bool exportMesh(Demo& demo, SRView* view, vtkPolyData* mesh, const QString& title, const QString& path) {
    // Removing the old file first makes its existence afterwards proof that this export wrote it.
    QFile::remove(path);
    // The answer must be in place before the export asks for a path, and is cleared afterwards so
    // that it does not reach a later panel.
    demo.answers.folder = path;
    mx::models::Export(view).exportSTLPolydata(mesh, title);
    demo.answers.folder.clear();
    const bool ok = QFile::exists(path);
    say(ok ? QStringLiteral("  STL: %1").arg(path) : QStringLiteral("  *** not exported: %1").arg(path));
    return ok;
}

}  // namespace

// Starts the build through the menu command, waits for it, then reads the result from the wax-up's
// model slot. A timeout, a missing mesh or a mesh without cells ends the step before anything is
// exported.
bool waxUp(Demo& demo, const QDir& out) {
    say(QStringLiteral("6h. The wax-up: the arch's teeth united with the working model, into model slot 1"));
    SRView* view = demo.filter->getSRView();
    if (!view) return false;
    QElapsedTimer clock;
    clock.start();
    demo.filter->menu().runCommand(QStringLiteral("_buildWaxUp"));
    settle();
    // The same running flag serves the temporary crown's build. The limit of 600,000 ms is ten
    // minutes.
    const bool ended = waitFor([] { return !mx::teeth::WaxUpBuild::isWaxUpBuildRunning(); }, 600000);
    settle();
    mx::SRViewMXModels models(view);
    // The slot is read only once the wait is over, as the mesh is the build's product.
    vtkSmartPointer<vtkPolyData> mesh = models.worldMeshAtIndex(mx::MXImportedActorWaxUp);
    say(QStringLiteral("  wax-up: %1 triangles (%2 s)").arg(mesh ? mesh->GetNumberOfCells() : 0).arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
        say(QStringLiteral("  *** no wax-up in slot 1"));
        return false;
    }
    bool ok = exportMesh(demo, view, mesh, QStringLiteral("waxup"), out.filePath(QStringLiteral("waxup.stl")));
    const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
    // The picture call comes before "&& ok", so a failed export does not prevent it, while either
    // failure makes the step return false.
    ok = occlusalPictureOf(view, {models.importedActorAtIndex(mx::MXImportedActorWaxUp)}, mesh, maxillary,
                           out.filePath(QStringLiteral("waxup.png"))) && ok;
    return ok;
}

}  // namespace mxdemo
