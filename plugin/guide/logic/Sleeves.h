#pragma once
// Which implant records give the guide a sleeve, and which implants are left without one.
#include <QString>
#include <QStringList>

#include <vector>

#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx::guide {

struct SleeveEntry {
    QString key;
    TransverseViewDataPtr record;
    MXDrillSleevePtr sleeve;
};

struct SleeveSelection {
    std::vector<SleeveEntry> taken;
    QStringList leftOut;  // "<tooth number> (<section key>)"
};

// Records that hold an implant and a valid sleeve (and, unless includeExcluded, are not excluded
// from the guide). An implant without a usable sleeve is left out, named in `leftOut` and in one
// error line of the log.
SleeveSelection selectSleeves(const TransverseViewDataDic& records, bool includeExcluded);

}  // namespace mx::guide
