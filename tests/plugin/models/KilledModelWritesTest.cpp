// Kills while the program stores models changed in their slots: a wax-up built from teeth over an
// older one; the working model turned with the wax-up locked to it; the working model matched onto
// the CT surface with its locked wax-up. After each kill the plan on the disk names the old models
// or the new ones, each in a whole model file, never one moved and the other not.
#include <gtest/gtest.h>

#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "tests/plugin/models/KilledWritesFixture.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/ModelsPlacement.h"

namespace killedmodelwrites_test {

using namespace killedwrites;

class KilledModelWrites : public KilledWritesTest {};

// The wax-up built from teeth replaces an older wax-up: the plan names the old one or the new one,
// whole, and the working model stays as it was.
TEST_F(KilledModelWrites, TheWaxUpIsStoredWholeOrNotAtAll) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(20, 30, 20, 30, 0, 5), false,
                                                 QStringLiteral("/scans/Older wax-up.stl")));
    const vtkIdType working = storedModelPoints(mx::MXImportedActorStudyModel);
    const vtkIdType older = storedModelPoints(mx::MXImportedActorWaxUp);
    ASSERT_GT(working, 0);
    ASSERT_GT(older, 0);
    addTooth("111");
    // The build's hand-over puts the wax-up into its slot within a batch held open here, so that
    // what it stores is stored by the child, at the batch's end.
    mx::MXModelServices::shared()->beginModelFileBatch(view);
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    mx::teeth::WaxUpBuild(view).buildWaxUpFrom3DTooth();
    ASSERT_TRUE(waitForBuild());
    ASSERT_NE(slot(mx::MXImportedActorWaxUp), nullptr);
    ASSERT_EQ(storedModelPoints(mx::MXImportedActorWaxUp), older);
    vtkIdType built = 0;
    const auto work = [this] {
        mx::MXModelServices::shared()->endModelFileBatch(view);
        return true;
    };
    const auto learn = [&] { built = storedModelPoints(mx::MXImportedActorWaxUp); };
    const auto judge = [&](std::string* why) {
        const vtkIdType waxUp = storedModelPoints(mx::MXImportedActorWaxUp);
        const vtkIdType model = storedModelPoints(mx::MXImportedActorStudyModel);
        const QStringList damaged = damagedModelFiles();
        *why = "wax-up " + std::to_string(waxUp) + " points, working model " + std::to_string(model) + ", damaged " +
               damaged.join(QLatin1Char(' ')).toStdString();
        if (!damaged.isEmpty() || model != working) return Found::Broken;
        if (waxUp == older) return Found::Old;
        if (waxUp == built && built != older) return Found::New;
        return Found::Broken;
    };
    killRepeatedly("wax-up", 8110u, {modelFolder(), stateFolder()}, work, learn, judge);
    mx::MXModelServices::shared()->endModelFileBatch(view);
}

// The working model turned 90 degrees about x from the menu, its locked wax-up with it: both stay
// where they were or both are turned.
TEST_F(KilledModelWrites, ATurnedModelAndItsFollowerAreStoredTogether) {
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0, 1.0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(-10, 10, -4, 4, 0, 3, 1.0), false,
                                                 QStringLiteral("/scans/Wax-up.stl")));
    ASSERT_TRUE(mx::models::Locks(view).isWaxUpLocked());
    const auto oldModel = storedModelBounds(mx::MXImportedActorStudyModel);
    const auto oldWaxUp = storedModelBounds(mx::MXImportedActorWaxUp);
    std::array<double, 6> newModel{}, newWaxUp{};
    const auto work = [this] {
        mx::models::Placement(view).rotateImportedActorAtIndex(mx::MXImportedActorStudyModel, 90.0, 0.0, 0.0);
        return true;
    };
    const auto learn = [&] {
        newModel = storedModelBounds(mx::MXImportedActorStudyModel);
        newWaxUp = storedModelBounds(mx::MXImportedActorWaxUp);
    };
    const auto judge = [&](std::string* why) {
        const auto model = storedModelBounds(mx::MXImportedActorStudyModel);
        const auto waxUp = storedModelBounds(mx::MXImportedActorWaxUp);
        const QStringList damaged = damagedModelFiles();
        const bool modelOld = sameBounds(model, oldModel), modelNew = sameBounds(model, newModel) && !sameBounds(newModel, oldModel);
        const bool waxUpOld = sameBounds(waxUp, oldWaxUp), waxUpNew = sameBounds(waxUp, newWaxUp) && !sameBounds(newWaxUp, oldWaxUp);
        *why = std::string("working model ") + (modelOld ? "as it was" : modelNew ? "turned" : "other") + ", wax-up " +
               (waxUpOld ? "as it was" : waxUpNew ? "turned" : "other") + ", damaged " + damaged.join(QLatin1Char(' ')).toStdString();
        if (!damaged.isEmpty()) return Found::Broken;
        if (modelOld && waxUpOld) return Found::Old;
        if (modelNew && waxUpNew) return Found::New;
        return Found::Broken;
    };
    killRepeatedly("turn", 6102u, {modelFolder(), stateFolder()}, work, learn, judge);
}

