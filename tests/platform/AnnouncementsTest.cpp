/*
 * Checks how announcements are held back and joined before observers hear of them: those with the
 * same name and object become one delivery with their kinds combined, made when the main queue is
 * drained or deliverPending is called. Each test registers observers under the address of the
 * fixture's owner, announces, delivers, then compares the strings gathered in received. The
 * virtual clock leaves the draining to the test.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "platform/Announcements.h"
#include "platform/Dispatch.h"

using platform::Announcements;
using platform::Dispatch;
using platform::NotificationCenter;

namespace {

class AnnouncementsTest : public testing::Test {
protected:
    void SetUp() override { Dispatch::useVirtualClock(true); }
    // What a test left waiting is delivered first, while the fixture is whole; then the observers
    // go, because they write to received, which is destroyed with the fixture.
    void TearDown() override {
        Dispatch::drainMainQueue();
        NotificationCenter::defaultCenter().removeObserversOf(&owner);
    }
    Announcements::Observer record(const QString& who) {
        return [this, who](Announcements::Kinds kinds, const QVariant& detail) {
            received << QStringLiteral("%1:%2:%3").arg(who).arg(kinds).arg(detail.toString());
        };
    }
    int owner = 0;
    QStringList received;
};

}  // namespace

TEST_F(AnnouncementsTest, ACompoundEditIsDeliveredOnceFromTheMainQueueWithItsKindsJoined) {
    int view = 0, otherView = 0;
    Announcements::observe("Changed", &view, &owner, record("view"));
    Announcements::observe("Changed", nullptr, &owner, record("any"));
    Announcements::announce("Changed", &view, 1);
    Announcements::announce("Changed", &otherView, 2, QString("other"));
    Announcements::announce("Changed", &view, 4, QString("16"));
    Announcements::announce("Changed", &view, 4);  // an empty detail keeps the last one given
    EXPECT_TRUE(received.isEmpty()) << "nothing is delivered inside the edit";
    EXPECT_TRUE(Announcements::isPending("Changed", &view));
    Dispatch::drainMainQueue();
    // The view's kinds 1, 4 and 4 join by OR to 5, not by sum to 9. Its delivery comes first
    // because it was announced first, though otherView's came in between.
    EXPECT_EQ(received, QStringList({"view:5:16", "any:5:16", "any:2:other"}));
    EXPECT_FALSE(Announcements::isPending("Changed", &view));
    received.clear();
    Dispatch::drainMainQueue();
    EXPECT_TRUE(received.isEmpty()) << "a joined announcement is delivered once";
}

TEST_F(AnnouncementsTest, AnAnnouncementDuringADeliveryComesAsANewOne) {
    int view = 0;
    int rounds = 0;
    Announcements::observe("Changed", &view, &owner, [&](Announcements::Kinds kinds, const QVariant&) {
        received << QString::number(kinds);
        // Only the first round announces, or the delivery would feed itself without end. Kind 8
        // arrives alone, not as 9, and deliverPending counts both rounds.
        if (++rounds == 1) Announcements::announce("Changed", &view, 8);
    });
    Announcements::announce("Changed", &view, 1);
    EXPECT_EQ(Announcements::deliverPending(), 2);
    EXPECT_EQ(received, QStringList({"1", "8"}));
    received.clear();
    Dispatch::drainMainQueue();
    EXPECT_TRUE(received.isEmpty()) << "an announcement delivered early is not delivered again";
}

TEST_F(AnnouncementsTest, NamesAndObjectsAreKeptApartAndANullObjectReachesOnlyUnfilteredObservers) {
    int view = 0;
    Announcements::observe("Changed", &view, &owner, record("view"));
    Announcements::observe("Other", nullptr, &owner, record("other"));
    Announcements::announce("Other", nullptr, 3);
    Announcements::announce("Changed", nullptr, 1);
    Announcements::announce("Changed", &view, 2);
    Dispatch::drainMainQueue();
    // No "view:1:" or "view:3:" here: the null object's kind 1 neither reaches the view's observer
    // nor joins the view's own 2.
    EXPECT_EQ(received, QStringList({"other:3:", "view:2:"}));
}
