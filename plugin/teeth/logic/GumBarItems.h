#pragma once
// teeth::GumBarItems: the items of the tooth window's gum-bar and anchor-pin pop-ups.
//
// The gum bar of an arch of n teeth has one entry per tooth and one per gap in its gum lists (n and
// n + 1, MX3DTeeth::checkGumShapeArrays); the pop-ups list them in the order of those lists, which
// run along the arch from the distal end of the first side (the patient's left: quadrant 2 of the
// maxilla, 3 of the mandible) over the midline to the distal end of the other side (quadrant 1 or 4).
// With k0 = n / 2 rounded down:
//   teeth  "q1 k0", ..., "q1 1", then "q2 1", "q2 2", ... until n items;
//   gaps   "q1(k0+1)/q1k0", ..., "q12/q11", the midline gap ("21/11" or "31/41"), then "q21/q22",
//          "q22/q23", ... until n + 1 items.
// Maxilla with 5 teeth: 22 21 11 12 13 and 23/22 22/21 21/11 11/12 12/13 13/14.
//
// The anchor pins are the section records holding an implant whose drill sleeve is an anchor-pin
// sleeve (the connectors are built for these only), listed by
// section key in ascending string order (the keys are fixed-format positions, so this is their order
// along the arch) and titled "#<running number from 1>: <implant system> (<implant number>)".
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include "plugin/plan/TransverseViewData.h"

namespace mx::teeth {

class GumBarItems {
public:
    // The n tooth titles and the n + 1 gap titles of an arch of n teeth (none for n below 1).
    static QStringList toothTitles(int numberOfTeeth, bool maxillary);
    static QStringList gapTitles(int numberOfTeeth, bool maxillary);
    // A pop-up's stored selection after a refill with `count` items: kept when it is still an item,
    // else the last item (0 for an empty pop-up).
    static qint64 clampedIndex(qint64 index, int count);

    // The keys of the records with an implant on an anchor-pin sleeve, ascending.
    static QStringList anchorPinKeys(const TransverseViewDataDic& records);
    // The pop-up title of the pin `number` (from 1) of a record.
    static QString anchorPinTitle(int number, const TransverseViewData& record);
};

}  // namespace mx::teeth
