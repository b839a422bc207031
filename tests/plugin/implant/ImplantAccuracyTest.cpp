// Planning accuracy against the phantom's truth: implants placed with the mouse, as the user does,
// at the phantom's gaps and at other places along the arch, in both jaws. The record's 3D axis
// (platform and apex in patient space) must lie where it was aimed (0.1 mm, 0.5 degrees), and the
// drill and hole volumes burned for an implant must cover the volume of their solids (5 %) and come
// back voxel for voxel.
#include <QMenu>

#include <cmath>
#include <cstdio>

#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/viewer/ViewerController.h"
#include "platform/Log.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/implant/MXImplant.h"
#include "tests/support/TestMath.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::changedVoxels;
using implantfx::toN3;
using implantfx::voxels;

using mxtest::kPi;

double angleDegrees(N3Vector a, N3Vector b) {
    const double c = N3VectorDotProduct(N3VectorNormalize(a), N3VectorNormalize(b));
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / kPi;
}

// A cylinder of radius r from the platform to 0.9 of the length, narrowing to the apex's one-pixel
// oval (radius ra): the solid of a drill or hole volume of length `inside` with `outside` mm more
// of full width above the platform.
double solidVolume(double r, double inside, double outside, double ra) {
    const double tip = 0.1 * inside;
    return kPi * r * r * (outside + 0.9 * inside) + kPi * tip / 3.0 * (r * r + r * ra + ra * ra);
}

// How well burned voxels match a solid of radius r about the segment from `a` (full width) through
// the tip start `t` to the apex `b`: the share of the voxels well inside the full-width part that
// were burned, and the share of the burned voxels that lie clearly outside the solid (more than
// 0.4 mm, about a voxel, beyond its side or beyond its axially cut ends). Burned: the viewer's
// voxel differs from `before` now; their count too.
struct Coverage {
    double insideBurned = 0.0;
    double burnedOutside = 0.0;
    size_t burned = 0;
};

Coverage coverage(const ViewerController& viewer, const std::vector<float>& before, N3Vector a, N3Vector t, N3Vector b, double r) {
    const N3Vector axis = N3VectorSubtract(b, a);
    const double length = N3VectorLength(axis);
    const N3Vector u = N3VectorScalarMultiply(axis, 1.0 / length);
    const double fullLength = N3VectorDistance(a, t);
    // The volume is cut by the axial slices: a tilted solid's ends are slanted by r tan(tilt).
    const double tilt = std::acos(std::min(1.0, std::fabs(u.z)));
    const double endSlack = r * std::tan(tilt) + 0.4;
    // Every voxel of the full-width core lies within `reach` of the core's middle: of the voxels
    // farther away only the burned ones need measuring.
    const N3Vector middle = N3VectorScalarMultiply(N3VectorAdd(a, t), 0.5);
    const double reach = fullLength / 2.0 + r + 1.0;
    size_t inside = 0, insideBurned = 0, burned = 0, outside = 0;
    const auto measure = [&](const DCMPix& pix, long x, long y, bool isBurned) {
        double p[3];
        pix.convertPixX(float(x), float(y), p);
        const N3Vector d = N3VectorSubtract(N3VectorMake(p[0], p[1], p[2]), a);
        const double along = N3VectorDotProduct(d, u);
        const double radial = N3VectorLength(N3VectorSubtract(d, N3VectorScalarMultiply(u, along)));
        if (along > 0.5 && along < fullLength - 0.5 && radial < r - 0.3) {
            ++inside;
            insideBurned += isBurned;
        }
        if (!isBurned) return;
        ++burned;
        // The solid narrows after the tip start (whose slice is slanted too): the radius shrinks
        // linearly to the apex.
        const double shifted = along - (endSlack - 0.4);
        const double allowed = shifted <= fullLength ? r : r * std::max(0.0, length - shifted) / (length - fullLength);
        if (along < -endSlack || along > length + endSlack || radial > std::max(allowed, 0.3) + 0.4) ++outside;
    };
    size_t total = 0;
    for (const auto& pix : *viewer.pixList()) total += size_t(pix->pwidth()) * size_t(pix->pheight());
    if (before.size() != total) return {};
    const float* was = before.data();
    for (const auto& pix : *viewer.pixList()) {
        const long width = pix->pwidth(), height = pix->pheight();
        const float* now = pix->fImage();
        for (long y = 0; y < height; ++y, now += width, was += width) {
            // The row is a line of patient space, start + x step: its voxels within `reach` of the
            // middle lie between the roots of |start + x step - middle| = reach (one voxel more on
            // either side).
            double start[3], next[3];
            pix->convertPixX(0.0f, float(y), start);
            pix->convertPixX(1.0f, float(y), next);
            const N3Vector w = N3VectorSubtract(N3VectorMake(start[0], start[1], start[2]), middle);
            const N3Vector step = N3VectorMake(next[0] - start[0], next[1] - start[1], next[2] - start[2]);
            const double ss = N3VectorDotProduct(step, step), ws = N3VectorDotProduct(w, step);
            const double disc = ws * ws - ss * (N3VectorDotProduct(w, w) - reach * reach);
            long nearFrom = 0, nearTo = -1;
            if (disc >= 0.0) {
                nearFrom = std::max(0L, long(std::floor((-ws - std::sqrt(disc)) / ss)) - 1);
                nearTo = std::min(width - 1, long(std::ceil((-ws + std::sqrt(disc)) / ss)) + 1);
            }
            for (long x = 0; x < width; ++x) {
                const bool isBurned = was[x] != now[x];
                if (isBurned || (x >= nearFrom && x <= nearTo)) measure(*pix, x, y, isBurned);
            }
        }
    }
    return {inside ? double(insideBurned) / double(inside) : 0.0, burned ? double(outside) / double(burned) : 1.0, burned};
}

