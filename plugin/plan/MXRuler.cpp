#include "plugin/plan/MXRuler.h"

namespace mx {

int MXRuler::orthodonticRangeForNumberOfPoints(qsizetype count) {
    switch (count) {
    case 12:
        return 3;
    case 16:
        return 2;
    case 20:
        return 1;
    default:  // 24 and any other count
        return 0;
    }
}

}  // namespace mx
