#include "plugin/plan/MXDrillGuide.h"

namespace mx {

std::shared_ptr<MXDrillGuide> MXDrillGuide::copy() const {
    auto guide = std::make_shared<MXDrillGuide>(*this);
    // The point list holds values: the copy's list is its own as soon as either side changes.
    guide->isUnarchiving = false;
    return guide;
}

void MXDrillGuide::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeInt32(qint32(type), QStringLiteral("type"));
    archiver.encodeFloat(thickness, QStringLiteral("thickness"));
    archiver.encodeFloat(topThickness, QStringLiteral("topThickness"));
    archiver.encodeFloat(angleX, QStringLiteral("angleX"));
    archiver.encodeFloat(width, QStringLiteral("width"));
    archiver.encodeFloat(axialOffset, QStringLiteral("axialOffset"));
    archiver.encodeFloat(palatalDepth, QStringLiteral("palatalDepth"));
    archiver.encodeBool(palatalMucosaSupported, QStringLiteral("palatalMucosaSupported"));
    archiver.encodeBool(autoResolution, QStringLiteral("autoResolution"));
    archiver.encodeObject(point3DPositionArray, QStringLiteral("point3DPositionArray"));
    archiver.encodeInt32(indexOfSelectedNode, QStringLiteral("indexOfSelectedNode"));
    archiver.encodeInt32(indexOfSelectedDrillSleeve, QStringLiteral("indexOfSelectedDrillSleeve"));
    archiver.encodeBool(substractAntagonist, QStringLiteral("substractAntagonist"));
    archiver.encodeFloat(smoothAntagonist, QStringLiteral("smoothAntagonist"));
}

void MXDrillGuide::decode(const platform::KeyedUnarchiver& unarchiver) {
    type = unarchiver.decodeInt32ForKey(QStringLiteral("type"));
    thickness = unarchiver.decodeFloatForKey(QStringLiteral("thickness"));
    topThickness = unarchiver.decodeFloatForKey(QStringLiteral("topThickness"));
    angleX = unarchiver.decodeFloatForKey(QStringLiteral("angleX"));
    width = unarchiver.decodeFloatForKey(QStringLiteral("width"));
    axialOffset = unarchiver.decodeFloatForKey(QStringLiteral("axialOffset"));
    palatalDepth = unarchiver.decodeFloatForKey(QStringLiteral("palatalDepth"));
    palatalMucosaSupported = unarchiver.decodeBoolForKey(QStringLiteral("palatalMucosaSupported"));
    autoResolution = unarchiver.decodeBoolForKey(QStringLiteral("autoResolution"));
    // Only three-double points are node positions; anything else in the list is dropped, so that
    // every entry the view reads back is a point.
    point3DPositionArray.clear();
    for (const QVariant& value : unarchiver.decodeArrayForKey(QStringLiteral("point3DPositionArray")))
        if (value.userType() == qMetaTypeId<platform::Point3D>()) point3DPositionArray.append(value);
    indexOfSelectedNode = unarchiver.decodeInt32ForKey(QStringLiteral("indexOfSelectedNode"));
    indexOfSelectedDrillSleeve = unarchiver.decodeInt32ForKey(QStringLiteral("indexOfSelectedDrillSleeve"));
    substractAntagonist = unarchiver.decodeBoolForKey(QStringLiteral("substractAntagonist"));
    smoothAntagonist = unarchiver.decodeFloatForKey(QStringLiteral("smoothAntagonist"));
}

namespace {
const platform::RecordClassRegistration<MXDrillGuide> registration(MXDrillGuide::className());
}  // namespace

}  // namespace mx
