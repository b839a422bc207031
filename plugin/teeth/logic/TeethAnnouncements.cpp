/*
 * Adapts the platform's generic announcements to teeth: announce() packs the shape number into a
 * QVariant, and observe() wraps the observer so that it receives a string again.
 */
#include "plugin/teeth/logic/TeethAnnouncements.h"

#include <utility>

namespace mx::teeth {

void Announcements::announce(const void* view, Kinds kinds, const QString& shapeNumber) {
    if (!view) return;
    // Other kinds carry an invalid QVariant, which the wrapper in observe() turns into an empty
    // string.
    const QVariant detail = holds(kinds, TeethChange::ToothSelected) ? QVariant(shapeNumber) : QVariant();
    platform::Announcements::announce(QString::fromLatin1(MXTeethDidChangeNotification), view, kinds, detail);
}

platform::NotificationCenter::Token Announcements::observe(const void* view, const void* owner, Observer observer) {
    if (!view || !observer) return {};
    return platform::Announcements::observe(QString::fromLatin1(MXTeethDidChangeNotification), view, owner,
                                            [observer = std::move(observer)](Kinds kinds, const QVariant& detail) { observer(kinds, detail.toString()); });
}

}  // namespace mx::teeth
