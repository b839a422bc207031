#include "plugin/guide/logic/Sleeves.h"

#include "platform/QtLog.h"

namespace mx::guide {

namespace {

// The tooth number shown for an implant without one.
const QString kNoToothNumber = QStringLiteral("--");

}  // namespace

SleeveSelection selectSleeves(const TransverseViewDataDic& records, bool includeExcluded) {
    SleeveSelection selection;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record || !record->containsImplant()) continue;
        if (!includeExcluded && record->discardFromDrillguide()) continue;
        if (!record->drillSleeveIsValid()) {
            // The implant keeps its place in the plan but gets no sleeve in the guide: say so.
            const QString tooth = record->implantNumber().isEmpty() ? kNoToothNumber : record->implantNumber();
            selection.leftOut.append(QStringLiteral("%1 (%2)").arg(tooth, it.key()));
            platform::logError(QStringLiteral("Implant %1 at %2 has no valid drill sleeve: left out of the guide")
                                   .arg(tooth, it.key()));
            continue;
        }
        selection.taken.push_back(SleeveEntry{it.key(), record, record->drillSleeve()});
    }
    return selection;
}

}  // namespace mx::guide
