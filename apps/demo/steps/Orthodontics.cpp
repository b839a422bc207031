// The orthodontic analysis of both jaws.
#include "apps/demo/steps/Steps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

#include <map>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/services/MXModelServices.h"

namespace mxdemo {

namespace {

// The two contact points of each tooth of `order` (FDI numbers, from the patient's right distal
// tooth over the midline to the left distal one) as the user picks them on `surface`: the crown
// tip moved half the tooth's width back and forth along the arch (the direction between its
// neighbours' tips) and 1.5 mm towards the ridge (`ridge`: -1 down, +1 up), then the nearest
// point of the surface. Empty when a tooth of the order is not there.
std::vector<N3Vector> contactPoints(const std::map<int, CrownTooth>& teeth, const std::vector<int>& order, vtkPolyData* surface,
                                           double ridge) {
    std::vector<N3Vector> points;
    for (size_t i = 0; i < order.size(); ++i) {
        const auto tooth = teeth.find(order[i]);
        if (tooth == teeth.end()) return {};
        const N3Vector before = i > 0 ? teeth.at(order[i - 1]).tip : tooth->second.tip;
        const N3Vector after = i + 1 < order.size() ? teeth.at(order[i + 1]).tip : tooth->second.tip;
        const N3Vector along = N3VectorNormalize(N3VectorSubtract(after, before));
        const N3Vector base = N3VectorAdd(tooth->second.tip, N3VectorMake(0.0, 0.0, 1.5 * ridge));
        for (double side : {-0.5, 0.5})
            points.push_back(nearestOn(surface, N3VectorAdd(base, N3VectorScalarMultiply(along, side * tooth->second.width))));
    }
    return points;
}

}  // namespace

bool orthodontics(Demo& demo, const QString& windowPicture, const QString& viewPicture) {
    SRView* view = demo.filter->getSRView();
    if (!view || !importAntagonist(demo, view)) return false;
    mx::SRViewMXModels models(view);
    const bool jawIsMaxilla = mx::MXModelServices::shared()->getIsMaxillary(view);
    vtkSmartPointer<vtkPolyData> jaw = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    vtkSmartPointer<vtkPolyData> antagonist = models.worldMeshAtIndex(mx::MXImportedActorAntagonist);
    const std::map<int, CrownTooth>& lowerTeeth = jawIsMaxilla ? demo.antagonistTeeth : demo.jawTeeth;
    const std::map<int, CrownTooth>& upperTeeth = jawIsMaxilla ? demo.jawTeeth : demo.antagonistTeeth;
    vtkPolyData* lower = jawIsMaxilla ? antagonist : jaw;
    vtkPolyData* upper = jawIsMaxilla ? jaw : antagonist;
    const std::vector<N3Vector> lowerPoints = contactPoints(lowerTeeth, {45, 44, 43, 42, 41, 31, 32, 33, 34, 35}, lower, -1.0);
    const std::vector<N3Vector> upperPoints = contactPoints(upperTeeth, {15, 14, 13, 12, 11, 21, 22, 23, 24, 25}, upper, 1.0);
    if (lowerPoints.empty() || upperPoints.empty()) {
        say(QStringLiteral("  *** a tooth from 5 to 5 is missing on one jaw"));
        return false;
    }
    const std::vector<vtkProp*> before = propsOf(view);
    demo.filter->menu().runCommand(QStringLiteral("_loadOrthoRuler"));
    settle();
    mx::SRViewMXRuler rulers(view);
    mx::MXOrthoRulerWindowController* window = rulers.orthoRulerWindowController();
    if (!window) {
        say(QStringLiteral("  *** no orthodontic window"));
        return false;
    }
    window->rangePopUpButton()->setCurrentIndex(1);
    window->rangePopUpButtonDidChange();
    const auto measure = [&](const char* tab, const std::vector<N3Vector>& points) {
        window->tabViewDidSelectTabViewItem(window->tabItem(tab));
        for (const N3Vector& p : points) {
            const double at[3] = {p.x, p.y, p.z};
            rulers.addMeasure3DPoint(at);
        }
        // The window shows the picked points once their announcement is delivered.
        settle();
        QComboBox* end = window->endPointPopUp();
        end->setCurrentIndex(end->count() - 1);
        window->pointDidChange(end);
        settle();
    };
    measure("tabViewMaxillary", upperPoints);
    measure("tabViewMandibular", lowerPoints);
    rulers.displayMeasure();
    settle();
    const mx::MXRuler* r1 = rulers.getRuler1();
    const mx::MXRuler* r2 = rulers.getRuler2();
    say(QStringLiteral("  %1 + %2 contact points; widths %3 mm (mandible) and %4 mm (maxilla)")
            .arg(lowerPoints.size()).arg(upperPoints.size())
            .arg(r1->totalLength(), 0, 'f', 1).arg(r2->totalLength(), 0, 'f', 1));
    say(QStringLiteral("  arch-length discrepancy %1 mm (mandible), %2 mm (maxilla); anterior Bolton %3 % (discrepancy %4 mm), "
                       "12/11 %5 %, 13/11 %6 %")
            .arg(r1->lengthDiscrepancy, 0, 'f', 1).arg(r2->lengthDiscrepancy, 0, 'f', 1)
            .arg(r1->bolton3 * 100.0, 0, 'f', 1).arg(r1->bolton3Discrepancy, 0, 'f', 2)
            .arg(r1->boltonRatio12 * 100.0, 0, 'f', 1).arg(r1->boltonRatio13 * 100.0, 0, 'f', 1));
    bool ok = r1->bolton3 > 0.0;
    if (!ok) say(QStringLiteral("  *** no Bolton analysis"));
    if (!windowPicture.isEmpty()) {
        // The window at the size it opened with.
        QDir().mkpath(QFileInfo(windowPicture).absolutePath());
        ok = grab(window->window(), windowPicture) && ok;
    }
    if (!viewPicture.isEmpty()) {
        // The mandibular ruler with its aligned arch shown.
        window->tabViewDidSelectTabViewItem(window->tabItem("tabViewMandibular"));
        window->showCurveCheckBox()->setChecked(true);
        window->showCurveDidCheck();
        rulers.displayMeasure();
        settle();
        vtkProp* antagonistActor = models.importedActorAtIndex(mx::MXImportedActorAntagonist);
        std::vector<vtkProp*> shown{jawIsMaxilla ? antagonistActor : models.importedActorAtIndex(mx::MXImportedActorStudyModel)};
        for (vtkProp* prop : propsAddedSince(view, before))
            if (prop != antagonistActor) shown.push_back(prop);
        ok = occlusalPictureOf(view, shown, lower, false, viewPicture) && ok;
    }
    return ok;
}

}  // namespace mxdemo