class ImplantAccuracy : public implantfx::JawRunTest {
protected:
    struct Aim {
        N3Vector platform;
        N3Vector direction;  // towards the apex
        const char* what;
    };

    // The aims of a jaw: the gaps (straight along the missing tooth's axis) and, along the arch,
    // axes tilted towards and away from the tongue.
    std::vector<Aim> aims() const {
        const auto& g = jaw->volume.geometry;
        std::vector<Aim> out;
        for (const mx::phantom::Tooth& tooth : g.teeth) {
            if (tooth.present) continue;
            out.push_back({toN3(tooth.crest), N3VectorNormalize(N3VectorSubtract(toN3(tooth.rootTip), toN3(tooth.crest))), "gap"});
        }
        const double down = -g.toothDirection;
        const double positions[] = {-0.6, -0.25, 0.1, 0.45};
        const double tilts[] = {12.0, -18.0, 25.0, -7.0};
        for (int i = 0; i < 4; ++i) {
            const double s = positions[i] * g.halfLength;
            const mx::phantom::Point3 crest = g.archPoint(s, 0.0, g.crestZ);
            const mx::phantom::Point3 buccal = g.archBuccal(s);
            const double t = tilts[i] * kPi / 180.0;
            const N3Vector direction = N3VectorMake(std::sin(t) * buccal.x, std::sin(t) * buccal.y, std::cos(t) * down);
            out.push_back({toN3(crest), N3VectorNormalize(direction), "tilted"});
        }
        return out;
    }
};

