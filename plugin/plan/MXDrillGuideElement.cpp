#include "plugin/plan/MXDrillGuideElement.h"

namespace mx {

MXDrillGuideElement::MXDrillGuideElement(float w, float offset, float t) : width(w), axialOffset(offset), thickness(t) {}

std::shared_ptr<MXDrillGuideElement> MXDrillGuideElement::copy() const {
    auto element = std::make_shared<MXDrillGuideElement>(width, axialOffset, thickness);
    element->vestOffset = vestOffset;
    element->lingOffset = lingOffset;
    return element;
}

void MXDrillGuideElement::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeFloat(width, QStringLiteral("width"));
    archiver.encodeFloat(axialOffset, QStringLiteral("axialOffset"));
    archiver.encodeFloat(thickness, QStringLiteral("thickness"));
    archiver.encodeFloat(vestOffset, QStringLiteral("vestOffset"));
    archiver.encodeFloat(lingOffset, QStringLiteral("lingOffset"));
}

void MXDrillGuideElement::decode(const platform::KeyedUnarchiver& unarchiver) {
    width = unarchiver.decodeFloatForKey(QStringLiteral("width"));
    axialOffset = unarchiver.decodeFloatForKey(QStringLiteral("axialOffset"));
    thickness = unarchiver.decodeFloatForKey(QStringLiteral("thickness"));
    vestOffset = unarchiver.decodeFloatForKey(QStringLiteral("vestOffset"));
    lingOffset = unarchiver.decodeFloatForKey(QStringLiteral("lingOffset"));
}

namespace {
const platform::RecordClassRegistration<MXDrillGuideElement> registration(MXDrillGuideElement::className());
}  // namespace

}  // namespace mx
