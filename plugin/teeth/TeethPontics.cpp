/*
 * Swaps the meshes of marked crowns for pontics and back, leaving actors, numbers and marks
 * untouched. A caller keeps the results of arrayCrownNumbers and arrayChangeCrownToPontic and
 * hands both to changePonticToCrownWithActorArray. The two lists match by index because both walk
 * toothActors with the same test, so teeth and marks must not change between those calls.
 */
#include "plugin/teeth/TeethPontics.h"

#include <QPointer>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/TeethSingleParts.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"

namespace mx::teeth {

using namespace single;

namespace {

bool isCrownToExtract(const teeth::ActorSet& set, int i) {
    const QString& number = set.toothActorNumbers[i];
    // The length check demands a shape digit after the two-digit tooth number; a bare number such
    // as 36 is not taken for a crown.
    return number.size() == 3 && number.endsWith(QLatin1Char(shapeKindRow(ShapeKind::Crown).digit)) && indexOf(set.toothActorsToExtract, set.toothActors[i]) >= 0;
}

}  // namespace

Pontics::Pontics(SRView* view) : view_(view) { Q_ASSERT(view); }

QStringList Pontics::arrayCrownNumbers() const {
    QStringList numbers;
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return numbers;
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i)
        if (isCrownToExtract(*set, i)) numbers.append(set->toothActorNumbers[i]);
    return numbers;
}

MXActorArray Pontics::arrayChangeCrownToPontic() {
    MXActorArray actors;
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!set) return actors;
    for (int i = 0; i < set->toothActors.size() && i < set->toothActorNumbers.size(); ++i) {
        if (!isCrownToExtract(*set, i)) continue;
        // Appended even if the pontic mesh turns out to be missing, which keeps this list in step
        // with arrayCrownNumbers.
        actors.append(set->toothActors[i]);
        if (vtkSmartPointer<vtkPolyData> mesh = toothMesh(set->toothActorNumbers[i].left(2) + QLatin1Char(shapeKindRow(ShapeKind::Pontic).digit)))
            setMesh(set->toothActors[i], mesh);
        else
            platform::log("*** Add Tooth : Missing STL ressource");
    }
    return actors;
}

void Pontics::changePonticToCrownWithActorArray(const MXActorArray& actors, const QStringList& numbers) {
    for (int i = 0; i < actors.size() && i < numbers.size(); ++i) {
        vtkSmartPointer<vtkPolyData> mesh = toothMesh(numbers[i]);
        if (!mesh) {
            platform::log("*** Add Tooth : Missing STL ressource");
            // The actor keeps the mesh it has, and the remaining teeth are still restored.
            continue;
        }
        if (actors[i]) setMesh(actors[i], mesh);
        // The redraw is queued for the main thread, and the view may be destroyed before it runs;
        // the QPointer then reads null.
        QPointer<SRView> view(view_);
        platform::Dispatch::mainAsync([view] {
            if (view) view->setNeedsDisplay(true);
        });
    }
}

}  // namespace mx::teeth
