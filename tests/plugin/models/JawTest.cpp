// The jaw of the working model: asked once while undefined (on the main thread at once, from a
// worker through the main queue), then given back; and the model-slot change check around a guide.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>

#include "tests/support/plugin/SRViewFixture.h"
#include "TestSupport.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/core/MXConstants.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsJaw.h"

using namespace mx;

namespace {

const QString kJawQuestion = QStringLiteral("Working Model Orientation Undefined");

TEST(Jaw, UndefinedJawIsAskedOnceOnTheMainThread) {
    const struct {
        const char* button;
        bool maxillary;
    } answers[] = {{"Maxillary", true}, {"Mandibular", false}};
    for (const auto& answer : answers) {
        auto controller = mxtest::blockController();
        models::Jaw add(controller->view());
        add.setIsMaxillary(!answer.maxillary);
        add.setIsMaxillaryUndefined(true);
        mxtest::expectAlert()
            .message(kJawQuestion)
            .informative(QStringLiteral("Please select the Working Model orientation. You can change this setting in "
                                        "Working Model > Mode Orientation."))
            .buttons({QStringLiteral("Maxillary"), QStringLiteral("Mandibular")})
            .press(QLatin1String(answer.button));
        EXPECT_EQ(add.getIsMaxillary(), answer.maxillary) << answer.button;
        EXPECT_FALSE(add.getIsMaxillaryUndefined());
        // Defined now: no second question (an unexpected alert fails the test).
        EXPECT_EQ(add.getIsMaxillary(), answer.maxillary) << answer.button;
    }
}

TEST(Jaw, DefinedJawIsNotAsked) {
    auto controller = mxtest::blockController();
    models::Jaw add(controller->view());
    add.setIsMaxillaryUndefined(true);
    add.setIsMaxillary(true);  // sets the jaw and marks it defined
    EXPECT_FALSE(add.getIsMaxillaryUndefined());
    EXPECT_TRUE(add.getIsMaxillary());
}

TEST(Jaw, WorkerGetsTheCurrentValueAndTheQuestionComesOnTheMainQueue) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    models::Jaw(view).setIsMaxillary(true);
    models::Jaw(view).setIsMaxillaryUndefined(true);

    // The worker asks twice before the main queue runs: two questions are queued, the first answer
    // makes the second one moot.
    std::atomic<int> fromWorker{-1};
    std::atomic<bool> done{false};
    platform::Dispatch::globalAsync([view, &fromWorker, &done] {
        fromWorker = models::Jaw(view).getIsMaxillary() ? 1 : 0;
        models::Jaw(view).getIsMaxillary();
        done = true;
    });
    while (!done) QThread::msleep(1);  // without serving the main queue
    EXPECT_TRUE(models::Jaw(view).getIsMaxillaryUndefined());
    mxtest::expectAlert().message(kJawQuestion).press(QStringLiteral("Mandibular"));
    mxtest::clock().drain();  // one question only (a second alert would fail the test)
    EXPECT_EQ(fromWorker.load(), 1);  // the value from before the answer, without waiting
    EXPECT_FALSE(models::Jaw(view).getIsMaxillaryUndefined());
    EXPECT_FALSE(models::Jaw(view).getIsMaxillary());
}

TEST(Jaw, QuestionForAViewThatWentAwayIsDropped) {
    auto controller = mxtest::blockController();
    SRView* view = controller->view();
    models::Jaw(view).setIsMaxillaryUndefined(true);
    std::atomic<bool> asked{false};
    platform::Dispatch::globalAsync([view, &asked] {
        models::Jaw(view).getIsMaxillary();
        asked = true;
    });
    // The worker only queues the question; the view goes before the main queue runs it.
    while (!asked) QThread::msleep(1);
    controller.reset();
    mxtest::clock().drain();  // no alert expected
}

TEST(Models, SlotCarryingAGuideOfTwoNodesAsksToDeleteTheGuide) {
    auto controller = mxtest::blockController();
    models::Import add(controller->view());
    EXPECT_TRUE(add.allowsChangeForImportedActorAtIndex(MXImportedActorWaxUp));
    auto guide = std::make_shared<MXDrillGuide>();
    guide->point3DPositionArray = {platform::boxed(platform::Point3D(0, 0, 0))};
    SRViewMXDrillGuide(controller->view()).setDrillGuide(guide);
    EXPECT_TRUE(add.allowsChangeForImportedActorAtIndex(MXImportedActorWaxUp));
    guide->point3DPositionArray << platform::boxed(platform::Point3D(1, 0, 0));
    // Without a working model the guide rests on the wax-up slot: its change asks first.
    mxtest::expectAlert()
        .message(QStringLiteral("Drill Guide Found"))
        .informative(QStringLiteral("This action will delete the Drill Guide. This can't be undone. Continue?"))
        .press(QStringLiteral("No"));
    EXPECT_FALSE(add.allowsChangeForImportedActorAtIndex(MXImportedActorWaxUp));
    EXPECT_TRUE(add.allowsChangeForImportedActorAtIndex(MXImportedActorStudyModel));
    EXPECT_TRUE(add.allowsChangeForImportedActorAtIndex(MXImportedActorAntagonist));
}

}  // namespace
