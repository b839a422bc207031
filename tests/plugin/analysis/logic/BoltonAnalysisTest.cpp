// The Bolton analysis of the two orthodontic rulers on synthetic arches of known tooth widths: the
// ratios and discrepancies against hand-computed values, the point counts that allow it, the width
// table with its scale and reference row, and teeth of no width.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/BoxedValues.h"
#include "plugin/analysis/logic/BoltonAnalysis.h"
#include "plugin/plan/MXRuler.h"

namespace bolton_analysis_test {

using mx::MXRuler;
using mx::analysis::BoltonConstants;

const int kView = 0;

// Mesio-distal widths in picking order (patient's right distal tooth first), uneven on purpose so
// that the sides and the teeth cannot be swapped unnoticed.
const std::vector<double> kMandibular = {10, 7, 7, 6, 5, 5, 5.5, 6, 7, 7.5, 7, 11};
const std::vector<double> kMaxillary = {10, 6.5, 7, 8, 6.5, 8.5, 8, 7, 8.5, 7, 6.5, 10.5};

// The middle `count` teeth of a full arch.
std::vector<double> middle(const std::vector<double>& widths, size_t count) {
    const size_t skip = (widths.size() - count) / 2;
    return {widths.begin() + std::ptrdiff_t(skip), widths.begin() + std::ptrdiff_t(skip + count)};
}

// Two contact points per tooth along a bent line, with a gap of 0.7 mm between neighbouring teeth.
void putTeeth(MXRuler& ruler, const std::vector<double>& widths, double y = 0.0) {
    ruler.point3DPositionArray().clear();
    double x = -30.0;
    for (double w : widths) {
        ruler.point3DPositionArray().append(platform::boxed(platform::Point3D(x, y, 2.0)));
        ruler.point3DPositionArray().append(platform::boxed(platform::Point3D(x + w, y, 2.0)));
        x += w + 0.7;
        y += 1.0;
    }
    ruler.setOrthoRange(MXRuler::orthodonticRangeForNumberOfPoints(ruler.pointCount()));
}

struct Rulers {
    MXRuler mandibular{&kView};
    MXRuler maxillary{&kView};
    Rulers(const std::vector<double>& mand, const std::vector<double>& max) {
        putTeeth(mandibular, mand);
        putTeeth(maxillary, max, 5.0);
    }
};

struct Field {
    const char* name;
    double MXRuler::*field;
};
const Field kRatios[] = {
    {"bolton3", &MXRuler::bolton3},
    {"bolton3R", &MXRuler::bolton3R},
    {"bolton3L", &MXRuler::bolton3L},
    {"boltonRatio12", &MXRuler::boltonRatio12},
    {"boltonRatio13", &MXRuler::boltonRatio13},
    {"boltonRatio22", &MXRuler::boltonRatio22},
    {"boltonRatio23", &MXRuler::boltonRatio23},
    {"bolton3Discrepancy", &MXRuler::bolton3Discrepancy},
    {"bolton3RDiscrepancy", &MXRuler::bolton3RDiscrepancy},
    {"bolton3LDiscrepancy", &MXRuler::bolton3LDiscrepancy},
    {"boltonRatio12Discrepancy", &MXRuler::boltonRatio12Discrepancy},
    {"boltonRatio13Discrepancy", &MXRuler::boltonRatio13Discrepancy},
    {"boltonRatio22Discrepancy", &MXRuler::boltonRatio22Discrepancy},
    {"boltonRatio23Discrepancy", &MXRuler::boltonRatio23Discrepancy},
};
const Field kOverall[] = {
    {"bolton6", &MXRuler::bolton6},
    {"bolton6R", &MXRuler::bolton6R},
    {"bolton6L", &MXRuler::bolton6L},
    {"bolton6Discrepancy", &MXRuler::bolton6Discrepancy},
    {"bolton6RDiscrepancy", &MXRuler::bolton6RDiscrepancy},
    {"bolton6LDiscrepancy", &MXRuler::bolton6LDiscrepancy},
};

// Hand-computed from the widths above. Canine to canine: mandibular 6+5+5 | 5.5+6+7 = 16 | 18.5,
// maxillary 8+6.5+8.5 | 8+7+8.5 = 23 | 23.5; maxillary incisors and canines w13 8, w12 6.5, w11 8.5 |
// w21 8, w22 7, w23 8.5.
const double kAnterior[] = {
    34.5 / 46.5, 16.0 / 23.0, 18.5 / 23.5,        // bolton3, 3R, 3L
    6.5 / 8.5,   8.0 / 8.5,   7.0 / 8.0, 8.5 / 8.0,  // proportions 12, 13, 22, 23
    34.5 - 0.772 * 46.5, 16 - 0.772 * 23, 18.5 - 0.772 * 23.5,
    0.77 * 8.5 - 6.5,    0.9 * 8.5 - 8,   0.77 * 8 - 7,      0.9 * 8 - 8.5,
};
// All teeth: mandibular 40 | 44, maxillary 46.5 | 47.5.
const double kAll[] = {84.0 / 94.0, 40.0 / 46.5, 44.0 / 47.5, 84 - 0.913 * 94, 40 - 0.913 * 46.5, 44 - 0.913 * 47.5};

void expectAllZero(const MXRuler& ruler, const std::string& what) {
    for (const Field& f : kRatios) EXPECT_EQ(ruler.*f.field, 0.0) << what << " " << f.name;
    for (const Field& f : kOverall) EXPECT_EQ(ruler.*f.field, 0.0) << what << " " << f.name;
    EXPECT_TRUE(ruler.boltonPatientWidths.empty()) << what;
    EXPECT_TRUE(ruler.boltonStandardWidths.empty()) << what;
    EXPECT_TRUE(ruler.boltonNormalizedWidths.empty()) << what;
}

TEST(BoltonAnalysis, FullArchesGiveAllTwentyResults) {
    Rulers r(kMandibular, kMaxillary);
    ASSERT_EQ(r.mandibular.orthoRange(), 0);
    mx::analysis::updateBolton(r.mandibular, r.maxillary, -1);
    for (size_t i = 0; i < std::size(kRatios); ++i)
        EXPECT_NEAR(r.mandibular.*kRatios[i].field, kAnterior[i], 1e-9) << kRatios[i].name;
    for (size_t i = 0; i < std::size(kOverall); ++i)
        EXPECT_NEAR(r.mandibular.*kOverall[i].field, kAll[i], 1e-9) << kOverall[i].name;
    // The maxillary ruler keeps its results at zero.
    expectAllZero(r.maxillary, "maxillary");
}

TEST(BoltonAnalysis, ReducedRangeGivesTheAnteriorResultsOnly) {
    // Six teeth per arch (range 3): the anterior teeth are the whole arch; no overall ratios.
    Rulers r(middle(kMandibular, 6), middle(kMaxillary, 6));
    ASSERT_EQ(r.mandibular.orthoRange(), 3);
    r.mandibular.bolton6 = 0.5;  // a stale result goes
    mx::analysis::updateBolton(r.mandibular, r.maxillary, -1);
    for (size_t i = 0; i < std::size(kRatios); ++i)
        EXPECT_NEAR(r.mandibular.*kRatios[i].field, kAnterior[i], 1e-9) << kRatios[i].name;
    for (const Field& f : kOverall) EXPECT_EQ(r.mandibular.*f.field, 0.0) << f.name;
    EXPECT_EQ(r.mandibular.boltonPatientWidths.size(), 12u);

    // Eight teeth (range 2): the canines are the third teeth from the midline, not the ends.
    Rulers eight(middle(kMandibular, 8), middle(kMaxillary, 8));
    ASSERT_EQ(eight.mandibular.orthoRange(), 2);
    mx::analysis::updateBolton(eight.mandibular, eight.maxillary, -1);
    for (size_t i = 0; i < std::size(kRatios); ++i)
        EXPECT_NEAR(eight.mandibular.*kRatios[i].field, kAnterior[i], 1e-9) << "range 2 " << kRatios[i].name;
    for (const Field& f : kOverall) EXPECT_EQ(eight.mandibular.*f.field, 0.0) << "range 2 " << f.name;
}

TEST(BoltonAnalysis, PointCountsThatDoNotFitGiveNothing) {
    const struct {
        const char* name;
        std::vector<double> mand, max;
        int64_t range;  // of the mandibular ruler
    } cases[] = {
        {"24 and 20 points", kMandibular, middle(kMaxillary, 10), 0},
        {"20 and 24 points", middle(kMandibular, 10), kMaxillary, 1},
        {"16 and 16 points with range 0", middle(kMandibular, 8), middle(kMaxillary, 8), 0},
        {"24 and 24 points with range 1", kMandibular, kMaxillary, 1},
        {"8 and 8 points with range 4", middle(kMandibular, 4), middle(kMaxillary, 4), 4},
        {"none", {}, {}, 0},
    };
    for (const auto& c : cases) {
        Rulers r(c.mand, c.max);
        r.mandibular.setOrthoRange(c.range);
        // Results of an earlier analysis on both rulers.
        for (MXRuler* ruler : {&r.mandibular, &r.maxillary}) {
            ruler->bolton3 = ruler->bolton6LDiscrepancy = 0.8;
            ruler->boltonNormalizedWidths = {1.0};
        }
        EXPECT_FALSE(mx::analysis::boltonApplies(r.mandibular, r.maxillary)) << c.name;
        mx::analysis::updateBolton(r.mandibular, r.maxillary, 0);
        expectAllZero(r.mandibular, c.name);
        expectAllZero(r.maxillary, c.name);
    }
    // The counts that fit, for the record of what the cases above leave out.
    for (size_t teeth : {6u, 8u, 10u, 12u}) {
        Rulers r(middle(kMandibular, teeth), middle(kMaxillary, teeth));
        EXPECT_TRUE(mx::analysis::boltonApplies(r.mandibular, r.maxillary)) << teeth << " teeth";
    }
}

TEST(BoltonAnalysis, WidthTableAndScale) {
    const struct {
        const char* name;
        size_t teeth;
        int64_t referenceRow;
        double scale;
    } cases[] = {
        {"no reference: right central incisor / 8.44", 12, -1, 8.5 / 8.44},
        {"reference row 0, the mandibular right first molar", 12, 0, 10 / 10.67},
        {"reference row 5, the mandibular right central incisor", 12, 5, 5 / 5.21},
        {"last row, the maxillary left first molar", 12, 23, 10.5 / 10.16},
        {"a row past the table", 12, 24, 8.5 / 8.44},
        {"range 3, no reference", 6, -1, 8.5 / 8.44},
        {"range 3, row 0: the mandibular right canine", 6, 0, 6 / 6.68},
        {"range 3, row 11: the maxillary left canine", 6, 11, 8.5 / 7.79},
        {"range 3, a row past the table", 6, 12, 8.5 / 8.44},
    };
    for (const auto& c : cases) {
        const std::vector<double> mand = middle(kMandibular, c.teeth), max = middle(kMaxillary, c.teeth);
        Rulers r(mand, max);
        mx::analysis::updateBolton(r.mandibular, r.maxillary, c.referenceRow);
        const MXRuler& m = r.mandibular;
        ASSERT_EQ(m.boltonPatientWidths.size(), 2 * c.teeth) << c.name;
        ASSERT_EQ(m.boltonStandardWidths.size(), 2 * c.teeth) << c.name;
        ASSERT_EQ(m.boltonNormalizedWidths.size(), 2 * c.teeth) << c.name;
        const size_t skip = (12 - c.teeth) / 2;
        for (size_t i = 0; i < 2 * c.teeth; ++i) {
            const bool lower = i < c.teeth;
            const size_t tooth = lower ? i : i - c.teeth;
            EXPECT_NEAR(m.boltonPatientWidths[i], lower ? mand[tooth] : max[tooth], 1e-9) << c.name << " row " << i;
            const double standard =
                lower ? BoltonConstants::kMandibularWidths[tooth + skip] : BoltonConstants::kMaxillaryWidths[tooth + skip];
            EXPECT_DOUBLE_EQ(m.boltonStandardWidths[i], standard) << c.name << " row " << i;
            EXPECT_NEAR(m.boltonNormalizedWidths[i], standard * c.scale, 1e-9) << c.name << " row " << i;
        }
    }
    // The standard tables themselves, by their end and middle entries.
    EXPECT_DOUBLE_EQ(BoltonConstants::kMandibularWidths[0], 10.67);
    EXPECT_DOUBLE_EQ(BoltonConstants::kMandibularWidths[6], 5.21);
    EXPECT_DOUBLE_EQ(BoltonConstants::kMaxillaryWidths[5], 8.44);
    EXPECT_DOUBLE_EQ(BoltonConstants::kMaxillaryWidths[11], 10.16);
}

TEST(BoltonAnalysis, TeethOfNoWidthGiveFiniteResults) {
    // Every maxillary tooth picked as one point twice: every denominator is 0.
    Rulers r(kMandibular, std::vector<double>(12, 0.0));
    mx::analysis::updateBolton(r.mandibular, r.maxillary, 17);
    for (const Field& f : kRatios) EXPECT_TRUE(std::isfinite(r.mandibular.*f.field)) << f.name;
    for (const Field& f : kOverall) EXPECT_TRUE(std::isfinite(r.mandibular.*f.field)) << f.name;
    EXPECT_EQ(r.mandibular.bolton3, 0.0);
    EXPECT_EQ(r.mandibular.bolton6R, 0.0);
    EXPECT_EQ(r.mandibular.boltonRatio23, 0.0);
    // The discrepancies still say how much the mandibular teeth exceed their share.
    EXPECT_NEAR(r.mandibular.bolton6Discrepancy, 84.0, 1e-9);
    // Scaled by a reference tooth of no width: every normalised width is 0.
    for (double w : r.mandibular.boltonNormalizedWidths) EXPECT_EQ(w, 0.0);
}

}  // namespace bolton_analysis_test
