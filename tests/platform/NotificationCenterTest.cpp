/*
 * Tests a notification centre whose observers register with a name, an object filter and an owner
 * pointer. A post runs the matching handlers in registration order before it returns, so the tests
 * compare the log of received names right after it. They also fix what happens when a handler
 * adds, removes or posts during a delivery, and when several threads use the centre at once. The
 * fixture gives each of its tests a fresh centre, while the last test works on the shared one and
 * has to clean up after itself.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;

namespace {

// A private centre per test and a log of who received what.
class NotificationCenterTest : public testing::Test {
protected:
    // Builds a handler that logs "who:name", so record("late") hearing "A" adds "late:A". It
    // captures the fixture by pointer and who by value, so the argument may be a temporary.
    NotificationCenter::Handler record(const QString& who) {
        return [this, who](const Notification& n) { received << who + ":" + n.name; };
    }
    NotificationCenter center;
    QStringList received;
    // Only the addresses of these two matter, as identities for removing observers by owner; their
    // values are never read.
    int owner = 0;
    int otherOwner = 0;
};

}  // namespace

TEST_F(NotificationCenterTest, DeliversByNameAndObjectFilterInRegistrationOrder) {
    int window = 0, otherWindow = 0;
    center.addObserver("WindowWillClose", &window, &owner, record("thisWindow"));
    center.addObserver("WindowWillClose", nullptr, &owner, record("anyWindow"));
    // A null name matches every name, just as a null object matches every object.
    center.addObserver(QString(), nullptr, &owner, record("everything"));
    center.addObserver("Other", nullptr, &owner, record("other"));

    center.post("WindowWillClose", &otherWindow);
    EXPECT_EQ(received, QStringList({"anyWindow:WindowWillClose", "everything:WindowWillClose"}));
    received.clear();
    // All three matches are called in the order they were added; a narrower filter gives no
    // precedence.
    center.post("WindowWillClose", &window);
    EXPECT_EQ(received, QStringList({"thisWindow:WindowWillClose", "anyWindow:WindowWillClose",
                                     "everything:WindowWillClose"}));
    received.clear();
    center.post("WindowWillClose");  // no object: only observers of any object
    EXPECT_EQ(received, QStringList({"anyWindow:WindowWillClose", "everything:WindowWillClose"}));
}

TEST_F(NotificationCenterTest, ValueObjectsMatchOnlyEqualValuesOfTheSameType) {
    // A filter that holds a value is compared by content, not by address, so a separately built
    // equal string matches.
    center.addObserver("ImplantChanged", QVariant(QStringLiteral("0.250000")), &owner, record("key"));
    center.addObserver("Count", QVariant(1), &owner, record("one"));
    center.post("ImplantChanged", QVariant(QStringLiteral("0.260000")));
    center.post("ImplantChanged", QVariant(QStringLiteral("0.250000")));
    center.post("Count", QVariant(QStringLiteral("1")));  // the string "1" is not the number 1
    center.post("Count", QVariant(1));
    EXPECT_EQ(received, QStringList({"key:ImplantChanged", "one:Count"}));
}

TEST_F(NotificationCenterTest, HandlersReceiveObjectAndUserInfo) {
    int view = 0;
    Notification seen;
    // The handler keeps a copy of the notification, so its fields can be examined after post() has
    // returned.
    center.addObserver("SRViewDidOpenNotification", nullptr, &owner, [&](const Notification& n) { seen = n; });
    center.post("SRViewDidOpenNotification", &view, QVariantMap{{"mode", 2}});
    EXPECT_EQ(seen.objectAs<int>(), &view);
    EXPECT_EQ(seen.objectAddress(), &view);
    EXPECT_EQ(seen.userInfo.value("mode").toInt(), 2);

    // Here the object is a string and not a pointer, so the typed access gives null and the text
    // is read from the variant itself.
    center.post("SRViewDidOpenNotification", QVariant(QStringLiteral("text")));
    EXPECT_EQ(seen.objectAs<int>(), nullptr);
    EXPECT_EQ(seen.object.toString(), "text");
}

TEST_F(NotificationCenterTest, RemovesOneTokenOrEverythingOfAnOwner) {
    auto token = center.addObserver("A", nullptr, &owner, record("first"));
    center.addObserver("A", nullptr, &owner, record("second"));
    center.addObserver("B", nullptr, &owner, record("third"));
    center.addObserver("A", nullptr, &otherOwner, record("foreign"));

    center.removeObserver(token);
    center.removeObserver(token);                      // twice: harmless
    center.removeObserver(NotificationCenter::Token()); // invalid: harmless
    center.post("A");
    EXPECT_EQ(received, QStringList({"second:A", "foreign:A"}));

    received.clear();
    // With a name given, only the owner's observers of that name go: "third" falls silent while
    // "second" still hears "A".
    center.removeObserversOf(&owner, "B");
    center.post("B");
    center.post("A");
    EXPECT_EQ(received, QStringList({"second:A", "foreign:A"}));

    received.clear();
    // Without a name all remaining observers of this owner go, which leaves only the one of the
    // other owner.
    center.removeObserversOf(&owner);
    center.removeObserversOf(nullptr);  // never matches observers registered without owner
    center.post("A");
    EXPECT_EQ(received, QStringList({"foreign:A"}));
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST_F(NotificationCenterTest, HandlerMayRemoveItselfDuringDelivery) {
    // Declared ahead of the handler, which captures it by reference; it is assigned before the
    // first post, so the handler finds a valid token.
    NotificationCenter::Token token;
    int calls = 0;
    token = center.addObserver("A", nullptr, &owner, [&](const Notification&) {
        ++calls;
        center.removeObserver(token);
    });
    center.addObserver("A", nullptr, &owner, record("after"));
    center.post("A");
    // The second post finds the first handler gone, so calls stays at 1. "after" hears both posts,
    // which shows that a removal in mid-delivery does not skip the next observer.
    center.post("A");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, QStringList({"after:A", "after:A"}));
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAnyMore) {
    // Registered first and so called first: its removal has to take effect on an observer still
    // waiting its turn in the same delivery.
    center.addObserver("A", nullptr, &owner, [&](const Notification&) {
        received << "remover";
        center.removeObserversOf(&otherOwner);
    });
    center.addObserver("A", nullptr, &otherOwner, record("removed"));
    center.post("A");
    EXPECT_EQ(received, QStringList({"remover"}));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringDeliveryHearsFromTheNextPostOn) {
    bool added = false;
    center.addObserver("A", nullptr, &owner, [&](const Notification&) {
        received << "adder";
        // The flag limits this to the first delivery; otherwise each post would register one more
        // "late".
        if (!added) center.addObserver("A", nullptr, &owner, record("late"));
        added = true;
    });
    center.post("A");
    EXPECT_EQ(received, QStringList({"adder"}));
    center.post("A");
    EXPECT_EQ(received, QStringList({"adder", "adder", "late:A"}));
}

TEST_F(NotificationCenterTest, PostingDuringDeliveryDeliversTheInnerNotificationAtOnce) {
    center.addObserver("Outer", nullptr, &owner, [&](const Notification&) {
        received << "outer-1";
        // The inner post finishes before this call returns, so "inner" is logged between the two
        // outer-1 entries, and outer-2 waits until this handler is done.
        center.post("Inner");
        received << "outer-1-done";
    });
    center.addObserver("Outer", nullptr, &owner, record("outer-2"));
    center.addObserver("Inner", nullptr, &owner, record("inner"));
    center.post("Outer");
    EXPECT_EQ(received, QStringList({"outer-1", "inner:Inner", "outer-1-done", "outer-2:Outer"}));
}

TEST_F(NotificationCenterTest, ConcurrentPostsAndRegistrationsAreSafe) {
    // Atomic because the handlers run on the posting threads, several at the same time.
    std::atomic<int> delivered{0};
    for (int i = 0; i < 4; ++i)
        center.addObserver("Work", nullptr, &owner, [&](const Notification&) { ++delivered; });
    std::atomic<bool> stop{false};
    // Keeps changing the observer list while the posts run. Its own handlers do nothing, so they
    // cannot disturb the count.
    std::thread churn([&] {
        while (!stop) {
            auto token = center.addObserver("Work", nullptr, &otherOwner, [](const Notification&) {});
            center.removeObserver(token);
        }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) center.post("Work");
        });
    // The posters are joined before the churn is stopped, so registrations go on changing until
    // the last post.
    for (auto& t : posters) t.join();
    stop = true;
    churn.join();
    // 4 observers times 4 threads times 500 posts makes 8000 calls: none lost and none doubled.
    EXPECT_EQ(delivered.load(), 4 * 4 * 500);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int owner = 0;
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver("PluginOffNotification", nullptr, &owner,
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().post("PluginOffNotification");
    // The shared centre outlives this test, but the handler refers to local variables, so it must
    // be removed before they go. The post that follows shows that it is no longer called.
    NotificationCenter::defaultCenter().removeObserversOf(&owner);
    NotificationCenter::defaultCenter().post("PluginOffNotification");
    EXPECT_EQ(calls, 1);
}
