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
#include "plugin/view3d/SRViewMXAdd.h"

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
    SRViewMXAdd add(view);
    if (const auto guide = add.getDrillGuide()) entries.emplace_back(QStringLiteral("MXDrillGuideKey"), platform::recordVariant(guide->copy()));
    entries.emplace_back(QStringLiteral("MXLockStudyModelKey"), QVariant(add.isStudyModelLocked()));
    entries.emplace_back(QStringLiteral("MXLockWaxUpKey"), QVariant(add.isWaxUpLocked()));
    entries.emplace_back(QStringLiteral("MXLockAntagonistKey"), QVariant(add.isAntagonistLocked()));
    // While the jaw is undefined the 3D view asks the user which jaw it is; the answer is stored
    // as a defined jaw. A background archive never asks and stores the jaw as it stands.
    bool undefined = add.getIsMaxillaryUndefined();
    bool maxillary = false;
    if (!(snapshot && undefined)) {
        maxillary = add.getIsMaxillary();
        undefined = add.getIsMaxillaryUndefined();
    }
    entries.emplace_back(QStringLiteral("MXIsMaxillaryUndefinedKey"), QVariant(undefined));
    entries.emplace_back(QStringLiteral("MXIsMaxillaryKey"), QVariant(maxillary));
    if (_articulator) entries.emplace_back(QStringLiteral("MXArticulatorKey"), _articulator->getArticulatorProperties());
}

void MaxillonPluginFilter::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {
    SRView* view = getSRView();
    if (!view) return;
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(_currentCurvedPathPosition));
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
    SRViewMXAdd add(view);
    if (const auto guide = platform::recordCast<MXDrillGuide>(objects.value(QStringLiteral("MXDrillGuideKey")))) add.setDrillGuide(guide);
    add.lockStudyModel(objects.value(QStringLiteral("MXLockStudyModelKey")).toBool());
    add.lockWaxUp(objects.value(QStringLiteral("MXLockWaxUpKey")).toBool());
    add.lockAntagonist(objects.value(QStringLiteral("MXLockAntagonistKey")).toBool());
    if (objects.contains(QStringLiteral("MXIsMaxillaryUndefinedKey"))) {
        const bool undefined = objects.value(QStringLiteral("MXIsMaxillaryUndefinedKey")).toBool();
        add.setIsMaxillaryUndefined(undefined);
        if (!undefined && objects.contains(QStringLiteral("MXIsMaxillaryKey")))
            add.setIsMaxillary(objects.value(QStringLiteral("MXIsMaxillaryKey")).toBool());
    } else {
        add.setIsMaxillaryUndefined(true);
    }
    if (_articulator && objects.contains(QStringLiteral("MXArticulatorKey")))
        _articulator->setArticulatorPropertiesWithArray(objects.value(QStringLiteral("MXArticulatorKey")).toList());
}

}  // namespace mx
