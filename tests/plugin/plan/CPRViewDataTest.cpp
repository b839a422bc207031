// The panoramic implant mark record: recognising an implant mark and the keyed archive.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include "host/records/ROI.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "plugin/plan/CPRViewData.h"

using mx::CPRViewData;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// Marks built here as open polygons feed a record that is checked for recognising an implant, for
// surviving an archive and for reading unusable values. The helper leaves the comment unset for a
// null QString, so that case differs from a mark with some other text. The record holds a mark, a
// label and an angle, and a record made from a mark alone starts with no label and an angle of 0.
ROIPtr markWithComment(const QString& comment) {
    auto roi = std::make_shared<ROI>(ROITypeOpenPolygon, 0.3, 0.3, QPointF(0, 0));
    roi->setPoints({MyPoint::point(QPointF(5, 5)), MyPoint::point(QPointF(5, 40))});
    if (!comment.isNull()) roi->setComments(comment);
    return roi;
}

TEST(CPRViewDataTest, ContainsImplantWhenTheMarkCommentNamesAnImplantSection) {
    struct Case {
        const char* what;
        ROIPtr mark;
        bool expected;
    };
    // The tag may stand anywhere in the comment, but the bare word Implant is not enough:
    // "Maxillon Implant" must give false. A null mark must give false too.
    const Case cases[] = {
        {"implant mark", markWithComment("Implant-TSP:0.250000"), true},
        {"prefix inside the comment", markWithComment("old Implant-TSP:0.500000"), true},
        {"no comment", markWithComment(QString()), false},
        {"another tag", markWithComment("Maxillon Implant"), false},
        {"no mark", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CPRViewData record(c.mark);
        EXPECT_EQ(record.markROI(), c.mark);
        EXPECT_EQ(record.textROI(), nullptr);
        EXPECT_EQ(record.implantMDAngle(), 0.0f);
        EXPECT_EQ(record.containsImplant(), c.expected);
    }
}

TEST(CPRViewDataTest, ArchiveRoundTripOfMarkLabelAndAngle) {
    auto record = std::make_shared<CPRViewData>(markWithComment("Implant-TSP:0.250000"));
    auto label = std::make_shared<ROI>(ROITypeText, 0.3, 0.3, QPointF(0, 0));
    label->setName("36");
    record->setTextROI(label);
    record->setImplantMDAngle(-12.5f);

    KeyedArchiver archiver;
    record->encode(archiver);
    // QJsonObject::keys() returns the keys sorted, so the expected list is alphabetical whatever
    // order encode() writes in.
    const QJsonObject top = QJsonDocument::fromJson(archiver.encodedData()).object().value("top").toObject();
    EXPECT_EQ(top.keys(), (QStringList{"implantMDAngle", "markROI", "textROI"}));
    EXPECT_TRUE(top.value("implantMDAngle").toObject().contains("float"));

    const auto back = platform::recordCast<CPRViewData>(
        KeyedUnarchiver::unarchiveObject(KeyedArchiver::archivedData(platform::recordVariant(record))));
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->markROI());
    // A different pointer shows that the mark was rebuilt from the archive, so the comment checked
    // next has travelled through it.
    EXPECT_NE(back->markROI(), record->markROI());
    EXPECT_EQ(back->markROI()->comments(), "Implant-TSP:0.250000");
    EXPECT_TRUE(back->containsImplant());
    ASSERT_TRUE(back->textROI());
    EXPECT_EQ(back->textROI()->name(), "36");
    EXPECT_EQ(back->implantMDAngle(), -12.5f);
}

TEST(CPRViewDataTest, ValuesOfTheWrongTypeReadAsNone) {
    KeyedArchiver archiver;
    archiver.encodeString("mark", "markROI");
    archiver.encodeInt32(4, "textROI");
    archiver.encodeString("steep", "implantMDAngle");
    // Capturing starts after the encoding, so the three errors counted below come from reading:
    // one for each value of the wrong type. The unarchiver itself must stay ok.
    platform::LogCapture capture;
    std::optional<KeyedUnarchiver> unarchiver = KeyedUnarchiver::open(archiver.encodedData());
    ASSERT_TRUE(unarchiver);
    CPRViewData record;
    record.decode(*unarchiver);
    EXPECT_TRUE(unarchiver->ok());
    EXPECT_EQ(record.markROI(), nullptr);
    EXPECT_EQ(record.textROI(), nullptr);
    EXPECT_EQ(record.implantMDAngle(), 0.0f);
    EXPECT_FALSE(record.containsImplant());
    EXPECT_EQ(capture.errorCount(), 3u);
}

}  // namespace
