/*
 * Builds the titles by walking down the first quadrant to the midline and up the second until the
 * wanted count is reached. Pin keys are gathered and sorted first, and each pin's title is then
 * made from its record. Nothing is stored between calls.
 */
#include "plugin/teeth/logic/GumBarItems.h"

#include <algorithm>

#include "plugin/plan/MXCatalogue.h"

namespace mx::teeth {

namespace {

// The quadrants of the two sides of a jaw, in the order of the gum lists.
int firstQuadrant(bool maxillary) { return maxillary ? 2 : 3; }
int secondQuadrant(bool maxillary) { return maxillary ? 1 : 4; }

QString tooth(int quadrant, int position) { return QString::asprintf("%i%i", quadrant, position); }
QString gap(int q, int p, int r, int s) { return QString::asprintf("%i%i/%i%i", q, p, r, s); }

}  // namespace

QStringList GumBarItems::toothTitles(int numberOfTeeth, bool maxillary) {
    QStringList titles;
    const int k0 = numberOfTeeth / 2;
    // With an odd count the extra tooth falls to the second side: one tooth gives k0 = 0, so this
    // loop adds nothing and the next adds "11" or "41".
    for (int k = k0; k >= 1 && titles.size() < numberOfTeeth; --k) titles << tooth(firstQuadrant(maxillary), k);
    for (int k = 1; titles.size() < numberOfTeeth; ++k) titles << tooth(secondQuadrant(maxillary), k);
    return titles;
}

QStringList GumBarItems::gapTitles(int numberOfTeeth, bool maxillary) {
    QStringList titles;
    // Without this, zero teeth would still give the midline gap, as count would be 1.
    if (numberOfTeeth < 1) return titles;
    const int count = numberOfTeeth + 1;
    const int q1 = firstQuadrant(maxillary), q2 = secondQuadrant(maxillary);
    for (int k = numberOfTeeth / 2; k >= 1 && titles.size() < count; --k) titles << gap(q1, k + 1, q1, k);
    if (titles.size() < count) titles << gap(q1, 1, q2, 1);
    for (int k = 1; titles.size() < count; ++k) titles << gap(q2, k, q2, k + 1);
    return titles;
}

qint64 GumBarItems::clampedIndex(qint64 index, int count) {
    // std::clamp needs its upper bound not below the lower; a count of 0 would make it -1.
    if (count <= 0) return 0;
    return std::clamp<qint64>(index, 0, qint64(count) - 1);
}

QStringList GumBarItems::anchorPinKeys(const TransverseViewDataDic& records) {
    QStringList keys;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        // A section whose implant was deleted keeps its sleeve record: it is no pin any more.
        if (record && record->containsImplant() && record->drillSleeve() && record->drillSleeve()->isAnchorPinSleeve()) keys << it.key();
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString GumBarItems::anchorPinTitle(int number, const TransverseViewData& record) {
    // The three-string arg fills all places in one pass, so a "%1" inside a name stays as text.
    return QStringLiteral("#%1: %2 (%3)")
        .arg(QString::number(number), MXCatalogue::implantShortNameForImplantIdEnum(record.implantId()), record.implantNumber());
}

}  // namespace mx::teeth
