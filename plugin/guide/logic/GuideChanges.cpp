/*
 * Routes guide changes through platform::Announcements under one notification name and the view's
 * address, so that announcing, observing and the pending check all refer to the same entry.
 */
#include "plugin/guide/logic/GuideChanges.h"

#include <QString>
#include <QVariant>

#include <utility>

namespace mx::guide {

namespace {

QString name() { return QString::fromLatin1(MXDrillGuideRecordDidChangeNotification); }

}  // namespace

void GuideChanges::announce(const void* view, Kinds kinds) {
    if (!view) return;
    platform::Announcements::announce(name(), view, kinds);
}

void GuideChanges::observe(const void* view, const void* owner, std::function<void(Kinds kinds)> observer) {
    // An empty std::function is refused here, since calling it at delivery would throw.
    if (!view || !observer) return;
    platform::Announcements::observe(name(), view, owner, [observer = std::move(observer)](Kinds kinds, const QVariant&) { observer(kinds); });
}

bool GuideChanges::isPending(const void* view) { return view && platform::Announcements::isPending(name(), view); }

}  // namespace mx::guide
