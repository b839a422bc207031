/*
 * Adapts the process-wide announcements to the teeth: the view's address identifies the sender,
 * the change becomes a bit, and the shape number travels as the detail.
 */
#include "plugin/teeth/TeethAnnouncements.h"

#include <utility>

namespace mx::teeth {

void Announcements::announce(SRView* view, TeethChange change, const QString& shapeNumber) {
    if (!view) return;
    // A shape number passed with another kind is dropped.
    const QVariant detail = change == TeethChange::ToothSelected ? QVariant(shapeNumber) : QVariant();
    platform::Announcements::announce(QString::fromLatin1(MXTeethDidChangeNotification), static_cast<const void*>(view), Kinds(change), detail);
}

platform::NotificationCenter::Token Announcements::observe(SRView* view, const void* owner, Observer observer) {
    // Without a view or a callable observer nothing is registered and the token is a default one.
    if (!view || !observer) return {};
    return platform::Announcements::observe(QString::fromLatin1(MXTeethDidChangeNotification), static_cast<const void*>(view), owner,
                                            [observer = std::move(observer)](Kinds kinds, const QVariant& detail) { observer(kinds, detail.toString()); });
}

}  // namespace mx::teeth
