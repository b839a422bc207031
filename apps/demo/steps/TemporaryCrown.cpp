// A temporary crown over the implant of the first gap.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethArch.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mxdemo {

bool temporaryCrown(Demo& demo, const QDir& out) {
    SRView* view = demo.filter->getSRView();
    if (!view || demo.gaps.empty()) return false;
    const Gap& gap = demo.gaps.front();
    say(QStringLiteral("6i. A temporary crown over the implant of tooth %1").arg(gap.number));
    mx::SRViewMXModels models(view);
    vtkSmartPointer<vtkPolyData> model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    if (!model) return false;
    mx::teeth::Arch(view).deleteToothPath();
    const N3Vector gum = nearestOn(model, gap.crest);
    const double at[3] = {gum.x, gum.y, gum.z};
    const QString shape = QString::number(gap.number) + QLatin1Char('1');
    if (!mx::teeth::Placement(view).addToothAtPoint(at, shape, true)) {
        say(QStringLiteral("  *** no crown placed"));
        return false;
    }
    demo.filter->menu().runCommand(QStringLiteral("_buildTemporaryCrown"));
    settle();
    mx::MXToothExport* window = mx::teeth::Crown(view).toothExportWindow();
    if (!window) {
        say(QStringLiteral("  *** no temporary crown window"));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    window->generateCrown();
    settle();
    const bool ended = waitFor([] { return !mx::teeth::WaxUpBuild::isWaxUpBuildRunning(); }, 600000);
    settle();
    vtkActor* crown = mx::MXSRViewPlanState::forView(view).actors
                          ? mx::MXSRViewPlanState::forView(view).actors->actorDictionary.value(QString::fromLatin1(mx::kTemporaryCrownActorKey)).Get()
                          : nullptr;
    vtkSmartPointer<vtkPolyData> mesh = crown ? mx::SRViewMXPolydata::polyDataFromActor(crown) : nullptr;
    say(QStringLiteral("  crown %1 on the gum at (%2, %3, %4): %5 triangles (%6 s)")
            .arg(shape)
            .arg(gum.x, 0, 'f', 1).arg(gum.y, 0, 'f', 1).arg(gum.z, 0, 'f', 1)
            .arg(mesh ? mesh->GetNumberOfCells() : 0)
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
        say(QStringLiteral("  *** no temporary crown"));
        return false;
    }
    const QString stl = out.filePath(QStringLiteral("TemporaryCrown.stl"));
    QFile::remove(stl);
    demo.answers.folder = stl;
    window->exportCrown();
    demo.answers.folder.clear();
    bool ok = QFile::exists(stl);
    say(ok ? QStringLiteral("  STL: %1").arg(stl) : QStringLiteral("  *** the crown was not exported"));
    std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel), crown};
    const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
    const double occlusal = maxillary ? -1.0 : 1.0;
    // From the cheek's side of the gap and above it.
    const double side = gap.crest.x < 0 ? -1.0 : 1.0;
    const double towards[3] = {side * 0.6, -0.3, occlusal * 0.74}, up[3] = {0.0, 0.0, 1.0};
    ok = pictureOf(view, shown, frameAround(mesh, 8.0), towards, up, out.filePath(QStringLiteral("crown.png")), 1.0) && ok;
    window->windowShouldClose();
    window->close();
    settle();
    return ok;
}

}  // namespace mxdemo
