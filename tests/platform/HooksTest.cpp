/*
 * Checks how callbacks attach to methods that run their bodies through `platform::hookPoint`. The
 * host types at the top name a class string, a selector string and a signature at each hook point.
 * The tests install callbacks on those names through `Hooks`, call the host method, and compare
 * what the callbacks noted with what the host recorded. Tokens stay in named locals because they
 * stand for the installed hooks. Two tests expect a static count of zero, so a hook left behind by
 * another test in the same process would disturb them.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QPointF>
#include <QStringList>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "platform/Hooks.h"

using platform::HookToken;
using platform::Hooks;

namespace {

struct FakeEvent {
    int clickCount = 1;
};

// A host view whose methods offer hook points, as host classes do.
class FakeView : public QObject {
public:
    // Host bodies append here, so an after-hook can tell from the contents whether the body has
    // already run.
    QStringList calls;

    void mouseDown(FakeEvent* event) {
        // The two strings and the signature are template arguments, and an installation has to
        // match them to attach.
        platform::hookPoint<"FakeView", "mouseDown:", void(FakeEvent*)>(this, &FakeView::mouseDownImpl, event);
    }
    void setOrigin(float x, float y) {
        // The body takes `ox` and `oy` as parameters instead of capturing `x` and `y`. Captured
        // values would still be the caller's, and a replacement made by a before-hook would never
        // reach the log.
        platform::hookPoint<"FakeView", "setOriginX:Y:", void(float, float)>(
            this, [this](float ox, float oy) { calls << QStringLiteral("origin %1 %2").arg(ox).arg(oy); }, x, y);
    }
    int scale(int factor) const {
        // The result comes from `scaleImpl` unless an instead-hook supplies it. Hooks receive a
        // plain `FakeView*` although this method is const.
        return platform::hookPoint<"FakeView", "scale:", int(int)>(this, &FakeView::scaleImpl, factor);
    }
    void deleteCurrentCurvedPath() {
        platform::hookPoint<"FakeView", "deleteCurrentCurvedPath", void()>(this, [this] { calls << "delete"; });
    }
    QPointF lastClick;
    void click(const QPointF& p) {
        platform::hookPoint<"FakeView", "click:", void(const QPointF&)>(this, [this](const QPointF& q) { lastClick = q; }, p);
    }

private:
    // A null event is logged as -1, which lets a test see that a hook dropped the event.
    void mouseDownImpl(FakeEvent* event) { calls << QStringLiteral("mouseDown %1").arg(event ? event->clickCount : -1); }
    int scaleImpl(int factor) const { return factor * 10; }
};

// A class that is not a QObject.
struct FakeCurve {
    int nodes = 0;
    // `nodes` sums the arguments, so two calls with 1 give 2. A body that was skipped or run twice
    // shows in the total.
    void addNode(int n) {
        platform::hookPoint<"FakeCurve", "addNode:", void(int)>(this, [this](int k) { nodes += k; }, n);
    }
};

// A method that has never run when the test installs its hook.
struct NeverCalledYet {
    // The unhooked result is 1. Keep other tests from calling this earlier in the process, or the
    // test that hooks it first proves nothing.
    int value() { return platform::hookPoint<"NeverCalledYet", "value", int()>(this, [] { return 1; }); }
};

}  // namespace

TEST(Hooks, BeforeInsteadAfterRunInThatOrderAroundTheMethod) {
    FakeView view;
    QStringList log;
    auto before = Hooks::before<FakeView, void(FakeEvent*)>("FakeView", "mouseDown:", [&](FakeView*, FakeEvent*&) { log << "before"; });
    // Before-hooks take `FakeEvent*&` and may replace the pointer, while after-hooks take
    // `FakeEvent* const&` and can only look at it.
    auto after = Hooks::after<FakeView, void(FakeEvent*)>("FakeView", "mouseDown:", [&](FakeView* v, FakeEvent* const&) {
        log << "after:" + v->calls.join(",");
    });
    ASSERT_TRUE(before);
    ASSERT_TRUE(after);
    FakeEvent e;
    view.mouseDown(&e);
    EXPECT_EQ(log, (QStringList{"before", "after:mouseDown 1"}));

    log.clear();
    view.calls.clear();
    // Installed last, yet it runs between the other two: the kind of hook sets the order here, not
    // the time of installation.
    auto instead = Hooks::instead<FakeView, void(FakeEvent*)>("FakeView", "mouseDown:", [&](FakeView*, FakeEvent*&) { log << "instead"; });
    ASSERT_TRUE(instead);
    view.mouseDown(&e);
    // The bare "after:" means `calls` was still empty when the after-hook ran, so the body was
    // skipped but the after-hook was not.
    EXPECT_EQ(log, (QStringList{"before", "instead", "after:"}));
    EXPECT_TRUE(view.calls.isEmpty());  // the host method no longer runs
}

TEST(Hooks, InsteadHookGivesTheResultOfTheMethod) {
    FakeView view;
    EXPECT_EQ(view.scale(2), 20);
    auto t = Hooks::instead<FakeView, int(int)>("FakeView", "scale:", [](FakeView*, int& f) { return f + 1; });
    ASSERT_TRUE(t);
    EXPECT_EQ(view.scale(2), 3);
    // This object's own instead-hook wins over the class-wide one.
    auto mine = Hooks::instead<int(int)>(&view, "FakeView", "scale:", [](FakeView*, int&) { return -1; });
    ASSERT_TRUE(mine);
    // `other` has no hook of its own and falls back to the class-wide one: 2 + 1 = 3, not the
    // body's 20.
    FakeView other;
    EXPECT_EQ(view.scale(2), -1);
    EXPECT_EQ(other.scale(2), 3);
}

TEST(Hooks, InstanceHooksActOnTheirObjectOnlyClassHooksOnAll) {
    FakeView a, b;
    int onA = 0, onAll = 0;
    auto ta = Hooks::after<void()>(&a, "FakeView", "deleteCurrentCurvedPath", [&](FakeView* v) {
        EXPECT_EQ(v, &a);
        ++onA;
    });
    ASSERT_TRUE(ta);
    auto tall = Hooks::after<FakeView, void()>("FakeView", "deleteCurrentCurvedPath", [&](FakeView*) { ++onAll; });
    ASSERT_TRUE(tall);
    a.deleteCurrentCurvedPath();
    b.deleteCurrentCurvedPath();
    // `a` triggers both hooks and `b` only the class-wide one, which gives 1 and 2.
    EXPECT_EQ(onA, 1);
    EXPECT_EQ(onAll, 2);
}

TEST(Hooks, BeforeHooksReplaceArgumentsTheMethodAndAfterHooksSee) {
    FakeView view;
    // The kept-origin hook: x of exactly 0 becomes the panned origin, once.
    bool didDrag = true;
    std::vector<float> seenAfter;
    // `didDrag` makes the replacement happen once: the first call turns 0 into 12.5, and the
    // second passes its 0 through unchanged.
    auto keep = Hooks::before<void(float, float)>(&view, "FakeView", "setOriginX:Y:", [&](FakeView*, float& x, float&) {
        if (x == 0.0f && didDrag) {
            x = 12.5f;
            didDrag = false;
        }
    });
    ASSERT_TRUE(keep);
    auto after = Hooks::after<void(float, float)>(&view, "FakeView", "setOriginX:Y:",
                                                  [&](FakeView*, const float& x, const float&) { seenAfter.push_back(x); });
    ASSERT_TRUE(after);
    view.setOrigin(0, 3);
    view.setOrigin(0, 4);
    EXPECT_EQ(view.calls, (QStringList{"origin 12.5 3", "origin 0 4"}));
    EXPECT_EQ(seenAfter, (std::vector<float>{12.5f, 0.0f}));

    // A pointer argument replaced by none: the host method runs without an event.
    auto drop = Hooks::before<FakeView, void(FakeEvent*)>("FakeView", "mouseDown:", [](FakeView*, FakeEvent*& e) {
        // The null test comes first because the hook may be handed no event at all.
        if (e && e->clickCount == 2) e = nullptr;
    });
    ASSERT_TRUE(drop);
    FakeEvent doubleClick{2};
    view.calls.clear();
    view.mouseDown(&doubleClick);
    EXPECT_EQ(view.calls, QStringList{"mouseDown -1"});

    // A const-reference argument is a copy the hook may replace; the caller's value stays.
    const QPointF original(1, 2);
    // The hook point declares `const QPointF&`, yet the callback takes a mutable `QPointF&`. (1,
    // 2) plus (10, 10) reaches the body as (11, 12).
    auto move = Hooks::before<FakeView, void(const QPointF&)>("FakeView", "click:", [](FakeView*, QPointF& p) { p += QPointF(10, 10); });
    ASSERT_TRUE(move);
    view.click(original);
    EXPECT_EQ(view.lastClick, QPointF(11, 12));
    EXPECT_EQ(original, QPointF(1, 2));
}

TEST(Hooks, RemovedTokensStopActing) {
    FakeCurve curve;
    int seen = 0;
    HookToken t = Hooks::after<void(int)>(&curve, "FakeCurve", "addNode:", [&](FakeCurve*, const int&) { ++seen; });
    ASSERT_TRUE(t);
    EXPECT_TRUE(t.isInstalled());
    curve.addNode(1);
    EXPECT_TRUE(t.remove());
    // Only the first removal reports success; repeating it is harmless and returns false.
    EXPECT_FALSE(t.remove());
    EXPECT_FALSE(t.isInstalled());
    curve.addNode(1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(curve.nodes, 2);
    EXPECT_EQ(Hooks::installedCount(), 0);
}

TEST(Hooks, AHookRemovedByAnEarlierHookOfTheSameCallDoesNotRun) {
    FakeCurve curve;
    HookToken second;
    int secondRuns = 0;
    // Captures `second` by reference while it is still empty. The real token is assigned below,
    // before `addNode` runs this callback, which then removes a hook that is due later in the same
    // call.
    auto first = Hooks::before<FakeCurve, void(int)>("FakeCurve", "addNode:", [&](FakeCurve*, int&) { second.remove(); });
    ASSERT_TRUE(first);
    second = Hooks::before<FakeCurve, void(int)>("FakeCurve", "addNode:", [&](FakeCurve*, int&) { ++secondRuns; });
    ASSERT_TRUE(second);
    curve.addNode(1);
    EXPECT_EQ(secondRuns, 0);
    EXPECT_EQ(curve.nodes, 1);
}

TEST(Hooks, InstallationFailsWithoutAMatchingHookPoint) {
    struct Case {
        const char* what;
        HookToken token;
    } cases[] = {
        {"unknown selector", Hooks::after<FakeView, void()>("FakeView", "scrollWheel:", [](FakeView*) {})},
        {"unknown class", Hooks::after<FakeView, void()>("OtherView", "deleteCurrentCurvedPath", [](FakeView*) {})},
        {"other signature", Hooks::after<FakeView, void(int)>("FakeView", "deleteCurrentCurvedPath", [](FakeView*, const int&) {})},
        {"other class type", Hooks::after<FakeCurve, void(int)>("FakeView", "scale:", [](FakeCurve*, const int&) {})},
        {"other result", Hooks::instead<FakeView, void(int)>("FakeView", "scale:", [](FakeView*, int&) {})},
        {"no object", Hooks::after<void()>(static_cast<FakeView*>(nullptr), "FakeView", "deleteCurrentCurvedPath", [](FakeView*) {})},
    };
    // The tokens are still alive here, so the zero count below means that nothing was installed,
    // not that hooks were installed and then released.
    for (const Case& c : cases) EXPECT_FALSE(c.token) << c.what;
    EXPECT_EQ(Hooks::installedCount(), 0);
    EXPECT_TRUE(Hooks::hasHookPoint("FakeView", "scale:"));
    EXPECT_FALSE(Hooks::hasHookPoint("FakeView", "scrollWheel:"));
}

TEST(Hooks, HookPointsAreDeclaredBeforeTheirMethodFirstRuns) {
    auto t = Hooks::instead<NeverCalledYet, int()>("NeverCalledYet", "value", [](NeverCalledYet*) { return 7; });
    ASSERT_TRUE(t);
    // The instance is created after the hook, and its first call already returns 7 instead of 1.
    NeverCalledYet n;
    EXPECT_EQ(n.value(), 7);
}

TEST(Hooks, InstanceHookOfADestroyedQObjectStopsActing) {
    int runs = 0;
    auto first = std::make_unique<FakeView>();
    auto t = Hooks::after<void()>(first.get(), "FakeView", "deleteCurrentCurvedPath", [&](FakeView*) { ++runs; });
    ASSERT_TRUE(t);
    first->deleteCurrentCurvedPath();
    // The object goes while its token is still held, so nothing has called `remove()`. The hook
    // has to stop acting because of the destruction itself.
    first.reset();
    // Objects made now may reuse the address; none of them gets the old hook.
    std::vector<std::unique_ptr<FakeView>> later;
    // Keeping all sixteen objects alive gives them distinct addresses, which makes it likelier
    // that one lands on the freed address. `runs` must stay at the 1 from before the reset.
    for (int i = 0; i < 16; ++i) {
        later.push_back(std::make_unique<FakeView>());
        later.back()->deleteCurrentCurvedPath();
    }
    EXPECT_EQ(runs, 1);
}
