// The matching commands of the application menu in a planning run: matching the working model on
// the CT surface is refused with a wax-up alone (the alert names the missing working model, the
// view stays out of matching and no window opens), and opens the matching window with a working
// model.
#include <gtest/gtest.h>

#include <QAction>

#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "host/surface/SRView.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace {

class MatchingMenu : public pluginfx::PluginRunTest {
protected:
    void startWith3DWindow() {
        storeCurve(pluginfx::archNodes(5));
        start();
        ASSERT_NE(filter->srController(), nullptr);
        view = filter->srController()->view();
        // The CT's second surface (teeth) as the default surface preset shows it.
        SRController* controller = filter->srController();
        controller->setSecondSurface(1100.0f);
        controller->setUseSecondSurface(true);
        controller->renderSurfaces();
        mxtest::clock().drain();
        ASSERT_NE(view->iso(1), nullptr);
    }
    void chooseMatchOnIsoSurface() {
        QAction* item = filter->menu().menuItem(QStringLiteral("_SRMatchModelOnIsoSurfaceMenuItem"));
        ASSERT_NE(item, nullptr);
        filter->menu().configureMenuItems();
        ASSERT_TRUE(item->isEnabled());
        item->setData(item->property("mxTableAction"));
        filter->menu().performMenuItem(item);
        mxtest::clock().drain();
    }
    SRView* view = nullptr;
};

TEST_F(MatchingMenu, TheCTSurfaceNeedsTheWorkingModel) {
    startWith3DWindow();
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorWaxUp));
    mxtest::expectAlert()
        .message(QStringLiteral("Working Model Not Found"))
        .informative(QStringLiteral("This feature requires a Working Model. Please import a Working Model."));
    chooseMatchOnIsoSurface();
    mx::SRViewMXMatching matching(view);
    EXPECT_EQ(mx::SRViewMXAdd(view).mx_getMode(), mx::MXSRModeNone);
    EXPECT_TRUE(matching.windowController() == nullptr || !matching.windowController()->isVisible());
    EXPECT_EQ(mx::SRViewMXModels(view).state().icpIsoTarget, nullptr);
    // A working model: the view enters matching with the CT surface as target and the window.
    ASSERT_TRUE(mxtest::putModel(view, mx::MXImportedActorStudyModel));
    chooseMatchOnIsoSurface();
    EXPECT_EQ(mx::SRViewMXAdd(view).mx_getMode(), mx::MXSRModeICP);
    ASSERT_NE(matching.windowController(), nullptr);
    EXPECT_TRUE(matching.windowController()->isVisible());
    EXPECT_NE(mx::SRViewMXModels(view).state().icpIsoTarget, nullptr);
    EXPECT_EQ(matching.sourceSlot(), mx::MXImportedActorStudyModel);
    // Its Cancel leaves matching.
    matching.windowController()->cancel();
    EXPECT_EQ(mx::SRViewMXAdd(view).mx_getMode(), mx::MXSRModeNone);
    EXPECT_EQ(mx::SRViewMXModels(view).state().icpIsoTarget, nullptr);
}

}  // namespace
