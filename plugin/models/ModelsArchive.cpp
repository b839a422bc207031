// The models' entries of the objects file: the locks of the study model, the wax-up and the
// antagonist, and the jaw.
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsJaw.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/services/MXPlanArchiveEntries.h"

namespace mx::models {

namespace {

void registerEntries() {
    // The locks are always written; a lock the file does not hold is taken off.
    PlanArchiveEntries::add({QStringLiteral("MXLockStudyModelKey"), 100, 90,
                             [](SRView* view) -> std::optional<QVariant> { return QVariant(models::Locks(view).isStudyModelLocked()); },
                             [](SRView* view, const ArchiveReader& reader) {
                                 models::Locks(view).lockStudyModel(reader.flag(QStringLiteral("MXLockStudyModelKey")).value_or(false));
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXLockWaxUpKey"), 110, 100,
                             [](SRView* view) -> std::optional<QVariant> { return QVariant(models::Locks(view).isWaxUpLocked()); },
                             [](SRView* view, const ArchiveReader& reader) {
                                 models::Locks(view).lockWaxUp(reader.flag(QStringLiteral("MXLockWaxUpKey")).value_or(false));
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXLockAntagonistKey"), 120, 110,
                             [](SRView* view) -> std::optional<QVariant> { return QVariant(models::Locks(view).isAntagonistLocked()); },
                             [](SRView* view, const ArchiveReader& reader) {
                                 models::Locks(view).lockAntagonist(reader.flag(QStringLiteral("MXLockAntagonistKey")).value_or(false));
                             }});
    // The jaw is stored as it stands: saving never asks (an undefined jaw is asked for when the user
    // next works with the models). Both keys are read together: the jaw only when it is defined,
    // undefined when the file does not say.
    PlanArchiveEntries::add({QStringLiteral("MXIsMaxillaryUndefinedKey"), 130, 120,
                             [](SRView* view) -> std::optional<QVariant> { return QVariant(models::Jaw(view).getIsMaxillaryUndefined()); },
                             [](SRView* view, const ArchiveReader& reader) {
                                 models::Jaw models(view);
                                 if (const std::optional<bool> undefined = reader.flag(QStringLiteral("MXIsMaxillaryUndefinedKey"))) {
                                     models.setIsMaxillaryUndefined(*undefined);
                                     if (!*undefined)
                                         if (const std::optional<bool> maxillary = reader.flag(QStringLiteral("MXIsMaxillaryKey")))
                                             models.setIsMaxillary(*maxillary);
                                 } else {
                                     models.setIsMaxillaryUndefined(true);
                                 }
                             }});
    PlanArchiveEntries::add({QStringLiteral("MXIsMaxillaryKey"), 140, 0,
                             [](SRView* view) -> std::optional<QVariant> { return QVariant(SRViewMXModels(view).state().isMaxillary); },
                             nullptr});
}

[[maybe_unused]] const bool registered = (registerEntries(), true);

}  // namespace

}  // namespace mx::models
