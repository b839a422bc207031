// The 3D side of the planning archives: the objects the 3D view holds (teeth, tooth path, smile
// line, markers, rulers, the surgical guide, model locks, the jaw, the articulator). They are
// written only while a 3D window exists and restored when a 3D view is configured.
#include <QFileInfo>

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
#include "plugin/models/SRViewMXModels.h"

namespace mx {

void MaxillonPluginFilter::append3DPluginObjectsEntries(std::vector<std::pair<QString, QVariant>>& entries, bool snapshot) {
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
    // While the jaw is undefined the 3D view asks the user which jaw it is; the answer is stored
    // as a defined jaw. A background archive never asks and stores the jaw as it stands.
    bool undefined = models.getIsMaxillaryUndefined();
    bool maxillary = false;
    if (!(snapshot && undefined)) {
        maxillary = models.getIsMaxillary();
        undefined = models.getIsMaxillaryUndefined();
    }
    entries.emplace_back(QStringLiteral("MXIsMaxillaryUndefinedKey"), QVariant(undefined));
    entries.emplace_back(QStringLiteral("MXIsMaxillaryKey"), QVariant(maxillary));
    if (articulator_) entries.emplace_back(QStringLiteral("MXArticulatorKey"), articulator_->getArticulatorProperties());
}

void MaxillonPluginFilter::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {
    SRView* view = getSRView();
    if (!view) return;
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(currentCurvedPathPosition_));
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(path, &error);
    if (root.userType() != QMetaType::QVariantMap) {
        platform::logError(QStringLiteral("3D objects of %1 skipped : %2").arg(QFileInfo(path).fileName(), error));
        return;
    }
    const QVariantMap objects = root.toMap();
    auto list = [&objects](const char* key) -> std::optional<QVariantList> {
        const QVariant value = objects.value(QString::fromLatin1(key));
        if (value.userType() != QMetaType::QVariantList) return std::nullopt;
        return value.toList();
    };
    if (const auto smile = list("MXSmileLineKey")) SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(*smile);
    if (const auto arch = platform::recordCast<MX3DTeeth>(objects.value(QStringLiteral("MXToothArchKey")))) SRViewMXTooth(view).set3DTeeth(arch);
    if (const auto path3 = list("MXToothPathKey")) SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(*path3);
    if (const auto balls = list("MXGlassBallKey")) SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(*balls);
    SRViewMXRuler rulers(view);
    const char* rulerKeys[] = {"MXAllMeasurementsKey", "MXAllMeasurements1Key", "MXAllMeasurements2Key"};
    for (int i = 0; i < 3; ++i)
        if (const auto points = list(rulerKeys[i])) rulers.restoreRulerPoint3DPositionArrayWithArray(*points, i);
    if (const auto guide = platform::recordCast<MXDrillGuide>(objects.value(QStringLiteral("MXDrillGuideKey"))))
        SRViewMXDrillGuide(view).setDrillGuide(guide);
    SRViewMXModels models(view);
    models.lockStudyModel(objects.value(QStringLiteral("MXLockStudyModelKey")).toBool());
    models.lockWaxUp(objects.value(QStringLiteral("MXLockWaxUpKey")).toBool());
    models.lockAntagonist(objects.value(QStringLiteral("MXLockAntagonistKey")).toBool());
    if (objects.contains(QStringLiteral("MXIsMaxillaryUndefinedKey"))) {
        const bool undefined = objects.value(QStringLiteral("MXIsMaxillaryUndefinedKey")).toBool();
        models.setIsMaxillaryUndefined(undefined);
        if (!undefined && objects.contains(QStringLiteral("MXIsMaxillaryKey")))
            models.setIsMaxillary(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool());
    } else {
        models.setIsMaxillaryUndefined(true);
    }
    if (articulator_ && objects.contains(QStringLiteral("MXArticulatorKey")))
        articulator_->setArticulatorPropertiesWithArray(objects.value(QStringLiteral("MXArticulatorKey")).toList());
}

}  // namespace mx
