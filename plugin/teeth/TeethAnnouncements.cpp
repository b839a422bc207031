#include "plugin/teeth/TeethAnnouncements.h"

#include <QVariantMap>

#include <utility>

namespace mx::teeth {

namespace {

const QString kChangeKey = QStringLiteral("change");
const QString kShapeNumberKey = QStringLiteral("shapeNumber");

}  // namespace

void Announcements::announce(SRView* view, TeethChange change, const QString& shapeNumber) {
    if (!view) return;
    QVariantMap info{{kChangeKey, int(change)}};
    if (change == TeethChange::ToothSelected) info.insert(kShapeNumberKey, shapeNumber);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXTeethDidChangeNotification), static_cast<const void*>(view), info);
}

platform::NotificationCenter::Token Announcements::observe(SRView* view, const void* owner, Observer observer) {
    if (!view || !observer) return {};
    return platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(MXTeethDidChangeNotification), static_cast<const void*>(view), owner,
        [observer = std::move(observer)](const platform::Notification& n) {
            observer(TeethChange(n.userInfo.value(kChangeKey).toInt()), n.userInfo.value(kShapeNumberKey).toString());
        });
}

}  // namespace mx::teeth
