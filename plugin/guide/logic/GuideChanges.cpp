#include "plugin/guide/logic/GuideChanges.h"

#include <QString>

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

namespace mx::guide {

void GuideChanges::announce() {
    platform::Dispatch::mainAsync([] {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXDrillGuideRecordDidChangeNotification));
    });
}

}  // namespace mx::guide
