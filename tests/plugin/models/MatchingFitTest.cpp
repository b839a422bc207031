// The matching's rigid fit: the fast iterative closest point transform gives VTK's own result, and
// the target's grown regions keep picks that miss each other a little from pulling the fit aside.
#include <gtest/gtest.h>

#include <vtkIterativeClosestPointTransform.h>
#include <vtkLandmarkTransform.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <array>
#include <cmath>
#include <cstdio>

#include "plugin/models/logic/MXIterativeClosestPointTransform.h"
#include "plugin/models/SRViewMXMatching.h"
#include "tests/support/plugin/MeshChecks.h"

using namespace mx;
using mxtest::moved;
using mxtest::wavySurface;

namespace {

vtkSmartPointer<vtkTransform> displacement(double degreesZ, double degreesX, std::array<double, 3> shift) {
    auto t = vtkSmartPointer<vtkTransform>::New();
    t->PostMultiply();
    t->RotateZ(degreesZ);
    t->RotateX(degreesX);
    t->Translate(shift.data());
    return t;
}

// The largest distance of the surface's points moved by `fit` after `t` from their own places.
double largestResidual(vtkPolyData* surface, vtkLinearTransform* t, vtkLinearTransform* fit) {
    double worst = 0;
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
        double p[3], q[3], r[3];
        surface->GetPoint(i, p);
        t->TransformPoint(p, q);
        fit->TransformPoint(q, r);
        worst = std::max(worst, std::sqrt((r[0] - p[0]) * (r[0] - p[0]) + (r[1] - p[1]) * (r[1] - p[1]) + (r[2] - p[2]) * (r[2] - p[2])));
    }
    return worst;
}

template <class Icp>
void configure(Icp* icp, vtkPolyData* source, vtkPolyData* target, int mode, int iterations, int landmarks, bool centroids, bool check,
               int meanMode) {
    icp->SetSource(source);
    icp->SetTarget(target);
    icp->GetLandmarkTransform()->SetMode(mode);
    icp->SetMaximumNumberOfIterations(iterations);
    icp->SetMaximumNumberOfLandmarks(landmarks);
    icp->SetStartByMatchingCentroids(centroids);
    icp->SetCheckMeanDistance(check);
    icp->SetMaximumMeanDistance(0.001);
    icp->SetMeanDistanceMode(meanMode);
    icp->Update();
}

TEST(MatchingFit, TheFastTransformGivesVTKsOwnResult) {
    struct Case {
        const char* what;
        double gridStep;  // of the surface: 1 mm has 1271 points, sampled down by a step of 2
        int mode, iterations, landmarks;
        bool centroids, check;
        int meanMode;
    };
    const Case cases[] = {
        {"rigid, centroids first, fixed iterations", 1.0, VTK_LANDMARK_RIGIDBODY, 60, 500, true, false, VTK_ICP_MODE_AV},
        {"rigid, no centroid start, every point", 2.0, VTK_LANDMARK_RIGIDBODY, 60, 500, false, false, VTK_ICP_MODE_AV},
        {"rigid, stop on the RMS mean distance", 1.0, VTK_LANDMARK_RIGIDBODY, 200, 300, true, true, VTK_ICP_MODE_RMS},
        {"similarity, stop on the absolute mean distance", 2.0, VTK_LANDMARK_SIMILARITY, 200, 500, true, true, VTK_ICP_MODE_AV},
    };
    // VTK's class keeps the moving points in single precision, this one in double: the two drift
    // apart by a few millionths of a millimetre over the iterations.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vtkSmartPointer<vtkPolyData> target = wavySurface(c.gridStep);
        // The moved surface is the source: a part of it, so that its centroid is not the target's.
        vtkSmartPointer<vtkPolyData> source =
            SRViewMXMatching::clipPolyDataAroundPoint(moved(target, displacement(3.0, 1.5, {0.8, -0.6, 0.5})), {2, 1, 0}, 6.0);
        ASSERT_GT(source->GetNumberOfPoints(), 100);
        auto theirs = vtkSmartPointer<vtkIterativeClosestPointTransform>::New();
        auto ours = vtkSmartPointer<MXIterativeClosestPointTransform>::New();
        configure(theirs.Get(), source, target, c.mode, c.iterations, c.landmarks, c.centroids, c.check, c.meanMode);
        configure(ours.Get(), source, target, c.mode, c.iterations, c.landmarks, c.centroids, c.check, c.meanMode);
        EXPECT_EQ(ours->GetNumberOfIterations(), theirs->GetNumberOfIterations());
        if (c.check) {
            EXPECT_LT(ours->GetNumberOfIterations(), c.iterations);
        }
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(ours->GetMatrix()->GetElement(r, k), theirs->GetMatrix()->GetElement(r, k), 1e-5) << r << "," << k;
        if (c.check) {
            EXPECT_NEAR(ours->GetMeanDistance(), theirs->GetMeanDistance(), 1e-7);
        }
    }
}

