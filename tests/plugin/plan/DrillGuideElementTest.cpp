// The guide node element: its archive (keys, order, missing keys) and independent copies.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "platform/KeyedArchive.h"
#include "plugin/plan/MXDrillGuideElement.h"

using mx::MXDrillGuideElement;

namespace drillguideelement_test {

// Archives the record inside a one-entry map, reads the bytes back and casts the entry to the
// element class. The parameter is the base record type, so a stand-alone writer such as
// ElementWithoutOffsets can go through the same path. The callers assert the returned pointer
// before they read through it.
std::shared_ptr<MXDrillGuideElement> roundTrip(const std::shared_ptr<platform::ArchivableRecord>& record) {
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariantMap{{QStringLiteral("element"), platform::recordVariant(record)}});
    return platform::recordCast<MXDrillGuideElement>(
        platform::KeyedUnarchiver::unarchiveObject(data).toMap().value(QStringLiteral("element")));
}

// An element archive that holds only the first three keys (as written by older plans).
class ElementWithoutOffsets : public platform::ArchivableRecord {
public:
    // Writes under the real element's class name, so that reading the archive builds an
    // MXDrillGuideElement and the cast in roundTrip succeeds.
    QString archiveClassName() const override { return MXDrillGuideElement::className(); }
    void encode(platform::KeyedArchiver& archiver) const override {
        archiver.encodeFloat(11.5f, QStringLiteral("width"));
        archiver.encodeFloat(-1.25f, QStringLiteral("axialOffset"));
        archiver.encodeFloat(3.5f, QStringLiteral("thickness"));
    }
    // Left empty because reading goes by the archived class name, so the data is decoded by
    // MXDrillGuideElement and not by this class.
    void decode(const platform::KeyedUnarchiver&) override {}
};

TEST(DrillGuideElement, NewElementsHaveNoOffsets) {
    const MXDrillGuideElement blank;
    EXPECT_EQ(blank.width, 0.0f);
    EXPECT_EQ(blank.thickness, 0.0f);
    const MXDrillGuideElement element(12.0f, 1.5f, 2.0f);
    EXPECT_EQ(element.width, 12.0f);
    EXPECT_EQ(element.axialOffset, 1.5f);
    EXPECT_EQ(element.thickness, 2.0f);
    EXPECT_EQ(element.vestOffset, 0.0f);
    EXPECT_EQ(element.lingOffset, 0.0f);
}

TEST(DrillGuideElement, ArchiveKeepsEveryValueUnderItsKey) {
    auto element = std::make_shared<MXDrillGuideElement>(12.5f, -2.25f, 3.0f);
    // The five values differ from one another, so two fields swapped between encode and decode
    // would show up below.
    element->vestOffset = -14.5f;
    element->lingOffset = 9.75f;
    const auto back = roundTrip(element);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 12.5f);
    EXPECT_EQ(back->axialOffset, -2.25f);
    EXPECT_EQ(back->thickness, 3.0f);
    EXPECT_EQ(back->vestOffset, -14.5f);
    EXPECT_EQ(back->lingOffset, 9.75f);

    platform::KeyedArchiver archiver;
    element->encode(archiver);
    const QString text = QString::fromUtf8(archiver.encodedData());
    // The keys are searched for with their quotation marks, so a longer name that merely contains
    // one does not count. The round trip alone would also pass with renamed keys, as long as both
    // sides agreed.
    for (const char* key : {"width", "axialOffset", "thickness", "vestOffset", "lingOffset"})
        EXPECT_TRUE(text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(key)))) << key;
}

TEST(DrillGuideElement, MissingOffsetsReadAsZero) {
    const auto back = roundTrip(std::make_shared<ElementWithoutOffsets>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 11.5f);
    EXPECT_EQ(back->axialOffset, -1.25f);
    EXPECT_EQ(back->thickness, 3.5f);
    EXPECT_EQ(back->vestOffset, 0.0f);
    EXPECT_EQ(back->lingOffset, 0.0f);
}

TEST(DrillGuideElement, CopyHasEveryValueAndStaysIndependent) {
    MXDrillGuideElement source(10.0f, 0.5f, 2.5f);
    source.vestOffset = 1.0f;
    source.lingOffset = -2.0f;
    const auto copy = source.copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width, 10.0f);
    EXPECT_EQ(copy->axialOffset, 0.5f);
    EXPECT_EQ(copy->thickness, 2.5f);
    EXPECT_EQ(copy->vestOffset, 1.0f);
    EXPECT_EQ(copy->lingOffset, -2.0f);
    // Writes to the copy must not reach the source: its width stays 10 while the copy goes to 20.
    copy->width = 20.0f;
    copy->lingOffset = 3.0f;
    EXPECT_EQ(source.width, 10.0f);
    EXPECT_EQ(source.lingOffset, -2.0f);
}

}  // namespace drillguideelement_test
