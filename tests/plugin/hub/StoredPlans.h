#pragma once
// A plan as a run stores it, with every object of the 3D side, and the tools to change one value
// of its objects file the way a damaged or forged file holds it (every number is text there).
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantList>

#include <initializer_list>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/BoxedValues.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"

class SRView;

namespace storedplan {

inline QVariantList pointList(std::initializer_list<platform::Point3D> points) {
    QVariantList list;
    for (const platform::Point3D& point : points) list.push_back(QVariant::fromValue(point));
    return list;
}

// Every object of the 3D side with values of its own (no model: the guide's preview waits for one).
inline void fillThe3DSide(SRView* view, bool maxillary) {
    mx::SRViewMXSmileLine(view).restoreSmileline3DPositionArrayWithArray(pointList({{1.5, 2, 3}, {-4, 5.25, 6}}));
    auto arch = std::make_shared<mx::MX3DTeeth>();
    arch->isMaxillary = maxillary;
    arch->numberOfTeeth = 12;
    arch->xOffset = 1.25;
    arch->gumToothHeights = {0.5, 1.0};
    mx::SRViewMXTooth(view).set3DTeeth(arch);
    mx::SRViewMXToothPath(view).restoreTeethPath3DPositionArrayWithArray(pointList({{-20, 0, 0}, {0, -25, 0}, {20, 0, 0}}));
    mx::SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(pointList({{-1, -2, -3}, {4, 5, 6}}));
    mx::SRViewMXRuler rulers(view);
    for (int i = 0; i < 3; ++i)
        mx::analysis::RulerEditing(view).restoreRulerPoint3DPositionArrayWithArray(pointList({{double(i), 1, 2}, {3, double(i) + 0.5, 5}}), i);
    auto guide = std::make_shared<mx::MXDrillGuide>();
    guide->setType(mx::MXDrillGuideTypeToothSupported);
    guide->setThickness(2.5f);
    guide->point3DPositionArray = pointList({{1.5, -2.25, 30.125}, {-4, 5, 6.5}});
    guide->drillGuideElements = {std::make_shared<mx::MXDrillGuideElement>(12.0f, 0.0f, 2.5f),
                                 std::make_shared<mx::MXDrillGuideElement>(12.0f, 1.0f, 2.5f)};
    mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
    mx::SRViewMXArticulator(view).loadMXArticulator();
}

// The JSON value at `path` (keys and array indices) of `root` replaced by `value`.
inline QJsonValue replacedAt(const QJsonValue& root, const QVariantList& path, const QJsonValue& value, int depth = 0) {
    if (depth == path.size()) return value;
    const QVariant& step = path.at(depth);
    if (step.userType() == QMetaType::QString) {
        QJsonObject object = root.toObject();
        object.insert(step.toString(), replacedAt(object.value(step.toString()), path, value, depth + 1));
        return object;
    }
    QJsonArray array = root.toArray();
    const int index = step.toInt();
    array.replace(index, replacedAt(array.at(index), path, value, depth + 1));
    return array;
}

// The JSON value at `path` of `root` (undefined where nothing is).
inline QJsonValue valueAt(QJsonValue root, const QVariantList& path) {
    for (const QVariant& step : path)
        root = step.userType() == QMetaType::QString ? root.toObject().value(step.toString()) : root.toArray().at(step.toInt());
    return root;
}

inline QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline bool writeJson(const QString& path, const QJsonObject& object) {
    return platform::writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The keys of the objects dictionary inside the file's JSON.
inline const QVariantList kObjects{QStringLiteral("top"), QStringLiteral("root"), QStringLiteral("dict")};

inline QVariantList objectsPath(QVariantList rest) { return kObjects + rest; }

// A tagged number of the file, as text.
inline QJsonValue doubleText(const char* text) { return QJsonObject{{QStringLiteral("double"), QString::fromLatin1(text)}}; }
inline QJsonValue floatText(const char* text) { return QJsonObject{{QStringLiteral("float"), QString::fromLatin1(text)}}; }

}  // namespace storedplan
