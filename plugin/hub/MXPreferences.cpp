#include "plugin/hub/MXPreferences.h"

#include "host/widgets/Toolbar.h"
#include "platform/KeyedArchive.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/implant/MXImplant.h"

namespace mx {

QStringList MXPreferences::defaultToolbarPluginItemIdentifiers() {
    return {
        QStringLiteral("tbWLWW"),
        QStringLiteral("tbStraightenedCPRAngle"),
        QStringLiteral("tbCPRType"),
        QStringLiteral("tbHighRes"),
        QStringLiteral("tbPathAssistant"),
        QStringLiteral("testDelNode"),
        QStringLiteral("tbViewsPosition"),
        QStringLiteral("tbThickSlab"),
        Toolbar::flexibleSpaceItemIdentifier(),
        QStringLiteral("Reset.pdf"),
        QStringLiteral("Export.icns"),
        QStringLiteral("curvedPath.icns"),
        QStringLiteral("BestRendering.pdf"),
        QStringLiteral("AxisShowHide"),
        QStringLiteral("CPRAxisShowHide"),
        QStringLiteral("MousePositionShowHide"),
        QStringLiteral("syncZoomLevel"),
    };
}

QVariantMap MXPreferences::registeredDefaults() {
    QVariantMap defaults;
    defaults.insert(QString::fromLatin1(MXImplantIdKey), QVariant::fromValue<qlonglong>(0));
    defaults.insert(QString::fromLatin1(MXOsiriXToolBarKey),
                    platform::KeyedArchiver::archivedData(QVariant(defaultToolbarPluginItemIdentifiers())));
    // The host reads this key as a keyed archive of an integer, and the stop writes it in that form:
    // the default has the same form.
    defaults.insert(QString::fromLatin1(MXClippingRangeThicknessModeKey), platform::KeyedArchiver::archivedData(QVariant(qint32(1))));
    defaults.insert(QString::fromLatin1(MXNewFeatureImplantToolbarItemKey), QVariant(QStringLiteral("0")));
    defaults.insert(QString::fromLatin1(MXFirstPluginSessionKey), QVariant(true));
    defaults.insert(QString::fromLatin1(MXImplantInfoPanelAutoDisplayOn), QVariant(true));
    return defaults;
}

void MXPreferences::setMPRUsersDefaults() { platform::UserDefaults::standard().registerDefaults(registeredDefaults()); }

void MXPreferences::loadMPRUsersDefaults() {
    MXImplant::setDefaultImplantId(platform::UserDefaults::standard().integerForKey(QString::fromLatin1(MXImplantIdKey)));
    const bool autoWidth = MXUserDefaults::implantAutoDiameter();
    const float width = autoWidth ? 0.0f : static_cast<float>(MXUserDefaults::favoriteImplantDiameter() / 10.0);
    MXImplant::setDefaultImplantWidth(width);
    MXImplant::setAutoWidth(autoWidth);
    MXImplant::setCurrentROIVolume(nullptr);
    MXImplant::setCurrentImplant(MXImplant::defaultImplant());
    MXImplant::setCurrentImplantDrillWidth(width);
    MXImplant::setCurrentImplantNumber(QString::fromLatin1(MXImplantNumberNull));
}

}  // namespace mx
