// The arch of teeth laid along a teeth path picked on the scan, and the tooth window.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>

#include <memory>
#include <vector>

#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "apps/demo/steps/TeethPathPoints.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/view3d/MX3DPointTool.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

// Lays an arch of teeth on the working model and pictures it, then pictures the tooth window in a
// separate step. The jaw and tooth count go into the view's teeth record, computed points are fed
// one by one to the path tool, and the teeth laid are read back from the view's actor set. With a
// model present, teethArch returns whether the picture was saved, even when no tooth was laid. The
// window step needs only the view and a menu command.
bool teethArch(Demo& demo, const QString& picture) {
    demo.filter->view3DWindow().openSRViewer();
    settle();
    SRView* view = demo.filter->getSRView();
    mx::SRViewMXModels models(view);
    vtkSmartPointer<vtkPolyData> model = view ? models.worldMeshAtIndex(mx::MXImportedActorStudyModel) : nullptr;
    if (!model) {
        say(QStringLiteral("  *** no working model for the teeth"));
        return false;
    }
    const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
    mx::SRViewMXTooth tooth(view);
    std::shared_ptr<mx::MX3DTeeth> arch = tooth.get3DTeeth();
    // A teeth record already on the view is reused with its other settings; a new one is made only
    // when there is none.
    if (!arch) {
        arch = std::make_shared<mx::MX3DTeeth>();
        tooth.set3DTeeth(arch);
    }
    arch->isMaxillary = maxillary;
    // Jaw and count are set before the tool gets its points, since the arch is laid out along
    // them.
    arch->numberOfTeeth = 14;
    QElapsedTimer clock;
    clock.start();
    const std::vector<mxdemo::Point> points = mxdemo::teethPathPoints(model, maxillary, 7);
    mx::SRViewMXToothPath path(view);
    path.startMXTeethPointTool();
    for (const mxdemo::Point& p : points) path.addTeethPathPoint(p.data());
    settle();
    QStringList picked;
    for (const mxdemo::Point& p : points) picked << QStringLiteral("(%1, %2, %3)").arg(p[0], 0, 'f', 1).arg(p[1], 0, 'f', 1).arg(p[2], 0, 'f', 1);
    say(QStringLiteral("  %1 jaw; %2 teeth-path points on the scan: %3")
            .arg(maxillary ? QStringLiteral("maxillary") : QStringLiteral("mandibular"))
            .arg(points.size())
            .arg(picked.join(QStringLiteral(" "))));
    // The teeth laid, in the order of the arch's actors.
    QStringList numbers;
    const mx::teeth::ActorSet* set = mx::teeth::actorsOf(view);
    if (set)
        for (const mx::MXActorPtr& actor : set->toothArchActors) {
            // toothActorNumbers runs parallel to toothActors, not to toothArchActors: an arch
            // actor found at index 3 of toothActors takes number 3 of that list. An actor without
            // a match is left out of the count.
            const qsizetype index = set->toothActors.indexOf(actor);
            if (index >= 0 && index < set->toothActorNumbers.size()) numbers << set->toothActorNumbers[index];
        }
    say(QStringLiteral("  %1 teeth laid (%2 s)%3")
            .arg(numbers.size())
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
            .arg(numbers.isEmpty() ? QString() : QStringLiteral(", shape numbers: ") + numbers.join(QLatin1Char(' '))));
    if (numbers.isEmpty()) say(QStringLiteral("  *** the step failed: no tooth was laid"));

    // The working model, see-through, with the teeth and the path's spheres alone, from the
    // occlusal side and a little from the front.
    std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel)};
    // Every tooth actor of the view is shown, including those outside the arch.
    if (set) shown.insert(shown.end(), set->toothActors.begin(), set->toothActors.end());
    if (mx::MX3DPointTool* tool = path.teethPathPointTool())
        shown.insert(shown.end(), tool->point3DActorArray().begin(), tool->point3DActorArray().end());
    mx::SRViewMXAdd add(view);
    // Read before the change and put back whether or not the picture was saved, so later steps see
    // the model as it was.
    const double modelOpacity = add.getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel);
    add.setOpacity(0.6, mx::MXImportedActorStudyModel);
    const bool saved = occlusalPictureOf(view, shown, model, maxillary, picture);
    add.setOpacity(modelOpacity, mx::MXImportedActorStudyModel);
    return saved;
}

bool toothWindowPicture(Demo& demo, const QString& picture) {
    SRView* view = demo.filter->getSRView();
    if (!view) return false;
    demo.filter->menu().runCommand(QStringLiteral("_add3DTooth"));
    settle();
    QWidget* window = nullptr;
    // The window is recognised by its archTab child, and hidden ones are passed over; if several
    // match, the last one found is used.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("archTab"))) window = top;
    if (!window) {
        say(QStringLiteral("  *** no tooth window"));
        return false;
    }
    if (QTabWidget* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabView")))
        tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("archTab")));
    // Lets the tab change be laid out and painted before the window is grabbed.
    settle();
    // Qt does not create missing folders when it writes an image, so the picture's folder is made
    // first.
    QDir().mkpath(QFileInfo(picture).absolutePath());
    return grab(window, picture);
}

}  // namespace mxdemo
