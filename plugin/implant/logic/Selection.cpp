/*
 * Hands a pick from the implant list to the run through two callbacks; one that is not set is
 * skipped.
 */
#include "plugin/implant/logic/Selection.h"

#include "platform/QtLog.h"

namespace mx::implant {

void Selection::chooseRow(qint64 row, const RunSelection& run) {
    if (run.setIndex) run.setIndex(row);
}

QString Selection::choose(const QStringList& keys, const QString& key, const RunSelection& run) {
    const qsizetype index = keys.indexOf(key);
    // With keys a, b, c, choosing c sets index 2.
    if (index >= 0 && run.setIndex) run.setIndex(index);
    const QString chosen = index >= 0 ? key : QString();
    if (index < 0) platform::logError(QStringLiteral("setSelectedFtspKey : invalid Key"));
    if (run.setKey) run.setKey(chosen);
    return chosen;
}

}  // namespace mx::implant