TEST(MatchingFit, AnEmptySideKeepsTheIdentity) {
    vtkSmartPointer<vtkPolyData> surface = wavySurface(2.0);
    auto empty = vtkSmartPointer<vtkPolyData>::New();
    for (auto [source, target] : {std::pair{surface.Get(), empty.Get()}, std::pair{empty.Get(), surface.Get()}}) {
        auto icp = vtkSmartPointer<MXIterativeClosestPointTransform>::New();
        icp->GlobalWarningDisplayOff();
        icp->SetSource(source);
        icp->SetTarget(target);
        icp->Update();
        auto identity = vtkSmartPointer<vtkMatrix4x4>::New();
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(icp->GetMatrix()->GetElement(r, k), identity->GetElement(r, k));
        icp->GlobalWarningDisplayOn();
    }
    EXPECT_EQ(SRViewMXMatching::fitRegions(surface, empty), nullptr);
}

// Three landmarks on each side, picked up to a millimetre away from the same places and each in its
// own direction. With boxes of the same size the two sides cut different parts of the surface and
// the fit is pulled aside; with the target's boxes grown by the margin every source point has its
// counterpart and the surface lands where it belongs.
TEST(MatchingFit, GrownTargetRegionsKeepMissedPicksFromBiasingTheFit) {
    vtkSmartPointer<vtkPolyData> target = wavySurface(0.5);
    vtkSmartPointer<vtkTransform> t = displacement(4.0, 2.0, {1.5, -1.0, 3.0});
    vtkSmartPointer<vtkPolyData> source = moved(target, t);
    const std::array<double, 3> places[3] = {{-10, -6, 0}, {2, 5, 0}, {12, -4, 0}};
    const std::array<double, 3> targetMiss[3] = {{0.6, -0.5, 0.3}, {-0.4, 0.7, -0.2}, {0.5, 0.5, 0.5}};
    const std::array<double, 3> sourceMiss[3] = {{-0.5, 0.4, -0.4}, {0.7, 0.3, 0.4}, {-0.6, -0.6, 0.2}};
    MXLandmarkPositions sourcePicks, targetPicks;
    for (int i = 0; i < 3; ++i) {
        std::array<double, 3> place = places[i], s{}, q{};
        place[2] = 2.0 * std::sin(place[0] / 3.1) * std::cos(place[1] / 4.3) + 0.05 * place[0] +
                   0.5 * std::exp(-((place[0] - 6) * (place[0] - 6) + place[1] * place[1]) / 20.0);
        t->TransformPoint(place.data(), s.data());
        for (int k = 0; k < 3; ++k) {
            q[size_t(k)] = place[size_t(k)] + targetMiss[i][size_t(k)];
            s[size_t(k)] += sourceMiss[i][size_t(k)];
        }
        targetPicks.append(q);
        sourcePicks.append(s);
    }
    vtkSmartPointer<vtkPolyData> sourceRegions = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(source, sourcePicks);
    double sameSize = 0, grown = 0;
    for (double margin : {0.0, MXICPTargetRegionMargin}) {
        vtkSmartPointer<vtkPolyData> targetRegions = SRViewMXMatching::clipPolyDataFrom3DPointsForActor(target, targetPicks, margin);
        vtkSmartPointer<vtkLinearTransform> fit = SRViewMXMatching::fitRegions(sourceRegions, targetRegions);
        ASSERT_NE(fit, nullptr);
        (margin == 0.0 ? sameSize : grown) = largestResidual(target, t, fit);
    }
    std::printf("[ matching ] largest residual: same-size boxes %.4f mm, grown target boxes %.4f mm\n", sameSize, grown);
    EXPECT_GT(sameSize, 0.05);
    EXPECT_LT(grown, 0.01);
}

}  // namespace
