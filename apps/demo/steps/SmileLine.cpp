// A smile line along the upper front teeth.
#include "apps/demo/steps/Steps.h"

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
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXModelServices.h"

namespace mxdemo {

// Draws a smile line on the maxilla's scan and pictures the band it makes. The antagonist has to
// be imported first, because the maxilla may be in either model slot. One point per upper front
// tooth is projected onto that mesh and handed to the tool, and comparing the view's props before
// and after tells which actors the tool added.
bool smileLine(Demo& demo, const QDir& out) {
    say(QStringLiteral("6k. A smile line along the upper front teeth"));
    SRView* view = demo.filter->getSRView();
    if (!view || !importAntagonist(demo, view)) return false;
    mx::SRViewMXModels models(view);
    const bool jawIsMaxilla = mx::MXModelServices::shared()->getIsMaxillary(view);
    // The mesh slot and the tooth table below must follow the same flag: a mandibular working
    // model means the antagonist slot and antagonistTeeth.
    const int upperSlot = jawIsMaxilla ? mx::MXImportedActorStudyModel : mx::MXImportedActorAntagonist;
    vtkSmartPointer<vtkPolyData> upper = models.worldMeshAtIndex(upperSlot);
    const std::map<int, CrownTooth>& upperTeeth = jawIsMaxilla ? demo.jawTeeth : demo.antagonistTeeth;
    // Listed before the tool starts, otherwise its own actors would count as old ones.
    const std::vector<vtkProp*> before = propsOf(view);
    mx::SRViewMXSmileLine smile(view);
    smile.startMXSmileLine();
    int picked = 0;
    // Runs from one canine over the midline to the other, so points are added in order along the
    // arch; a tooth missing from the table is skipped.
    for (int number : {13, 12, 11, 21, 22, 23}) {
        const auto tooth = upperTeeth.find(number);
        if (tooth == upperTeeth.end() || !upper) continue;
        // On the labial face, 2 mm above the incisal edge.
        const N3Vector p = nearestOn(upper, N3VectorAdd(tooth->second.tip, N3VectorMake(0.0, -3.0, 2.0)));
        const double at[3] = {p.x, p.y, p.z};
        smile.addSmileLinePoint(at);
        ++picked;
    }
    settle();
    const std::vector<vtkProp*> band = propsAddedSince(view, before);
    // One actor per picked point is taken off the count: 9 new actors with 6 points are reported
    // as 3. The size test keeps the unsigned subtraction from wrapping.
    say(QStringLiteral("  %1 points picked; the band: %2 actors").arg(picked).arg(band.size() > size_t(picked) ? band.size() - size_t(picked) : 0));
    if (picked < 2 || !upper) return false;
    std::vector<vtkProp*> shown = band;
    shown.push_back(models.importedActorAtIndex(mx::MXImportedActorStudyModel));
    shown.push_back(models.importedActorAtIndex(mx::MXImportedActorAntagonist));
    const double towards[3] = {0.0, -1.0, 0.0}, up[3] = {0.0, 0.0, 1.0};
    return pictureOf(view, shown, frameAround(upper, 0.0), towards, up, out.filePath(QStringLiteral("smile-line.png")), 1.3);
}

}  // namespace mxdemo
