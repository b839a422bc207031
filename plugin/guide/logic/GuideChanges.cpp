#include "plugin/guide/logic/GuideChanges.h"

#include <QString>

#include <utility>

#include "platform/Dispatch.h"

namespace mx::guide {

void GuideChanges::announce(const void* view) {
    if (!view) return;
    platform::Dispatch::mainAsync([view] {
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXDrillGuideRecordDidChangeNotification), view);
    });
}

void GuideChanges::observe(const void* view, const void* owner, std::function<void()> observer) {
    if (!view || !observer) return;
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXDrillGuideRecordDidChangeNotification), view, owner,
                                                              [observer = std::move(observer)](const platform::Notification&) { observer(); });
}

}  // namespace mx::guide
