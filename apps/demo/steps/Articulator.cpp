// The articulator set from three occlusal points and opened.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <vtkActor.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

// Sets the articulator through its own window, opens the jaw by 10 degrees and saves a side view
// of both jaws. The antagonist must be loaded first, since it is the jaw shown opened. Landmark
// tips are projected onto the working model and handed over as the three occlusal points, from
// which the Bonwill triangle height is read to work out the opening typed into the window. The
// antagonist's opacity and visibility are changed just for the picture and restored before
// returning.
bool articulator(Demo& demo, const QDir& out) {
    say(QStringLiteral("6m. The articulator: three occlusal points, the jaw opened by 10 degrees"));
    SRView* view = demo.filter->getSRView();
    if (!view) return false;
    if (!importAntagonist(demo, view)) return false;
    mx::SRViewMXModels models(view);
    vtkSmartPointer<vtkPolyData> model = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    // The count comes first because operator[] on the map would insert a zero tip for an absent
    // tooth, and later steps would take that tooth as present.
    const auto tip = [&demo](int a) { return demo.crownTips.count(a) ? std::optional<N3Vector>(demo.crownTips[a]) : std::nullopt; };
    const auto t41 = tip(41), t31 = tip(31), t11 = tip(11), t21 = tip(21);
    // Lower teeth are preferred, and each landmark falls back separately to its upper counterpart:
    // without a tip for 47 the right molar is 17, whatever was found on the left.
    const auto incisorA = t41 ? t41 : t11, incisorB = t31 ? t31 : t21;
    const auto molarR = tip(47) ? tip(47) : tip(17), molarL = tip(37) ? tip(37) : tip(27);
    if (!model || !incisorA || !incisorB || !molarR || !molarL) {
        say(QStringLiteral("  *** no working model or no landmarks"));
        return false;
    }
    demo.filter->menu().runCommand(QStringLiteral("_showArticulator"));
    settle();
    mx::SRViewMXArticulator articulator(view);
    mx::MXArticulatorWindowController* window = articulator.articulatorWindowController();
    if (!window) {
        say(QStringLiteral("  *** no articulator window"));
        return false;
    }
    window->addOcclusalPoints();
    // The midpoint of two incisor tips generally lies off the surface, so like the molar tips it
    // is moved to the nearest point of the model before it is picked. The points go in as incisal,
    // right molar, left molar.
    const N3Vector incisal = N3VectorScalarMultiply(N3VectorAdd(*incisorA, *incisorB), 0.5);
    for (const N3Vector& p : {incisal, *molarR, *molarL}) {
        const N3Vector s = nearestOn(model, p);
        const double picked[3] = {s.x, s.y, s.z};
        articulator.addOcclusalPoint(picked);
    }
    settle();
    mx::MXArticulator* a = articulator.getArticulator();
    // Incisal travel is taken as the chord of a circle whose radius is the triangle height: 2 h
    // sin(angle / 2), hence 5 degrees for an opening of 10. A height of 100 mm gives 2 x 100 x
    // 0.0872 = 17.4 mm. The height is read after the three points are in, because it depends on
    // them.
    const double opening = 2.0 * a->bonwillTriangleHeight() * std::sin(5.0 * M_PI / 180.0);
    QLineEdit* field = window->field("openingTextField");
    if (!field) return false;
    field->setText(mx::MXArticulatorWindowController::numberText(opening));
    // Setting the text from code does not make a QLineEdit report that editing has finished, so
    // the window's handler is called directly to apply the value.
    window->controlTextDidEndEditing(field);
    settle();
    const platform::Point3D b = a->bonwillPoint();
    say(QStringLiteral("  Bonwill point (%1, %2, %3), triangle height %4 mm; opening %5 mm of incisal travel = %6 degrees")
            .arg(b.x, 0, 'f', 1).arg(b.y, 0, 'f', 1).arg(b.z, 0, 'f', 1)
            .arg(a->bonwillTriangleHeight(), 0, 'f', 1)
            .arg(a->biteOpening(), 0, 'f', 2)
            .arg(a->biteOpeningAngleInRad() * 180.0 / M_PI, 0, 'f', 1));
    // The opened jaw is the point of the picture: the antagonist is shown whole and opaque
    // whatever an earlier step left it at, and put back as it was afterwards.
    vtkActor* opened = models.importedActorAtIndex(mx::MXImportedActorAntagonist);
    mx::SRViewMXAdd add(view);
    const double openedOpacity = add.getOpacityForImportedActorAtIndex(mx::MXImportedActorAntagonist);
    const int openedVisibility = opened->GetVisibility();
    if (!openedVisibility || openedOpacity < 1.0)
        say(QStringLiteral("  the antagonist was %1 (opacity %2): shown opaque for the picture")
                .arg(openedVisibility ? QStringLiteral("visible") : QStringLiteral("hidden"))
                .arg(openedOpacity, 0, 'f', 2));
    add.setOpacity(1.0, mx::MXImportedActorAntagonist);
    opened->VisibilityOn();
    std::vector<vtkProp*> shown{models.importedActorAtIndex(mx::MXImportedActorStudyModel), opened};
    for (const auto& actor : articulator.articulatorActors()) shown.push_back(actor);
    const double fromRight[3] = {-1.0, 0.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
    // Fetched after the opening was applied, so that the frame is built from the antagonist's
    // bounds as they are now.
    vtkSmartPointer<vtkPolyData> moved = models.worldMeshAtIndex(mx::MXImportedActorAntagonist);
    double bm[6], ba[6];
    model->GetBounds(bm);
    moved->GetBounds(ba);
    auto corners = vtkSmartPointer<vtkPoints>::New();
    // VTK bounds run xmin, xmax, ymin, ymax, zmin, zmax, so the minima sit at even indices and the
    // maxima at odd ones. Two opposite corners are enough to span both jaws: z ranges of 0 to 20
    // and 15 to 45 give 0 to 45.
    corners->InsertNextPoint(std::min(bm[0], ba[0]), std::min(bm[2], ba[2]), std::min(bm[4], ba[4]));
    corners->InsertNextPoint(std::max(bm[1], ba[1]), std::max(bm[3], ba[3]), std::max(bm[5], ba[5]));
    auto frame = vtkSmartPointer<vtkPolyData>::New();
    frame->SetPoints(corners);
    // The result is kept rather than returned here, so the antagonist gets its former state back
    // even when the picture fails.
    const bool saved = pictureOf(view, shown, frame, fromRight, up, out.filePath(QStringLiteral("articulator.png")), 1.2);
    opened->SetVisibility(openedVisibility);
    add.setOpacity(openedOpacity, mx::MXImportedActorAntagonist);
    return saved;
}

}  // namespace mxdemo