TEST_F(ImplantAccuracy, TheRecordsAxisIsWhereTheUserAimedInBothJaws) {
    for (const mx::phantom::Jaw jawKind : {mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(mx::phantom::jawName(jawKind));
        startOn(implantfx::makePhantom(jawKind));
        double worstDistance = 0.0, worstAngle = 0.0;
        for (const Aim& aim : aims()) {
            SCOPED_TRACE(aim.what);
            const float s = moveSectionThrough(aim.platform);
            ASSERT_EQ(filter->implantRecords().ftspKey, mx::MaxillonPluginFilter::ftspKeyWithFtsp(s));
            ASSERT_FALSE(current() && current()->containsImplant());
            // The user aims within the section: the direction as the section shows it.
            const N3Vector tangent = implantfx::frameAt(*filter->curvedPath(), double(s)).t;
            const N3Vector direction = N3VectorNormalize(
                N3VectorSubtract(aim.direction, N3VectorScalarMultiply(tangent, N3VectorDotProduct(aim.direction, tangent))));
            drawAxis(aim.platform, N3VectorAdd(aim.platform, N3VectorScalarMultiply(direction, 14.0)));
            const mx::TransverseViewDataPtr record = current();
            ASSERT_NE(record, nullptr);
            ASSERT_TRUE(record->containsImplant());
            EXPECT_FLOAT_EQ(record->transverseSectionPosition(), s);
            EXPECT_GT(record->implantLength(), 0.5f);
            double p0[3], p1[3];
            ASSERT_TRUE(mx::MXImplantDisplay(*filter).computeP0(p0, p1, filter->implantRecords().ftspKey));
            const N3Vector platform = N3VectorMake(p0[0], p0[1], p0[2]);
            const N3Vector apex = N3VectorMake(p1[0], p1[1], p1[2]);
            const double distance = N3VectorDistance(platform, aim.platform);
            const double angle = angleDegrees(N3VectorSubtract(apex, platform), direction);
            EXPECT_LT(distance, 0.1);
            EXPECT_LT(angle, 0.5);
            EXPECT_NEAR(N3VectorDistance(platform, apex), double(record->implantLength()) * 10.0, 1e-3);
            // The size labels sit on the side away from the implant body: on the transverse view
            // 2 mm right of the platform and 3 mm below it for an upper-jaw implant, above it for a
            // lower-jaw one; on the panoramic view 0.5 mm beside and 3 mm from the entry, to the
            // right and below for an upper-jaw implant, to the left and above otherwise.
            const bool maxillary = jawKind == mx::phantom::Jaw::Maxilla;
            const ROIPtr axis = record->parentROI();
            ASSERT_TRUE(axis && record->textROI());
            EXPECT_EQ(mx::MXImplant::isParentROIMaxillary(*axis), maxillary);
            const QPointF entry = axis->points()[0]->point(), label = record->textROI()->rect().origin;
            EXPECT_NEAR(label.x() - entry.x(), 2.0 / axis->pixelSpacingX(), 1e-6);
            EXPECT_NEAR(label.y() - entry.y(), (maxillary ? 3.0 : -3.0) / axis->pixelSpacingY(), 1e-6);
            const DCMPix* panoramic = mx::cpr::RunRecords::panoramicView(*filter)->curDCM();
            const auto mark = filter->implantRecords().cprViewDataDic.value(filter->implantRecords().ftspKey);
            ASSERT_TRUE(mark && mark->textROI());
            const QPointF onPanoramic(double(record->transverseSectionPosition()) * double(panoramic->pwidth()),
                                      double(mx::MXImplantServices::shared()->yCprViewFromYTransverseView(*filter, float(entry.y()), axis)));
            const double side = maxillary ? 1.0 : -1.0;
            EXPECT_NEAR(mark->textROI()->rect().origin.x() - onPanoramic.x(), side * 0.5 / panoramic->pixelSpacingX(), 1e-3);
            EXPECT_NEAR(mark->textROI()->rect().origin.y() - onPanoramic.y(), side * 3.0 / panoramic->pixelSpacingY(), 1e-3);
            worstDistance = std::max(worstDistance, distance);
            worstAngle = std::max(worstAngle, angle);
        }
        std::printf("[ accuracy ] %s: platform within %.4f mm, axis within %.4f degrees\n", mx::phantom::jawName(jawKind), worstDistance,
                    worstAngle);
        stop();
    }
}

TEST_F(ImplantAccuracy, DrillAndHoleVolumesCoverTheirSolidsAndComeBackExactly) {
    for (const mx::phantom::Jaw jawKind : {mx::phantom::Jaw::Mandible, mx::phantom::Jaw::Maxilla}) {
        SCOPED_TRACE(mx::phantom::jawName(jawKind));
        startOn(implantfx::makePhantom(jawKind));
        const std::vector<float> original = voxels(*viewer);
        const double voxel = 0.3 * 0.3 * 0.3;
        for (const Aim& aim : aims()) {
            SCOPED_TRACE(aim.what);
            const float s = moveSectionThrough(aim.platform);
            const N3Vector tangent = implantfx::frameAt(*filter->curvedPath(), double(s)).t;
            const N3Vector direction = N3VectorNormalize(
                N3VectorSubtract(aim.direction, N3VectorScalarMultiply(tangent, N3VectorDotProduct(aim.direction, tangent))));
            drawAxis(aim.platform, N3VectorAdd(aim.platform, N3VectorScalarMultiply(direction, 14.0)));
            const mx::TransverseViewDataPtr record = current();
            ASSERT_TRUE(record && record->containsImplant());
            const double length = double(record->implantLength()) * 10.0;
            const double radius = double(record->implantWidth()) * 10.0 / 2.0;
            // The current implant has the record's real size.
            EXPECT_EQ(filter->implantRecords().currentImplant.length, record->implantLength());
            EXPECT_EQ(filter->implantRecords().currentImplant.width, record->implantWidth());
            struct Case {
                const char* item;
                double expected;
            };
            const Case cases[] = {{"Hole Volume", solidVolume(radius, length, 0.0, 0.3)},
                                  {"Drill Volume", solidVolume(1.0, length, 10.0, 0.3)}};
            for (const Case& c : cases) {
                SCOPED_TRACE(c.item);
                const QPointF platform = imagePoint(aim.platform);
                implantfx::contextMenuAt(view, platform, QString::fromLatin1(c.item));
                double p0[3], p1[3];
                ASSERT_TRUE(mx::MXImplantDisplay(*filter).computeP0(p0, p1, filter->implantRecords().ftspKey));
                const N3Vector platform3 = N3VectorMake(p0[0], p0[1], p0[2]);
                const N3Vector apex3 = N3VectorMake(p1[0], p1[1], p1[2]);
                const N3Vector unit = N3VectorNormalize(N3VectorSubtract(apex3, platform3));
                const bool drill = std::string(c.item) == "Drill Volume";
                const N3Vector start = drill ? N3VectorSubtract(platform3, N3VectorScalarMultiply(unit, 10.0)) : platform3;
                const N3Vector tipStart = N3VectorAdd(platform3, N3VectorScalarMultiply(unit, 0.9 * length));
                const Coverage fit = coverage(*viewer, original, start, tipStart, apex3, drill ? 1.0 : radius);
                const double volume = double(fit.burned) * voxel;
                std::printf("[ accuracy ] %s %s %s: %.1f mm3 burned, solid %.1f mm3 (%+.2f %%)\n", mx::phantom::jawName(jawKind), aim.what,
                            c.item, volume, c.expected, 100.0 * (volume / c.expected - 1.0));
                EXPECT_NEAR(volume / c.expected, 1.0, 0.05);
                // Burned where the solid is, and only there.
                std::printf("[ accuracy ]     %.2f %% of the solid's core burned, %.2f %% of the burned voxels outside it\n",
                            100.0 * fit.insideBurned, 100.0 * fit.burnedOutside);
                EXPECT_GT(fit.insideBurned, 0.99);
                EXPECT_LT(fit.burnedOutside, 0.01);
                EXPECT_TRUE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
                // Erased: every voxel back.
                implantfx::contextMenuAt(view, imagePoint(aim.platform), QStringLiteral("Delete Volume"));
                EXPECT_EQ(changedVoxels(original, *viewer), 0u);
                EXPECT_FALSE(filter->cprRecords().burnedVolumes.contains(filter->implantRecords().ftspKey));
            }
        }
        stop();
    }
}

}  // namespace
