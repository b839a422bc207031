#pragma once
// How many announcements one user action makes: announcementsDuring runs the action, delivers what
// waits (as the main queue does) and answers how many announcements of `name` for `object` were
// delivered. The announcements waiting before the action are delivered first, uncounted; a batched
// announcement counts once, as its observers see it once.
#include <QString>
#include <QVariant>

#include <functional>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"

namespace announcefx {

inline int announcementsDuring(const char* name, const void* object, const std::function<void()>& action) {
    platform::Announcements::deliverPending();
    int delivered = 0;
    const int owner = 0;
    platform::Announcements::observe(QString::fromLatin1(name), object, &owner,
                                     [&delivered](platform::Announcements::Kinds, const QVariant&) { ++delivered; });
    action();
    platform::Announcements::deliverPending();
    platform::NotificationCenter::defaultCenter().removeObserversOf(&owner);
    return delivered;
}

}  // namespace announcefx
