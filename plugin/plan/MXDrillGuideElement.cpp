/*
 * Copies, encodes and decodes a guide node's settings through one shared field table, so the three
 * operations cover the same members.
 */
#include "plugin/plan/MXDrillGuideElement.h"

#include "plugin/plan/RecordFields.h"

namespace mx {

MXDrillGuideElement::MXDrillGuideElement(float w, float offset, float t) : width(w), axialOffset(offset), thickness(t) {}

const RecordFields<MXDrillGuideElement>& MXDrillGuideElement::fields() {
    using E = MXDrillGuideElement;
    // A new member needs a row here, or copies and archives silently drop it. Renaming a key makes
    // existing archives read 0 for that field.
    static const RecordField<E> rows[] = {
        field<&E::width>("width"),
        field<&E::axialOffset>("axialOffset"),
        field<&E::thickness>("thickness"),
        field<&E::vestOffset>("vestOffset"),
        field<&E::lingOffset>("lingOffset"),
    };
    static const RecordFields<E> table(rows);
    return table;
}

std::shared_ptr<MXDrillGuideElement> MXDrillGuideElement::copy() const {
    // Starts all zero, so a member without a row stays 0 in the copy.
    auto element = std::make_shared<MXDrillGuideElement>();
    fields().copy(*this, *element);
    return element;
}

void MXDrillGuideElement::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void MXDrillGuideElement::decode(const platform::KeyedUnarchiver& unarchiver) { fields().decode(*this, unarchiver); }

namespace {
// Uses the same className() that archiveClassName() returns, so the registered and archived names
// cannot differ.
const platform::RecordClassRegistration<MXDrillGuideElement> registration(MXDrillGuideElement::className());
}  // namespace

}  // namespace mx
