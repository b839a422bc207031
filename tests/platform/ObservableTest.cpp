/*
 * Tests properties that are declared by name and observed along dotted key paths, with handlers
 * called inside the setter and given the old and new values. Two small classes form a path of two
 * steps, a controller that owns a curve and the curve's position, so that the object in the middle
 * can be replaced, removed or destroyed while the path is observed. The tests then check which
 * object is watched afterwards, how tokens, owners and destruction end an observation, and what a
 * copy takes over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/Observable.h"

using platform::KeyValueChange;
using platform::Observable;
using platform::ObservationToken;

namespace {

// The far end of the observed path. Its constructor ties the property name to the getter, and its
// setter must announce the change under that same name for observers to hear it.
class Curve : public Observable {
public:
    explicit Curve(float position = 0) : position_(position) {
        declareProperty("transverseSectionPosition", &Curve::transverseSectionPosition);
    }
    float transverseSectionPosition() const { return position_; }
    // Assigns the member and notifies around the assignment, even if the new value equals the old
    // one.
    void setTransverseSectionPosition(float p) { setObserved("transverseSectionPosition", position_, p); }

private:
    float position_;
};

// The start of the observed path. Since curvedPath yields a pointer to another observable object,
// a key path can lead on through it to the curve's own properties.
class Controller : public Observable {
public:
    Controller() {
        declareProperty("curvedPath", &Controller::curvedPath);
        declareProperty("straightenedCPRAngle", &Controller::straightenedCPRAngle);
    }
    Curve* curvedPath() const { return curve_.get(); }
    // Replaces the curve and hands the old one back (so a test can keep or drop it).
    std::unique_ptr<Curve> setCurvedPath(std::unique_ptr<Curve> curve) {
        // Holds the former curve beyond didChange(), so it is still alive while observers move
        // over to the new one.
        std::unique_ptr<Curve> old;
        willChange("curvedPath");
        // The swap has to lie between the two calls: the old value can only be read before it and
        // the new value only after it.
        old = std::exchange(curve_, std::move(curve));
        didChange("curvedPath");
        return old;
    }
    // Replaces the curve inside the change bracket: the old curve dies while observers are notified.
    void replaceCurvedPath(std::unique_ptr<Curve> curve) { setObserved("curvedPath", curve_, std::move(curve)); }
    double straightenedCPRAngle() const { return angle_; }
    void setStraightenedCPRAngle(double a) { setObserved("straightenedCPRAngle", angle_, a); }

private:
    std::unique_ptr<Curve> curve_;
    double angle_ = 0;
};

// Keeps a copy of each change for later comparison. The handler points back to this object, so the
// recorder must outlive any observation that can still fire.
struct Recorder {
    std::vector<KeyValueChange> changes;
    Observable::Handler handler() {
        return [this](const KeyValueChange& c) { changes.push_back(c); };
    }
};

}  // namespace

TEST(Observable, NotifiesInsideTheSetterWithOldAndNewValue) {
    Controller controller;
    Recorder recorder;
    // Neither the starting angle 0 nor the 12.5 set below, so a match proves that the handler ran
    // and that the getter already gave the new value.
    double valueSeenInside = -1;
    controller.observe("self.straightenedCPRAngle", [&](const KeyValueChange& c) {
        valueSeenInside = controller.straightenedCPRAngle();
        recorder.changes.push_back(c);
    });
    controller.setStraightenedCPRAngle(12.5);
    controller.setStraightenedCPRAngle(12.5);  // an equal value still notifies
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(valueSeenInside, 12.5);
    // The path is reported as it was passed to observe(), with its "self." prefix.
    EXPECT_EQ(recorder.changes[0].keyPath, "self.straightenedCPRAngle");
    EXPECT_EQ(recorder.changes[0].object, &controller);
    EXPECT_EQ(recorder.changes[0].oldValue.toDouble(), 0.0);
    EXPECT_EQ(recorder.changes[0].newValue.toDouble(), 12.5);
    EXPECT_EQ(recorder.changes[1].oldValue.toDouble(), 12.5);
}

TEST(Observable, NestedPathFollowsAReplacedIntermediateObject) {
    Controller controller;
    // Set before observing begins, so this replacement is not among the recorded changes.
    controller.setCurvedPath(std::make_unique<Curve>(0.25f));
    Recorder recorder;
    controller.observe("self.curvedPath.transverseSectionPosition", recorder.handler());

    controller.curvedPath()->setTransverseSectionPosition(0.3f);
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldValue.toFloat(), 0.25f);
    EXPECT_EQ(recorder.changes[0].newValue.toFloat(), 0.3f);

    // Replacing the curve notifies with the old curve's value and the new curve's value...
    std::unique_ptr<Curve> oldCurve = controller.setCurvedPath(std::make_unique<Curve>(0.7f));
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[1].oldValue.toFloat(), 0.3f);
    EXPECT_EQ(recorder.changes[1].newValue.toFloat(), 0.7f);

    // ...and from then on the new curve is watched, the old one no longer.
    oldCurve->setTransverseSectionPosition(0.9f);
    EXPECT_EQ(recorder.changes.size(), 2u);
    controller.curvedPath()->setTransverseSectionPosition(0.75f);
    ASSERT_EQ(recorder.changes.size(), 3u);
    EXPECT_EQ(recorder.changes[2].newValue.toFloat(), 0.75f);

    // The old curve may die; a missing curve gives an invalid value.
    oldCurve.reset();
    controller.setCurvedPath(nullptr);
    ASSERT_EQ(recorder.changes.size(), 4u);
    EXPECT_EQ(recorder.changes[3].oldValue.toFloat(), 0.75f);
    EXPECT_FALSE(recorder.changes[3].newValue.isValid());

    // The observation has survived the time without a curve. This call records the change from an
    // invalid value to 0.1, and the next one the change from 0.1 to 0.2.
    controller.setCurvedPath(std::make_unique<Curve>(0.1f));
    controller.curvedPath()->setTransverseSectionPosition(0.2f);
    ASSERT_EQ(recorder.changes.size(), 6u);
    EXPECT_FALSE(recorder.changes[4].oldValue.isValid());
    EXPECT_EQ(recorder.changes[5].newValue.toFloat(), 0.2f);
}

TEST(Observable, AnIntermediateObjectDestroyedInsideTheSetterIsLeftSafely) {
    Controller controller;
    controller.replaceCurvedPath(std::make_unique<Curve>(0.1f));
    Recorder recorder;
    controller.observe("self.curvedPath.transverseSectionPosition", recorder.handler());
    // Unlike setCurvedPath(), this destroys the old curve during the assignment, so its value 0.1
    // must have been read by then and nothing may touch that curve afterwards.
    controller.replaceCurvedPath(std::make_unique<Curve>(0.2f));
    ASSERT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(recorder.changes[0].oldValue.toFloat(), 0.1f);
    EXPECT_EQ(recorder.changes[0].newValue.toFloat(), 0.2f);
    // A change on the new curve shows that the observation was attached to it.
    controller.curvedPath()->setTransverseSectionPosition(0.3f);
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[1].newValue.toFloat(), 0.3f);
}

TEST(Observable, ObservationEndsWithItsTokenOrItsOwner) {
    Controller controller;
    Recorder recorder;
    int owner = 0;
    ObservationToken token = controller.observe("straightenedCPRAngle", recorder.handler());
    controller.observe("straightenedCPRAngle", recorder.handler(), &owner);
    controller.observe("curvedPath", recorder.handler(), &owner);
    EXPECT_EQ(controller.observationCount(), 3u);

    token.remove();
    // A second removal has no effect.
    token.remove();
    EXPECT_FALSE(token.isActive());
    // Ends only the owner's observation of this path, so the new curve set next is not recorded
    // but the angle after it is.
    controller.removeObservations(&owner, "curvedPath");
    controller.setCurvedPath(std::make_unique<Curve>());
    controller.setStraightenedCPRAngle(1);
    EXPECT_EQ(recorder.changes.size(), 1u);  // only the owner's angle observation is left

    controller.removeObservations(&owner);
    controller.setStraightenedCPRAngle(2);
    EXPECT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(controller.observationCount(), 0u);
}

TEST(Observable, HandlerMayRemoveItsOwnAndOtherObservationsWhileNotified) {
    Controller controller;
    controller.setCurvedPath(std::make_unique<Curve>());
    // Both tokens exist before the handlers because the first handler refers to both. It is
    // registered first, so it removes the other before that one's turn, and otherCalls stays 0
    // even for the first change.
    ObservationToken self, other;
    int selfCalls = 0, otherCalls = 0;
    self = controller.observe("curvedPath.transverseSectionPosition", [&](const KeyValueChange&) {
        ++selfCalls;
        self.remove();
        other.remove();
    });
    other = controller.observe("curvedPath.transverseSectionPosition", [&](const KeyValueChange&) { ++otherCalls; });
    controller.curvedPath()->setTransverseSectionPosition(0.5f);
    controller.curvedPath()->setTransverseSectionPosition(0.6f);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(otherCalls, 0);
}

TEST(Observable, DestroyedObjectsEndTheirObservationsSafely) {
    Recorder recorder;
    ObservationToken token;
    // Created outside the block so that the curve can outlive the controller that holds it for a
    // while.
    auto curve = std::make_unique<Curve>();
    {
        Controller controller;
        // Observing may begin while there is no curve yet; the token is active all the same.
        token = controller.observe("curvedPath.transverseSectionPosition", recorder.handler());
        controller.setCurvedPath(std::move(curve));
        EXPECT_TRUE(token.isActive());
        curve = controller.setCurvedPath(nullptr);  // take the curve out again before the controller goes
    }
    // The token outlives the controller: it reports itself inactive, and removing it then does
    // nothing.
    EXPECT_FALSE(token.isActive());
    token.remove();
    curve->setTransverseSectionPosition(0.4f);  // the path's start is gone: nothing is called
    // Both changes come from inside the block: the curve put in (invalid to 0) and taken out again
    // (0 to invalid).
    EXPECT_EQ(recorder.changes.size(), 2u);
}

TEST(Observable, UndeclaredKeysAreRefusedAndValuesReadByPath) {
    Controller controller;
    controller.setCurvedPath(std::make_unique<Curve>(0.5f));
    {
        // Catches the error line that observing an undeclared key writes, so that it can be
        // counted.
        platform::LogCapture capture;
        ObservationToken token = controller.observe("self.noSuchKey", [](const KeyValueChange&) {});
        EXPECT_FALSE(token.isActive());
        EXPECT_EQ(capture.errorCount(), 1u);
    }
    EXPECT_EQ(controller.valueForKeyPath("self.curvedPath.transverseSectionPosition").toFloat(), 0.5f);
    // An unknown key at the last step gives an invalid value, even though the curve before it
    // exists.
    EXPECT_FALSE(controller.valueForKeyPath("curvedPath.noSuchKey").isValid());
    EXPECT_TRUE(controller.declaresKey("curvedPath"));
}

TEST(Observable, CopiesKeepTheirDeclarationsButNotTheObservers) {
    Curve original(0.1f);
    Recorder recorder;
    original.observe("transverseSectionPosition", recorder.handler());
    Curve copy(original);
    copy.setTransverseSectionPosition(0.2f);
    EXPECT_TRUE(recorder.changes.empty());
    // The copied declaration reads the copy's own member: 0.2 here, while the original keeps 0.1.
    EXPECT_EQ(copy.valueForKey("transverseSectionPosition").toFloat(), 0.2f);
    copy.observe("transverseSectionPosition", recorder.handler());
    copy.setTransverseSectionPosition(0.3f);
    // One change only, from the observer added to the copy itself; the original's observer did not
    // come along.
    EXPECT_EQ(recorder.changes.size(), 1u);
    EXPECT_EQ(original.valueForKey("transverseSectionPosition").toFloat(), 0.1f);
}
