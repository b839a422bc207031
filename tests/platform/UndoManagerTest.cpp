/*
 * Checks an undo history whose steps are bounded by events: registrations gather in one open step
 * until draining the test clock runs the queued close. The fixture's set() registers a restore
 * action before it writes, and that action registers its own inverse when it runs, so undo and
 * redo feed each other through the same code. The tests compare the stored values, the order in
 * which keys were restored, the action names and the checkpoint notifications.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"
#include "tests/support/TestSupport.h"

using platform::UndoManager;

namespace {

// A value edited the way the plug-in's snapshot undo does it: every registration saves the value,
// and the undo of it saves the value it replaces as the redo before it restores.
class UndoManagerTest : public testing::Test {
protected:
    void set(const QString& key, int value, const QString& name = QStringLiteral("Change")) {
        // Registers before the assignment below, because the old value has to be captured while it
        // is still in the map; the other way round, undo would restore the new value.
        registerRestore(key, values[key]);
        manager.setActionName(name);
        values[key] = value;
    }
    void registerRestore(const QString& key, int saved) {
        // Registering comes before restoring here too: undoing a change from 0 to 1 finds 1 still
        // in the map and saves it for the redo, then puts 0 back. Swapped, the redo would save 0
        // and change nothing.
        manager.registerUndo([this, key, saved] {
            restored << key;
            registerRestore(key, values[key]);
            values[key] = saved;
        });
    }

    UndoManager manager;
    QMap<QString, int> values{{"a", 0}, {"b", 0}};
    QStringList restored;
};

}  // namespace

TEST_F(UndoManagerTest, OneEventIsOneStepUndoneInReverseOrderAndRedoneInOrder) {
    set("a", 1);
    set("b", 2);
    EXPECT_TRUE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    // The open step already counts, so closing it below leaves the count at 1.
    EXPECT_EQ(manager.undoCount(), 1);
    mxtest::clock().drain();  // the event ends: its step closes
    EXPECT_EQ(manager.undoCount(), 1);

    manager.undo();
    // Undo ran b's action first, so the redo step was registered as b, a; running that in reverse
    // gives a, b below.
    EXPECT_EQ(restored, QStringList({"b", "a"}));
    EXPECT_EQ(values, (QMap<QString, int>{{"a", 0}, {"b", 0}}));
    EXPECT_FALSE(manager.canUndo());
    EXPECT_TRUE(manager.canRedo());

    restored.clear();
    manager.redo();
    EXPECT_EQ(restored, QStringList({"a", "b"}));
    EXPECT_EQ(values, (QMap<QString, int>{{"a", 1}, {"b", 2}}));
    EXPECT_TRUE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
}

TEST_F(UndoManagerTest, StepsOfSeparateEventsAlternateWithoutLimit) {
    set("a", 1, "First");
    // Without this drain the second change would join the first step, and the count below would be
    // 1.
    mxtest::clock().drain();
    set("a", 2, "Second");
    mxtest::clock().drain();
    EXPECT_EQ(manager.undoCount(), 2);
    EXPECT_EQ(manager.undoActionName(), "Second");

    // Each round takes a through 2, 1, 0 and back to 2, ending where it began, so a step or name
    // lost on the way would show in the next round.
    for (int round = 0; round < 3; ++round) {
        manager.undo();
        EXPECT_EQ(values["a"], 1);
        EXPECT_EQ(manager.undoActionName(), "First");
        EXPECT_EQ(manager.redoActionName(), "Second");
        manager.undo();
        EXPECT_EQ(values["a"], 0);
        EXPECT_FALSE(manager.canUndo());
        EXPECT_EQ(manager.undoActionName(), QString());
        EXPECT_EQ(manager.redoActionName(), "First");
        manager.undo();  // nothing left: no change
        EXPECT_EQ(values["a"], 0);
        manager.redo();
        manager.redo();
        EXPECT_EQ(values["a"], 2);
        EXPECT_FALSE(manager.canRedo());
        EXPECT_EQ(manager.redoActionName(), QString());
    }
}

TEST_F(UndoManagerTest, ANewRegistrationDropsTheRedoStepsAndUndoClosesTheOpenStep) {
    set("a", 1, "First");
    // Undo within the same event closes the step first.
    manager.undo();
    EXPECT_EQ(values["a"], 0);
    EXPECT_TRUE(manager.canRedo());

    set("b", 5, "Other");
    // The redo step goes as soon as b is registered, while the new step is still open; the check
    // after the drain shows that closing does not bring it back.
    EXPECT_FALSE(manager.canRedo());
    mxtest::clock().drain();
    EXPECT_FALSE(manager.canRedo());
    manager.redo();
    EXPECT_EQ(values["a"], 0);
    manager.undo();
    EXPECT_EQ(values["b"], 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST_F(UndoManagerTest, AnActionThatRegistersNothingCannotBeRedoneAndUnnamedStepsHaveEmptyNames) {
    int calls = 0;
    // This action only counts and registers no inverse, so the redo step it leaves is empty and
    // calls stays at 1.
    manager.registerUndo([&calls] { ++calls; });
    mxtest::clock().drain();
    EXPECT_EQ(manager.undoActionName(), QString());
    manager.undo();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(manager.canRedo());  // the step exists, it restores nothing
    manager.redo();
    EXPECT_EQ(calls, 1);
}

TEST_F(UndoManagerTest, CheckpointsNameThisManagerAndRemoveAllActionsEmptiesTheHistory) {
    UndoManager other;
    int mine = 0, others = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Only the address of owner matters: it identifies the observer, which has to be removed
    // before the locals its lambda captures by reference go out of scope.
    int owner = 0;
    center.addObserver(platform::UndoManagerCheckpointNotification, nullptr, &owner, [&](const platform::Notification& n) {
        if (n.objectAddress() == &manager)
            ++mine;
        else if (n.objectAddress() == &other)
            ++others;
    });
    set("a", 1);  // registration
    EXPECT_EQ(mine, 1);
    mxtest::clock().drain();  // close
    EXPECT_EQ(mine, 2);
    // One checkpoint for the whole undo: the inverse registered while it runs adds none, so the
    // count goes from 2 to 3, not 4.
    manager.undo();
    EXPECT_EQ(mine, 3);
    manager.redo();
    EXPECT_EQ(mine, 4);
    manager.removeAllActions();
    EXPECT_EQ(mine, 5);
    EXPECT_EQ(others, 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    EXPECT_EQ(manager.undoCount(), 0);

    // An open step goes as well, and its queued close finds nothing.
    set("b", 3);
    manager.removeAllActions();
    mxtest::clock().drain();
    EXPECT_FALSE(manager.canUndo());
    center.removeObserversOf(&owner);
}

TEST_F(UndoManagerTest, AManagerGoneBeforeItsStepClosesIsNotTouched) {
    auto shortLived = std::make_unique<UndoManager>();
    // Queues a close that is still pending when the manager is destroyed; the drain has to report
    // at least 1, which shows that something was really left to run.
    shortLived->registerUndo([] {});
    shortLived.reset();
    EXPECT_GE(mxtest::clock().drain(), 1);
}
