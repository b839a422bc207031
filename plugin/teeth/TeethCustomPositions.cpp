/*
 * Links a dragged arch tooth's actor to its entries in the arch record. The actor is first
 * resolved to a tooth number through its index among the arch actors; the number then leads to the
 * built pose and the custom position. Changes to the record go through RecordEditor, and without
 * an arch or a matching tooth the methods do nothing.
 */
#include "plugin/teeth/TeethCustomPositions.h"

#include <QList>
#include <QVariant>
#include <QVariantList>

#include <vtkActor.h>

#include <memory>

#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethActors.h"
#include "plugin/teeth/logic/RecordEditor.h"
#include "plugin/view3d/SRViewMXPolydata.h"

namespace mx {

namespace {

// A value that holds no list gives an empty list.
QList<double> numbers(const QVariant& value) {
    QList<double> list;
    for (const QVariant& v : value.toList()) list.append(v.toDouble());
    return list;
}

QVariantList variantList(const QList<double>& values) {
    QVariantList list;
    for (double v : values) list.append(v);
    return list;
}

}  // namespace

teeth::CustomPositions::CustomPositions(SRView* view) : view_(view) { Q_ASSERT(view); }

std::optional<QString> teeth::CustomPositions::realToothNumberForToothActor(vtkActor* actor) const {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    const teeth::ActorSet* set = teeth::actorsOf(view_);
    if (!actor || !teeth || !set) return std::nullopt;
    for (auto it = teeth->actorForToothNumber.constBegin(); it != teeth->actorForToothNumber.constEnd(); ++it) {
        const int index = it.value();
        // The record stores indices, not actors, so an index outside the arch list is passed over
        // instead of read. If the record maps "11" to 0, the tooth's number is "11" when its actor
        // is the first in the list.
        if (index >= 0 && index < set->toothArchActors.size() && set->toothArchActors[index] == actor) return it.key();
    }
    return std::nullopt;
}

bool teeth::CustomPositions::isExtraPropsForToothActor(vtkActor* actor) const {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    return teeth && number && teeth->toothExtraPropsDictionary.contains(*number);
}

void teeth::CustomPositions::updateExtraPropsForToothActor(vtkActor* actor) {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    if (!teeth || !number) return;
    const auto base = teeth->toothPropsDictionary.constFind(*number);
    // Without a built pose there is nothing to measure the drag against, so the record stays as it
    // is.
    if (base == teeth->toothPropsDictionary.constEnd()) return;
    const QList<double> built = numbers(*base);
    const QList<double> extra =
        SRViewMXPolydata::extraProps3DForActor(actor, built, SRViewMXPolydata::isActorSelectedWithProps3D(built));
    // Back on its built pose (no extra props): the tooth has no custom position any more.
    RecordEditor(teeth, {}).setCustomPosition(*number, variantList(extra));
    // Announced after the record is changed, so that listeners read the new position.
    RecordEditor::teethChanged(view_);
}

void teeth::CustomPositions::removeCustomPositionForToothActor(vtkActor* actor) {
    const std::shared_ptr<MX3DTeeth> teeth = SRViewMXTooth(view_).get3DTeeth();
    const std::optional<QString> number = realToothNumberForToothActor(actor);
    if (!teeth || !number) return;
    // Unlike updateExtraPropsForToothActor, this announces nothing itself.
    RecordEditor(teeth, {}).forgetTooth(*number);
}

}  // namespace mx
