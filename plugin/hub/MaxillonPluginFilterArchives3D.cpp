// The 3D side of the planning archives: the objects the 3D view holds (teeth, tooth path, smile
// line, markers, rulers, the surgical guide, model locks, the jaw, the articulator). They are
// written from a restored 3D view, and otherwise as they were stored or last shown (before the 3D
// view restored them, after it closed); they are restored when a 3D view is configured.
#include <QFileInfo>
#include <QScopeGuard>

#include "host/surface/SRController.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/core/MXConstants.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXGlobals.h"

namespace mx {

void MaxillonPluginFilter::append3DPluginObjectsEntries(std::vector<std::pair<QString, QVariant>>& entries) {
    SRView* view = getSRView();
    if (!view) return;
    if (const auto teeth = SRViewMXTooth(view).getAllToothPropsDictionary()) entries.emplace_back(QStringLiteral("MXAllTeethPropsKey"), *teeth);
    if (const auto smile = SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray()) entries.emplace_back(QStringLiteral("MXSmileLineKey"), *smile);
    if (const auto arch = SRViewMXTooth(view).get3DTeeth()) entries.emplace_back(QStringLiteral("MXToothArchKey"), platform::recordVariant(arch->copy()));
    if (const auto path = SRViewMXToothPath(view).getTeethPathPoint3DPositionArray()) entries.emplace_back(QStringLiteral("MXToothPathKey"), *path);
    if (const auto balls = SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray()) entries.emplace_back(QStringLiteral("MXGlassBallKey"), *balls);
    SRViewMXRuler rulers(view);
    if (MXRuler* ruler = rulers.getRuler0()) entries.emplace_back(QStringLiteral("MXAllMeasurementsKey"), ruler->point3DPositionArray());
    if (MXRuler* ruler = rulers.getRuler1()) entries.emplace_back(QStringLiteral("MXAllMeasurements1Key"), ruler->point3DPositionArray());
    if (MXRuler* ruler = rulers.getRuler2()) entries.emplace_back(QStringLiteral("MXAllMeasurements2Key"), ruler->point3DPositionArray());
    if (const auto guide = SRViewMXDrillGuide(view).getDrillGuide()) entries.emplace_back(QStringLiteral("MXDrillGuideKey"), platform::recordVariant(guide->copy()));
    SRViewMXModels models(view);
    entries.emplace_back(QStringLiteral("MXLockStudyModelKey"), QVariant(models.isStudyModelLocked()));
    entries.emplace_back(QStringLiteral("MXLockWaxUpKey"), QVariant(models.isWaxUpLocked()));
    entries.emplace_back(QStringLiteral("MXLockAntagonistKey"), QVariant(models.isAntagonistLocked()));
    // The jaw is stored as it stands: saving never asks (an undefined jaw is asked for when the user
    // next works with the models).
    entries.emplace_back(QStringLiteral("MXIsMaxillaryUndefinedKey"), QVariant(models.getIsMaxillaryUndefined()));
    entries.emplace_back(QStringLiteral("MXIsMaxillaryKey"), QVariant(models.state().isMaxillary));
    if (articulator_) entries.emplace_back(QStringLiteral("MXArticulatorKey"), articulator_->getArticulatorProperties());
}

std::vector<std::pair<QString, QVariant>> MaxillonPluginFilter::stored3DEntries(const QVariantMap& objects) {
    static const char* const keys[] = {"MXAllTeethPropsKey",   "MXSmileLineKey",        "MXToothArchKey",        "MXToothPathKey",
                                       "MXGlassBallKey",       "MXAllMeasurementsKey",  "MXAllMeasurements1Key", "MXAllMeasurements2Key",
                                       "MXDrillGuideKey",      "MXLockStudyModelKey",   "MXLockWaxUpKey",        "MXLockAntagonistKey",
                                       "MXIsMaxillaryUndefinedKey", "MXIsMaxillaryKey", "MXArticulatorKey"};
    std::vector<std::pair<QString, QVariant>> entries;
    for (const char* key : keys) {
        const QString name = QString::fromLatin1(key);
        if (objects.contains(name)) entries.emplace_back(name, objects.value(name));
    }
    return entries;
}

void MaxillonPluginFilter::srViewWillClose() {
    // The view's objects as they stand now, before the view releases them; the saves that follow
    // (the workspace's last one included) write them.
    if (!srViewRestored_ || !getSRView()) return;
    std::vector<std::pair<QString, QVariant>> entries;
    append3DPluginObjectsEntries(entries);
    stored3DEntries_ = std::move(entries);
    srViewRestored_ = false;
    // While the workspace goes on, the plan is written now: a 3D window opened again restores
    // its side from the file.
    if (MXGlobals::isPluginON && !isClosing_) archivePluginObjects();
}

void MaxillonPluginFilter::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {
    SRView* view = getSRView();
    if (!view) return;
    // Once restored (even when nothing was stored), the view's own objects are the 3D side of the
    // plan; until then saves carry the stored one.
    const auto restored = qScopeGuard([this] { srViewRestored_ = true; });
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(currentCurvedPathPosition_));
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(path, &error);
    if (root.userType() != QMetaType::QVariantMap) {
        platform::logError(QStringLiteral("3D objects of %1 skipped : %2").arg(QFileInfo(path).fileName(), error));
        return;
    }
    const QVariantMap objects = root.toMap();
    // Entries that cannot be read are left out, each logged; the file is then kept aside before a
    // plan without them is written over it.
    int dropped = 0;
    auto typed = [&](const char* key, int type) -> std::optional<QVariant> {
        const QString name = QString::fromLatin1(key);
        if (!objects.contains(name)) return std::nullopt;
        const QVariant value = objects.value(name);
        if (value.userType() == type) return value;
        platform::logError(QStringLiteral("objects file %1 : %2 left out").arg(QFileInfo(path).fileName(), name));
        ++dropped;
        return std::nullopt;
    };
    auto list = [&](const char* key) -> std::optional<QVariantList> {
        const std::optional<QVariant> value = typed(key, QMetaType::QVariantList);
        return value ? std::optional<QVariantList>(value->toList()) : std::nullopt;
    };
    auto flag = [&](const char* key) -> std::optional<bool> {
        const std::optional<QVariant> value = typed(key, QMetaType::Bool);
        return value ? std::optional<bool>(value->toBool()) : std::nullopt;
    };
    auto record = [&]<class T>(const char* key) -> std::shared_ptr<T> {
        const QString name = QString::fromLatin1(key);
        if (!objects.contains(name)) return nullptr;
        if (auto decoded = platform::recordCast<T>(objects.value(name))) return decoded;
        platform::logError(QStringLiteral("objects file %1 : %2 left out").arg(QFileInfo(path).fileName(), name));
        ++dropped;
        return nullptr;
    };
    if (const auto smile = list("MXSmileLineKey")) SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(*smile);
    if (const auto arch = record.template operator()<MX3DTeeth>("MXToothArchKey")) SRViewMXTooth(view).set3DTeeth(arch);
    if (const auto path3 = list("MXToothPathKey")) SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(*path3);
    if (const auto balls = list("MXGlassBallKey")) SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(*balls);
    SRViewMXRuler rulers(view);
    const char* rulerKeys[] = {"MXAllMeasurementsKey", "MXAllMeasurements1Key", "MXAllMeasurements2Key"};
    for (int i = 0; i < 3; ++i)
        if (const auto points = list(rulerKeys[i])) rulers.restoreRulerPoint3DPositionArrayWithArray(*points, i);
    if (const auto guide = record.template operator()<MXDrillGuide>("MXDrillGuideKey")) SRViewMXDrillGuide(view).setDrillGuide(guide);
    SRViewMXModels models(view);
    models.lockStudyModel(flag("MXLockStudyModelKey").value_or(false));
    models.lockWaxUp(flag("MXLockWaxUpKey").value_or(false));
    models.lockAntagonist(flag("MXLockAntagonistKey").value_or(false));
    if (const std::optional<bool> undefined = flag("MXIsMaxillaryUndefinedKey")) {
        models.setIsMaxillaryUndefined(*undefined);
        if (!*undefined)
            if (const std::optional<bool> maxillary = flag("MXIsMaxillaryKey")) models.setIsMaxillary(*maxillary);
    } else {
        models.setIsMaxillaryUndefined(true);
    }
    if (const auto properties = list("MXArticulatorKey"); properties && articulator_) articulator_->setArticulatorPropertiesWithArray(*properties);
    if (dropped > 0) keepDamagedCopy(path);
}

}  // namespace mx