// The working model matched onto the CT surface, its locked wax-up moving with it: both stored
// where they were or both where the match put them.
TEST_F(KilledModelWrites, AMatchedModelAndItsFollowerAreStoredTogether) {
    vtkSmartPointer<vtkPolyData> target = mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0, 1.0);
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-8, 20, -1, 11, -1, 5, 1.0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorWaxUp, mxtest::denseBoxMesh(-4, 16, 1, 9, 5, 8, 1.0), false,
                                                 QStringLiteral("/scans/Wax-up.stl")));
    mx::models::Locks(view).lockStudyModel(false);
    ASSERT_TRUE(mx::models::Locks(view).isWaxUpLocked());
    models().setICPMode(0);
    models().state().icpIsoTarget = target;
    for (const std::array<double, 3>& p : std::vector<std::array<double, 3>>{{-8, -1, 5}, {20, -1, 5}, {20, 11, -1}})
        mx::SRViewMXMatching(view).pickLandmark(p.data());
    for (const std::array<double, 3>& p : std::vector<std::array<double, 3>>{{-14, -6, 0}, {14, -6, 0}, {14, 6, -6}})
        mx::SRViewMXMatching(view).pickLandmark(p.data());
    ASSERT_EQ(mx::SRViewMXMatching(view).sourceLandmarkCount(), 3);
    ASSERT_EQ(mx::SRViewMXMatching(view).targetLandmarkCount(), 3);
    const auto oldModel = storedModelBounds(mx::MXImportedActorStudyModel);
    const auto oldWaxUp = storedModelBounds(mx::MXImportedActorWaxUp);
    std::array<double, 6> newModel{}, newWaxUp{};
    const auto work = [this] {
        mx::SRViewMXMatching(view).runICPWithNewClipFeature(true);
        return true;
    };
    const auto learn = [&] {
        newModel = storedModelBounds(mx::MXImportedActorStudyModel);
        newWaxUp = storedModelBounds(mx::MXImportedActorWaxUp);
        // The match put the working model onto the surface.
        EXPECT_NEAR(newModel[0], -14.0, 0.5);
        EXPECT_NEAR(newModel[5], 0.0, 0.5);
    };
    const auto judge = [&](std::string* why) {
        const auto model = storedModelBounds(mx::MXImportedActorStudyModel);
        const auto waxUp = storedModelBounds(mx::MXImportedActorWaxUp);
        const QStringList damaged = damagedModelFiles();
        const bool modelOld = sameBounds(model, oldModel), modelNew = sameBounds(model, newModel) && !sameBounds(newModel, oldModel);
        const bool waxUpOld = sameBounds(waxUp, oldWaxUp), waxUpNew = sameBounds(waxUp, newWaxUp) && !sameBounds(newWaxUp, oldWaxUp);
        *why = std::string("working model ") + (modelOld ? "as it was" : modelNew ? "matched" : "other") + ", wax-up " +
               (waxUpOld ? "as it was" : waxUpNew ? "moved" : "other") + ", damaged " + damaged.join(QLatin1Char(' ')).toStdString();
        if (!damaged.isEmpty()) return Found::Broken;
        if (modelOld && waxUpOld) return Found::Old;
        if (modelNew && waxUpNew) return Found::New;
        return Found::Broken;
    };
    killRepeatedly("match", 6108u, {modelFolder(), stateFolder()}, work, learn, judge);
}

}  // namespace killedmodelwrites_test
