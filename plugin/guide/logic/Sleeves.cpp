#include "plugin/guide/logic/Sleeves.h"

#include "platform/Log.h"

namespace mx::guide {

SleeveSelection selectSleeves(const TransverseViewDataDic&, bool) {
    platform::log("selectSleeves not available yet");
    return {};
}

}  // namespace mx::guide
