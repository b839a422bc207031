// The implant table checked against the makers' published size charts and outline profiles, and
// the class-level queries answered from it.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>

#include "platform/Log.h"
#include "tests/support/plugin/CatalogueFile.h"
#include "plugin/plan/MXCatalogue.h"
#include "tests/support/plugin/CatalogueProfiles.h"

using mx::MXCatalogue;
using mx::MXCatalogueEntry;

namespace {

// Size chart: "ids | widths: lengths; widths: lengths", sizes in cm. A list may be given as
// "A to B in steps of S" (and widths may continue with ", then X").
const char* kSizeChart = R"(
    0, 1 | 0.30 to 0.39 in steps of 0.01: 0.80 to 1.60 in steps of 0.05; 0.40 to 0.55 in steps of 0.01: 0.60 to 1.60 in steps of 0.05
    2 | 0.35: 0.8 0.9 1.1 1.3; 0.4: 0.6 0.8 0.9 1.1 1.3; 0.5: 0.9 1.1 1.3
    3 | 0.45, 0.5: 0.9 1.1 1.3
    4 | 0.3: 0.8 0.9 1.1 1.3; 0.36, 0.42, 0.48, 0.54: 0.6 0.8 0.9 1.1 1.3
    5 | 0.34: 0.8 1 1.2 1.4 1.6 1.8; 0.4: 0.65 0.8 1 1.2 1.4 1.6 1.8; 0.46, 0.52: 0.65 0.8 1 1.2 1.4
    6 | 0.34: 0.8 1 1.2 1.4 1.6 1.8; 0.4: 0.65 0.8 1 1.2 1.4 1.6 1.8; 0.46: 0.65 0.8 1 1.2 1.4; 0.52: 0.65 0.8 1 1.2
    7 | 0.28: 1 1.2 1.4
    8 | 0.35, 0.43, 0.5, 0.6: 0.8 1 1.15 1.3 1.6
    9 | 0.33: 0.8 1 1.2 1.4 1.6; 0.41: 0.6 0.8 1 1.2 1.4 1.6; 0.48: 0.6 0.8 1 1.2 1.4
    10 | 0.33: 0.8 1 1.2 1.4; 0.41: 0.6 0.8 1 1.2 1.4; 0.48: 0.4 0.6 0.8 1 1.2 1.4
    11 | 0.33, 0.41: 0.8 1 1.2 1.4
    12 | 0.48: 0.6 0.8 1 1.2
    13 | 0.48: 0.4 0.6 0.8 1 1.2
    14 | 0.48: 1 1.2 1.4
    15 | 0.33, 0.41, 0.48: 0.8 1 1.2 1.4
    16 | 0.33, 0.41, 0.48: 0.8 1 1.2 1.4 1.6
    17 | 0.33: 0.9 1.1 1.3 1.6; 0.38, 0.43, 0.5: 0.7 0.9 1.1 1.3 1.6
    18 | 0.37, 0.41, 0.47, 0.6: 0.8 1 1.15 1.3 1.6
    19 | 0.35: 0.7 0.85 1 1.15 1.3 1.5
    20 | 0.4, 0.45, 0.5, 0.55: 0.7 0.85 1 1.15 1.3
    21 | 0.6, 0.65, 0.7, 0.75, 0.8: 0.7 0.85 1 1.15 1.3
    22 | 0.37: 0.8 1 1.15 1.3 1.6
    23 | 0.385: 0.8 1 1.15 1.3 1.6
    24 | 0.42: 0.8 1 1.15 1.3 1.6
    25 | 0.495: 0.8 1 1.15 1.3 1.6
    26 | 0.595: 0.8 1 1.15 1.3
    27 | 0.3: 1.05 1.2 1.5; 0.34, 0.38: 0.9 1.05 1.2 1.5 1.8; 0.46: 0.75 0.9 1.05 1.2 1.5 1.8; 0.58: 0.75 0.9 1.05 1.2 1.5
    28 | 0.38, 0.42, 0.46: 0.9 1.05 1.2 1.5 1.8; 0.52: 0.9 1.05 1.2 1.5
    29 | 0.38: 0.9 1.05 1.2 1.5 1.8; 0.46, 0.58: 0.75 0.9 1.05 1.2 1.5
    30 | 0.09 to 0.18 in steps of 0.01, then 0.2: 0.6 to 1.2 in steps of 0.1
    31 | 0.15: 2
    32 | 0.34: 0.8 1 1.2 1.4 1.6 1.8; 0.4: 0.65 0.8 1 1.2 1.4 1.6 1.8; 0.46: 0.65 0.8 1 1.2 1.4; 0.52, 0.58: 0.65 0.8 1 1.2; 0.64: 0.65 0.8 1
    33 | 0.3: 1 1.15 1.3 1.5; 0.35, 0.43, 0.5: 0.85 1 1.15 1.3 1.5 1.8; 0.55: 0.7 0.85 1 1.15 1.3 1.5
    34 | 0.35, 0.43, 0.5: 0.8 1 1.15 1.3 1.6
    35 | 0.29: 1 1.2 1.4; 0.35: 0.8 1 1.2 1.4 1.6 1.8; 0.375, 0.4, 0.45, 0.5: 0.6 0.8 1 1.2 1.4 1.6 1.8; 0.55, 0.65: 0.6 0.8 1 1.2
    36 | 0.35: 0.8 0.95 1.1 1.25 1.4 1.7; 0.4: 0.65 0.8 0.95 1.1 1.25 1.4; 0.45: 0.65 0.8 0.95 1.1 1.25 1.4 1.7; 0.5: 0.65 0.8 0.95 1.1 1.25 1.4; 0.6: 0.65 0.8 0.95 1.1 1.25
    37 | 0.35, 0.4, 0.45, 0.5: 0.8 0.95 1.1 1.25 1.4; 0.6: 0.8 0.95 1.1 1.25
    38 | 0.35: 0.8 0.95 1.1 1.25 1.4; 0.4: 0.65 0.8 0.95 1.1 1.25 1.4
    39 | 0.35: 1.1 1.25 1.4; 0.4: 0.95 1.1 1.25 1.4; 0.45, 0.5: 0.95 1.1 1.25 1.4 1.7; 0.6: 0.95 1.1 1.25 1.4
    40 | 0.35: 1.25 1.4 1.55; 0.4, 0.45, 0.5, 0.6: 1.1 1.25 1.4 1.55
    41 | 0.46: 0.8 1.1 1.4
)";

// Outline profile lists, mm: "ids | coronal | apical", each part "L: ...; W: ...; F2/F3/F4/R: ...",
// per-length variants as "(...) / (...) / (...)".
const char* kProfileChart = R"(
    0, 2, 4 | L: 0 0.3; W: 0.3 0 | L: 0 0.2 2.4 2.7; W: 0.8 0.6 0.05 0
    1 | L: 0 0.3; W: 0.3 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.5 1.2 0.67 0.33 0.2
    3 | L: 0 0.3 5; W: 0.3 0 0.5 | L: 0 0.2 2.4 2.7; W: 1.5 1.3 0.55 0.5
    5, 6, 32, 33, 35 | L: 0 0.2; W: 0.2 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.6 1.2 0.67 0.33 0.2
    7 | L: 0 0.2; W: 0.2 0 | L: 0 0.44 0.93 1.58; W: 1.2 0.67 0.33 0.2
    8, 16, 27, 28, 29, 34 | L: 0 0.3; W: 0.3 0 | L: 0.1 0.3 0.6 3.4 3.7; W: 1.3 1 0.8 0.15 0.1
    9 | L: -3.4 -2.8 0 0.3 0.7; W: 1.9 2.4 0.1 0.1 0; F2: 1.9 2.4 0.1 0.1 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    10 | L: -2.4 -1.8 1 1.3 1.7; W: 1.9 2.4 0.1 0.1 0; F2: 1.9 2.4 0.1 0.1 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    11 | L: -2.4 -1.8 0 1.2 3; W: 1.9 2.4 0.1 0.1 0; F4: 1.9 2.4 2.2 2.2 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    12 | L: -3.4 -2.8 0 0.3 0.7; W: 1.9 2.4 0.1 0.1 0; F2: 2.75 3.25 0.1 0.1 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    13 | L: -2.4 -1.8 1 1.3 1.7; W: 1.9 2.4 0.1 0.1 0; F2: 2.75 3.25 0.1 0.1 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    14 | L: -2.4 -1.8 0 1.2 3; W: 2.75 3.25 0.1 0.1 0; F4: 2.85 3.25 3.05 3.05 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    15 | L: 0 0.2; W: 0.2 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.62 1 0.47 0.13 0
    17 | L: 0 0.3; W: 0.3 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.6 1.1 0.57 0.23 0.1
    18 | L: 0 0.5 2.3; W: 0.2 0 0 | L: 0 0.17 0.61 1.1 1.75; W: 1.6 1.2 0.67 0.33 0.2
    19 | L: 0 0.2 0.7 1.5 2.5; W: 0.5 0 0 -0.25 -0.5; F3: 1.75 1.9 1.9 -0.25 -0.5 | L: 0.8 1.1 1.4 2.1 2.85; W: 1.5 1.2 0.67 0.33 0.2; F3: 0.4 0.75 0.9 0.4 0.2
    20 | L: 0 0.2 0.7 1.5 2.5; W: 0.5 0 0 -0.15 -0.4; F3: 1.75 2 2 -0.15 -0.4 | L: 0.8 1.1 1.4 2.1 2.85; W: 1.5 1.2 0.67 0.33 0.2; F3: 0.65 1 1.15 0.4 0.2
    21 | L: 0 0.2 0.7 1.5 2.5; W: 0.5 0 0 -0.15 -0.4; F3: 2.25 2.75 2.75 -0.15 -0.4 | L: 0.6 1.1 1.2 1.9 2.65; W: 1.5 1.2 0.67 0.33 0.2; F3: 1.4 1.75 1.9 0.4 0.2
    22 | L: 0 2 4; W: 0 0 0.15 | L: 0 0.3; W: 0.875 0.575
    23 | L: 0 2 4; W: 0 0 0.15 | L: 0 0.3; W: 0.775 0.475
    24 | L: 0 2 4; W: 0 0 0.15 | L: 0 0.3; W: 0.9 0.6
    25 | L: 0 2 4; W: 0 0 0.15 | L: 0 0.3; W: 1.125 0.825
    26 | L: 0 2 4; W: 0 0 0.15 | L: 0 0.3; W: 0.975 0.675
    30 | L: -0.6 -0.3 -0.05 0; W: 0 -0.5 -0.5 0 | L: 0.8 1; W: 0.04 0
    31 | L: -12 -11.95 -0.05 0; W: 0 -0.5 -0.5 0 | L: 0.8 1; W: 0.04 0
    36 | L: -1.5 -1 -0.99 0; W: 0.5 0.5 0 0 | L: 0 0.17 0.61 2.35; W: 1.62 1 0.47 0.1
    37 | L: -1 -0.5 -0.49 0; W: 0.5 0.5 0 0 | L: 0 0.17 0.61 2.35; W: 1.62 1 0.47 0.1
    38 | L: -3 -2.5 -2.49 0; W: 0.5 0.5 0 0 | L: 0 0.17 0.61 2.35; W: 1.62 1 0.47 0.1
    39 | L: -1.5 -1 -0.99 0; W: 0.5 0.5 0 0 | L: 0 0.17 0.61 2.35; W: 1.97 1.35 0.82 0.45; R: 0.13 0.4 0.64 0.8
    40 | L: -1 -0.5 -0.49 0; W: 0.5 0.5 0 0 | L: 0 0.17 0.61 2.35; W: 1.62 1 0.47 0.1; R: 0.13 0.4 0.64 0.8
    41 | L: -7 -6.7 -6.5 -6 -5.4 -5.25 -4 -3.95 -3.6 -3.3 -3.15 -3.05 -3 -2.75 0 2 4.3; W: 0.7 0.45 0.37 0.5 0.5 0.4 0.4 0.2 0.2 0.05 -0.05 -0.2 -0.45 -0.7 -0.7 0 0; F4: 1.6 1.85 1.93 1.8 0.5 0.4 0.4 0.2 0.2 0.05 -0.05 -0.2 -0.45 -0.7 -0.7 0 0 | L: (0 0.7 1.4 2.1 2.1 2.1 2.1 2.1) / (0 0.7 1.4 2 2.8 3.5 4.2 4.9) / (0 0.7 1.4 2 2.8 3.5 4.2 4.9); W: (2 1.3 0.9 0.6 0.6 0.6 0.6 0.6) / (2 1.3 0.9 0.6 0.4 0.3 0.2 0.1) / (2 1.3 0.9 0.6 0.4 0.3 0.2 0.1)
)";

// Turns the first cell of a chart line into ids, so "5, 6, 32, 33, 35" lets one line describe five
// entries. The cell must hold plain numerals, because QString::toInt() gives 0 for other text and
// 0 is a real id.
std::vector<int> parseIds(const QString& text) {
    std::vector<int> ids;
    for (const QString& id : text.split(',')) ids.push_back(id.trimmed().toInt());
    return ids;
}

// Values from hundredths, so that generated steps equal the literal two-decimal numbers.
std::vector<double> steps(const QString& text) {
    // Captures the start, the end and the step. The pattern is anchored at both ends, so extra
    // words in the text make the match fail instead of being passed over.
    static const QRegularExpression re(R"(^\s*([0-9.]+) to ([0-9.]+) in steps of ([0-9.]+)\s*$)");
    const QRegularExpressionMatch m = re.match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    // Rounding matters because a two-decimal number times 100 may land just beside the whole
    // number: 0.29 * 100 is slightly below 29 in doubles, and plain truncation would give 28.
    const long from = std::lround(m.captured(1).toDouble() * 100);
    const long to = std::lround(m.captured(2).toDouble() * 100);
    const long step = std::lround(m.captured(3).toDouble() * 100);
    std::vector<double> values;
    // Dividing a whole number by 100 gives the double nearest to the decimal, the same one the
    // literal has. Adding 0.01 again and again would drift and break the exact comparisons with
    // the table. The end is included: 0.09 to 0.18 yields ten values.
    for (long k = from; k <= to; k += step) values.push_back(double(k) / 100.0);
    return values;
}

// Reads either form of a chart list. The word "to" between spaces marks a range and hands the text
// to steps(); otherwise spaces and commas both separate, and empty pieces from leading or doubled
// separators are dropped. A token that is no number fails the running test.
std::vector<double> numbers(const QString& text) {
    if (text.contains(" to ")) return steps(text);
    std::vector<double> values;
    for (const QString& token : text.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts)) {
        bool ok = false;
        values.push_back(token.toDouble(&ok));
        EXPECT_TRUE(ok) << token.toStdString();
    }
    return values;
}

// Expands the compact chart notation into one row per width. Groups are separated by semicolons,
// and the widths before a colon share the lengths after it, so "0.45, 0.5: 0.9 1.1 1.3" becomes
// two rows with the same three lengths. Rows keep the chart's order, which matters because the
// caller compares them with the table by index.
std::vector<mx::MXCatalogueRow> chartRows(const QString& text) {
    std::vector<mx::MXCatalogueRow> rows;
    for (const QString& group : text.split(';')) {
        const QStringList parts = group.split(':');
        std::vector<double> widths;
        // Splitting at commas before looking for ranges lets a range stand beside single widths.
        // The list of id 30 falls into "0.09 to 0.18 in steps of 0.01" and "then 0.2", giving ten
        // widths plus one.
        for (QString item : parts[0].split(',')) {
            item = item.trimmed();
            // Drops the five characters of "then " so that the rest parses as a number.
            if (item.startsWith("then ")) item = item.mid(5);
            const std::vector<double> values = numbers(item);
            widths.insert(widths.end(), values.begin(), values.end());
        }
        const std::vector<double> lengths = numbers(parts[1].trimmed());
        for (double width : widths) rows.push_back({width, lengths});
    }
    return rows;
}

// One chart line in parsed form, keyed by the letters the chart uses, such as L, W, F3 or R. A
// letter the line does not use has no entry in the map, which is how the comparison knows that the
// table's list must be empty.
struct ChartProfile {
    std::map<QString, std::vector<double>> coronal;
    std::map<QString, std::vector<std::vector<double>>> apical;  // one list, or one per length
};

// Parses one cell, coronal or apical, into lists by letter. The result is a list of lists in both
// cases: a plain part gives a single inner list, and a part in brackets gives one for each piece
// between slashes. Callers can therefore tell variants from a plain list by the outer size.
std::map<QString, std::vector<std::vector<double>>> chartLists(const QString& text) {
    std::map<QString, std::vector<std::vector<double>>> lists;
    for (const QString& part : text.split(';')) {
        const int colon = part.indexOf(':');
        const QString key = part.left(colon).trimmed();
        const QString values = part.mid(colon + 1).trimmed();
        std::vector<std::vector<double>> variants;
        if (values.startsWith('(')) {
            // The loop variable is a copy because QString::remove() changes the string in place;
            // it strips the brackets and leaves the bare numbers.
            for (QString variant : values.split('/')) variants.push_back(numbers(variant.remove('(').remove(')')));
        } else {
            variants.push_back(numbers(values));
        }
        lists[key] = variants;
    }
    return lists;
}

// Builds the expected profile of each id from the chart. A line has three cells: ids, coronal part
// and apical part. Ids that share a line each get a copy of the same profile.
std::map<int, ChartProfile> chartProfiles() {
    std::map<int, ChartProfile> profiles;
    for (const QString& line : QString(kProfileChart).split('\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split('|');
        ChartProfile profile;
        // The coronal cells hold plain lists, so the first inner list is the whole of it. The
        // apical cell keeps its outer level because id 41 has three variants there.
        for (const auto& [key, lists] : chartLists(cells[1])) profile.coronal[key] = lists.front();
        profile.apical = chartLists(cells[2]);
        for (int id : parseIds(cells[0])) profiles[id] = profile;
    }
    return profiles;
}

using cataloguefx::Point;

using cataloguefx::classProfile;

// Compares a stretch of a profile, starting at index from, so a case can list just the points that
// matter. The size check guards the indexing below. An ASSERT leaves this helper alone, so the
// caller goes on with its next case. The tolerance of 1e-5 mm absorbs single-precision arithmetic
// on depths and half-widths.
void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected, size_t from,
                  const std::string& what) {
    ASSERT_GE(actual.size(), from + expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[from + i].depth, expected[i].depth, 1e-5) << what << " point " << from + i;
        EXPECT_NEAR(actual[from + i].halfWidth, expected[i].halfWidth, 1e-5) << what << " point " << from + i;
    }
}

}  // namespace

TEST(CatalogueTable, CountsAndCompanies) {
    EXPECT_EQ(MXCatalogue::numberOfImplants(), 42);
    EXPECT_EQ(MXCatalogue::numberOfCompanies(), 14);
    // The order is part of the contract: an entry stores its company as an index into this list,
    // so moving a name would relabel the implants of other companies.
    const QStringList expected = {"Generic Implant", "Astra Tech", "Anthogyr", "Nobel", "Straumann",
                                  "Camelog", "Zimmer", "Megagen", "AlphaBio", "BioHorizons",
                                  "Generic Bone Screw", "Generic Anchor Pin", "Thommen", "SDS"};
    EXPECT_EQ(MXCatalogue::companies(), expected);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(i), expected[i]);
}

TEST(CatalogueTable, SystemsWithTheirCompanies) {
    struct System {
        int company;
        const char* name;
    };
    // The position in this list is the implant id. Companies do not run in step with ids: 32 to 35
    // go back to companies 2, 3 and 4, so an entry must not be moved to sit beside its company.
    const System systems[] = {
        {0, "Straight"},          {0, "Tapered"},           {1, "OsseoSpeed TX-S"},
        {1, "OsseoSpeed TX"},     {1, "OsseoSpeed EV-S"},   {2, "Axiom REG"},
        {2, "Axiom PX"},          {2, "Axiom 2.8"},         {3, "Replace Select Tapered"},
        {4, "S RN"},              {4, "SP RN"},             {4, "TE RN"},
        {4, "S WN"},              {4, "SP WN"},             {4, "TE WN"},
        {4, "BL"},                {4, "BLT"},               {5, "CL SL"},
        {6, "TSV"},               {7, "Anyridge C 2.8"},    {7, "Anyridge C 3.3"},
        {7, "Anyridge C 4.8"},    {8, "Spiral 3.3"},        {8, "Spiral 3.75"},
        {8, "Spiral 4.2"},        {8, "Spiral 5.0"},        {8, "Spiral 6.0"},
        {9, "Tapered Internal"},  {9, "Tapered Pro"},       {9, "Tapered Plus"},
        {10, "Bone Screw"},       {11, "Anchor Pin 1.5 x 20"}, {2, "Axiom X3"},
        {3, "Active"},            {3, "Replace CC"},        {4, "BLX"},
        {12, "SPI Element PF RC"}, {12, "SPI Element PF MC"}, {12, "SPI Element PF LC"},
        {12, "SPI Contact PF RC"}, {12, "SPI Contact PF MC"}, {13, "SDS1.2 4.6 Tulip 6.0"},
    };
    // Stops the test if the counts differ, since the loop below indexes this list by implant id.
    ASSERT_EQ(std::size(systems), MXCatalogue::catalogue().size());
    for (qint64 id = 0; id < 42; ++id) {
        const MXCatalogueEntry* entry = MXCatalogue::implantDictionaryForImplantId(id);
        // The pointer is null for ids outside the table, so it is asserted before it is used.
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->company, systems[id].company) << id;
        EXPECT_EQ(MXCatalogue::implantShortNameForImplantIdEnum(id), QString(systems[id].name)) << id;
    }
}

TEST(CatalogueTable, EachKeyIsCarriedByExactlyTheDocumentedEntries) {
    std::set<int> all;
    for (int id = 0; id < 42; ++id) all.insert(id);
    // The bone screw (30) and the anchor pin (31) are the two entries without a shank length.
    std::set<int> allButScrewAndPin = all;
    allButScrewAndPin.erase(30);
    allButScrewAndPin.erase(31);
    // States for each key the full set of ids that carry it. Comparing whole sets catches both a
    // key missing from an entry and a key that turns up where it does not belong. Presence matters
    // by itself, because an absent key selects a default: the multi-unit flag, for one, counts as
    // true when it is left out.
    const std::map<std::string, std::set<int>> holders = {
        {mx::CatCompanyNameKey, all},
        {mx::CatDimensionsKey, all},
        {mx::CatP0LengthsKey, all},
        {mx::CatP0WidthsKey, all},
        {mx::CatP0Fixed2WidthsKey, {9, 10, 12, 13}},
        {mx::CatP0Fixed3WidthsKey, {19, 20, 21}},
        {mx::CatP0Fixed4WidthsKey, {11, 14, 41}},
        {mx::CatP1LengthsKey, all},
        {mx::CatP1WidthsKey, all},
        {mx::CatP1Fixed3WidthsKey, {19, 20, 21}},
        {mx::CatP1RelativeWidthsKey, {39, 40}},
        {mx::CatShankLengthKey, allButScrewAndPin},
        {mx::CatShorterLengthKey, {19, 20, 21}},
        {mx::CatBoneScrewKey, {30}},
        {mx::CatBonePinKey, {31}},
        {mx::CatMultiUnitAllowed, {9, 10, 11, 12, 13, 14, 30, 31, 36, 37, 38, 39, 40, 41}},
    };
    for (const auto& [key, ids] : holders) {
        // Collected afresh for each key by asking all 42 entries. Id 41 has its apical lists as
        // variants only and must still answer for the plain apical keys.
        std::set<int> actual;
        for (int id = 0; id < 42; ++id)
            if (MXCatalogue::catalogue()[id].hasKey(key)) actual.insert(id);
        EXPECT_EQ(actual, ids) << key;
    }
    EXPECT_FALSE(MXCatalogue::catalogue()[0].hasKey("CatUnknownKey"));

    // Every flag that is present says YES, except the multi-unit flag (NO) and the shank (0).
    for (const MXCatalogueEntry& entry : MXCatalogue::catalogue()) {
        EXPECT_TRUE(entry.shorterLength.value_or(true));
        EXPECT_TRUE(entry.boneScrew.value_or(true));
        EXPECT_TRUE(entry.bonePin.value_or(true));
        EXPECT_FALSE(entry.multiUnitAllowed.value_or(false));
        EXPECT_EQ(entry.shankLength.value_or(0.0), 0.0);
    }
    // Only entry 41 has per-length apical variants.
    for (int id = 0; id < 42; ++id) EXPECT_EQ(MXCatalogue::catalogue()[id].hasLengthVariants(), id == 41) << id;
}

TEST(CatalogueTable, SizesMatchTheChart) {
    // Collects the ids the chart covers. Without the count at the end, an id dropped from the
    // chart would pass unnoticed, because the loop visits just the ids that are written there.
    std::set<int> seen;
    // The raw string begins with a line break, so empty parts have to be skipped or the first line
    // would have no cells.
    for (const QString& line : QString(kSizeChart).split('\n', Qt::SkipEmptyParts)) {
        const QStringList cells = line.split('|');
        const std::vector<mx::MXCatalogueRow> expected = chartRows(cells[1]);
        for (int id : parseIds(cells[0])) {
            seen.insert(id);
            const std::vector<mx::MXCatalogueRow> rows = MXCatalogue::catalogue()[id].dimensions();
            // Row counts must agree before the rows are compared by index.
            ASSERT_EQ(rows.size(), expected.size()) << "id " << id;
            for (size_t r = 0; r < rows.size(); ++r) {
                // Doubles are compared exactly. This works because the chart's numbers are parsed
                // from the same decimals and ranges are generated from whole hundredths.
                EXPECT_EQ(rows[r].width, expected[r].width) << "id " << id << " row " << r;
                EXPECT_EQ(rows[r].lengths, expected[r].lengths) << "id " << id << " row " << r;
            }
        }
    }
    EXPECT_EQ(seen.size(), 42u);
    // The expected 26 is 10 widths from 0.30 to 0.39 plus 16 from 0.40 to 0.55. Id 30 below has 10
    // in steps of 0.01 plus 0.2.
    EXPECT_EQ(MXCatalogue::catalogue()[0].dimensions().size(), 26u);
    EXPECT_EQ(MXCatalogue::catalogue()[1].dimensions().size(), 26u);
    EXPECT_EQ(MXCatalogue::catalogue()[30].dimensions().size(), 11u);
}

TEST(CatalogueTable, ProfilesMatchTheChart) {
    const std::map<int, ChartProfile> profiles = chartProfiles();
    // Forty-two distinct ids in the chart mean that no entry goes without a comparison.
    ASSERT_EQ(profiles.size(), 42u);
    for (const auto& [id, chart] : profiles) {
        const MXCatalogueEntry& entry = MXCatalogue::catalogue()[id];
        // A letter missing from the chart yields an empty list, so the comparisons below also
        // demand that the entry has no such list. Ids 9 and 12 show F2 beside L and W, while F3
        // and F4 must be empty there.
        const auto coronal = [&](const char* key) {
            const auto it = chart.coronal.find(key);
            return it == chart.coronal.end() ? std::vector<double>() : it->second;
        };
        EXPECT_EQ(entry.p0Lengths, coronal("L")) << id;
        EXPECT_EQ(entry.p0Widths, coronal("W")) << id;
        EXPECT_EQ(entry.p0Fixed2Widths, coronal("F2")) << id;
        EXPECT_EQ(entry.p0Fixed3Widths, coronal("F3")) << id;
        EXPECT_EQ(entry.p0Fixed4Widths, coronal("F4")) << id;
        const auto apical = [&](const char* key) {
            const auto it = chart.apical.find(key);
            return it == chart.apical.end() ? std::vector<std::vector<double>>() : it->second;
        };
        const std::vector<std::vector<double>> lengths = apical("L"), widths = apical("W");
        // Both lists are read with front() further down, which needs at least one element.
        ASSERT_FALSE(lengths.empty()) << id;
        ASSERT_FALSE(widths.empty()) << id;
        // More than one inner list means variants. An entry holds its apical lists in one form
        // only: with variants the plain lists must be empty, and without them the variant lists
        // must be.
        if (lengths.size() > 1) {
            EXPECT_EQ(entry.p1LengthVariants, lengths) << id;
            EXPECT_EQ(entry.p1WidthVariants, widths) << id;
            EXPECT_TRUE(entry.p1Lengths.empty() && entry.p1Widths.empty()) << id;
        } else {
            EXPECT_EQ(entry.p1Lengths, lengths.front()) << id;
            EXPECT_EQ(entry.p1Widths, widths.front()) << id;
            EXPECT_TRUE(entry.p1LengthVariants.empty() && entry.p1WidthVariants.empty()) << id;
        }
        const std::vector<std::vector<double>> fixed3 = apical("F3"), relative = apical("R");
        // Neither letter appears on the chart line that has variants, so the first inner list is
        // the complete one where the letter is given.
        EXPECT_EQ(entry.p1Fixed3Widths, fixed3.empty() ? std::vector<double>() : fixed3.front()) << id;
        EXPECT_EQ(entry.p1RelativeWidths, relative.empty() ? std::vector<double>() : relative.front()) << id;
    }
}

TEST(CatalogueTable, Invariants) {
    for (qint64 id = 0; id < 42; ++id) {
        const MXCatalogueEntry& entry = MXCatalogue::catalogue()[id];
        SCOPED_TRACE(id);
        // Widths ascend and are unique; within a row the lengths ascend.
        const std::vector<mx::MXCatalogueRow> rows = entry.dimensions();
        ASSERT_FALSE(rows.empty());
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0) {
                // Compared as floats because widths are looked up with float arguments: two widths
                // that differ only as doubles could not be told apart by a caller.
                EXPECT_LT(float(rows[r - 1].width), float(rows[r].width));
            }
            // A width without lengths would leave the nearest-size rule with nothing to return for
            // it.
            ASSERT_FALSE(rows[r].lengths.empty());
            for (size_t i = 1; i < rows[r].lengths.size(); ++i)
                EXPECT_LT(float(rows[r].lengths[i - 1]), float(rows[r].lengths[i]));
        }
        // Coronal and apical lists of equal counts; fixed and relative lists beside a plain one.
        EXPECT_FALSE(entry.p0Lengths.empty());
        // Point i pairs the i-th length with the i-th width, so lists of different size would
        // leave a point without its partner.
        EXPECT_EQ(entry.p0Widths.size(), entry.p0Lengths.size());
        for (const auto* fixed : {&entry.p0Fixed2Widths, &entry.p0Fixed3Widths, &entry.p0Fixed4Widths})
            if (!fixed->empty()) {
                EXPECT_EQ(fixed->size(), entry.p0Lengths.size());
            }
        // Adds up booleans: at most one of the three fixed lists may be filled, so there is no
        // question of which one applies to the leading coronal points.
        const int fixedLists = !entry.p0Fixed2Widths.empty() + !entry.p0Fixed3Widths.empty() +
                               !entry.p0Fixed4Widths.empty();
        EXPECT_LE(fixedLists, 1);
        if (entry.hasLengthVariants()) {
            // One variant per distinct length, in ascending order of the lengths, all of 8 points.
            EXPECT_EQ(entry.p1LengthVariants.size(), entry.distinctLengths().size());
            EXPECT_EQ(entry.p1WidthVariants.size(), entry.p1LengthVariants.size());
            for (size_t v = 0; v < entry.p1LengthVariants.size(); ++v) {
                // The same number of points in all variants keeps the profile count a property of
                // the id alone, which matters because numberOfScalarsForImplantId() is given no
                // length.
                EXPECT_EQ(entry.p1LengthVariants[v].size(), 8u);
                EXPECT_EQ(entry.p1WidthVariants[v].size(), 8u);
            }
        } else {
            EXPECT_FALSE(entry.p1Lengths.empty());
            EXPECT_EQ(entry.p1Widths.size(), entry.p1Lengths.size());
        }
        for (const auto* list : {&entry.p1Fixed3Widths, &entry.p1RelativeWidths})
            if (!list->empty()) {
                // A fixed or relative list replaces or scales values point by point, so it must
                // match the apical lengths in number.
                EXPECT_EQ(list->size(), entry.firstP1Lengths().size());
            }
        // Every company id is an index into the company list.
        EXPECT_GE(entry.company, 0);
        // The company index is used to look up a name, so it has to stay below the number of
        // companies.
        EXPECT_LT(entry.company, MXCatalogue::numberOfCompanies());
    }
    const std::vector<double> lengths41 = {0.8, 1.1, 1.4};
    EXPECT_EQ(MXCatalogue::catalogue()[41].distinctLengths(), lengths41);
}

TEST(CatalogueTable, ClassLevelProfiles) {
    struct Case {
        qint64 id;
        float width, length;
        size_t from;  // first point compared
        std::vector<Point> points;
        // Number of points in the whole profile, which may be larger than the number of points
        // listed in the case.
        size_t count;
    };
    // The first case shows the arithmetic. Width 0.40 cm gives a half-width of 2.0 mm and length
    // 1.00 cm gives 10 mm. Coronal insets 0.3 and 0 at depths 0 and 0.3 give 1.7 and 2.0. Apical
    // offsets 2.7, 2.4, 0.2 and 0 are taken from 10, giving 7.3, 7.6, 9.8 and 10, with insets 0,
    // 0.05, 0.6 and 0.8.
    const Case cases[] = {
        {0, 0.40f, 1.00f, 0, {{0, 1.7f}, {0.3f, 2.0f}, {7.3f, 2.0f}, {7.6f, 1.95f}, {9.8f, 1.4f}, {10, 1.2f}}, 6},
        // Fixed list: the first two half-widths do not depend on the width.
        {9, 0.41f, 1.00f, 0,
         {{-3.4f, 1.9f}, {-2.8f, 2.4f}, {0, 1.95f}, {0.3f, 1.95f}, {0.7f, 2.05f},
          {8.25f, 2.05f}, {8.9f, 1.92f}, {9.39f, 1.58f}, {9.83f, 1.05f}, {10, 0.43f}}, 10},
        {9, 0.48f, 1.20f, 0, {{-3.4f, 1.9f}, {-2.8f, 2.4f}, {0, 2.3f}}, 10},
        // The class-level profile reads the plain apical insets, and no point lies at the apex.
        {19, 0.35f, 1.00f, 5, {{7.15f, 1.55f}, {7.9f, 1.42f}, {8.6f, 1.08f}, {8.9f, 0.55f}, {9.2f, 0.25f}}, 10},
        {39, 0.35f, 1.10f, 4, {{8.65f, 1.75f - 0.45f}, {10.39f, 1.75f - 0.82f}, {10.83f, 0.4f}, {11, -0.22f}}, 8},
        // Per-length variants: 0.8 cm takes the first (five points at 5.9 mm), 1.1 and 1.4 cm the
        // second and third.
        {41, 0.46f, 0.80f, 17,
         {{5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {5.9f, 1.7f}, {6.6f, 1.4f}, {7.3f, 1.0f},
          {8.0f, 0.3f}}, 25},
        {41, 0.46f, 1.10f, 17,
         {{6.1f, 2.2f}, {6.8f, 2.1f}, {7.5f, 2.0f}, {8.2f, 1.9f}, {9.0f, 1.7f}, {9.6f, 1.4f}, {10.3f, 1.0f},
          {11, 0.3f}}, 25},
        {41, 0.46f, 1.40f, 17,
         {{9.1f, 2.2f}, {9.8f, 2.1f}, {10.5f, 2.0f}, {11.2f, 1.9f}, {12.0f, 1.7f}, {12.6f, 1.4f}, {13.3f, 1.0f},
          {14, 0.3f}}, 25},
        // A length without a variant of its own takes the first.
        {41, 0.46f, 1.00f, 17, {{7.9f, 1.7f}, {7.9f, 1.7f}}, 25},
        {41, 0.46f, 0.80f, 0, {{-7, 1.6f}, {-6.7f, 1.85f}, {-6.5f, 1.93f}, {-6, 1.8f}, {-5.4f, 1.8f}}, 25},
        // Half-widths are not clamped at the axis.
        {33, 0.30f, 1.00f, 6, {{10, -0.1f}}, 7},
        {35, 0.29f, 1.00f, 6, {{10, -0.15f}}, 7},
        {22, 0.37f, 0.80f, 0, {{0, 1.85f}, {2, 1.85f}, {4, 1.7f}, {7.7f, 1.275f}, {8, 0.975f}}, 5},
        {30, 0.09f, 0.60f, 0, {{-0.6f, 0.45f}, {-0.3f, 0.95f}, {-0.05f, 0.95f}, {0, 0.45f}, {5, 0.45f},
                               {5.2f, 0.41f}}, 6},
    };
    for (const Case& c : cases) {
        const std::string what = "id " + std::to_string(c.id) + " " + std::to_string(c.width) + " x " +
                                 std::to_string(c.length);
        const std::vector<Point> points = classProfile(c.id, c.width, c.length);
        // The count is checked apart from the points, because a case may compare only a stretch in
        // the middle.
        EXPECT_EQ(points.size(), c.count) << what;
        expectPoints(points, c.points, c.from, what);
    }
}

TEST(CatalogueTable, ProfileCounts) {
    // Ids 22 and 26 have 3 coronal and 2 apical points, id 41 has 17 and 8. Ids outside the table
    // count 0, which lets a caller size its arrays without asking first whether the id exists.
    const std::pair<qint64, int> cases[] = {{0, 6},  {9, 10},  {19, 10}, {22, 5},  {26, 5},
                                            {30, 6}, {31, 6},  {41, 25}, {42, 0},  {-1, 0},
                                            {std::numeric_limits<qint64>::max(), 0},
                                            {std::numeric_limits<qint64>::min(), 0}};
    for (const auto& [id, count] : cases) EXPECT_EQ(MXCatalogue::numberOfScalarsForImplantId(id), count) << id;
    for (qint64 id = 0; id < 42; ++id) {
        const int n = MXCatalogue::numberOfScalarsForImplantId(id);
        // The smallest and largest counts in the table are 5 and 25; a buffer of 25 points holds
        // the profile of any entry.
        EXPECT_GE(n, 5) << id;
        EXPECT_LE(n, 25) << id;
    }
}

// The coronal part is measured from the top and the apical part back from the tip, so on a short
// implant the two could overlap. The tightest sizes matter most: id 13 at 4 mm ends its coronal
// part at 1.7 and starts the apical part at 4 - 1.75 = 2.25. A change to a list or a new short
// length must keep this order.
TEST(CatalogueTable, DepthsNeverDecreaseForAnySize) {
    for (qint64 id = 0; id < 42; ++id) {
        for (const mx::MXCatalogueRow& row : MXCatalogue::catalogue()[id].dimensions()) {
            for (double length : row.lengths) {
                const std::vector<Point> points = classProfile(id, float(row.width), float(length));
                ASSERT_EQ(int(points.size()), MXCatalogue::numberOfScalarsForImplantId(id));
                // Equal depths pass, since the first variant of id 41 repeats one depth five
                // times.
                for (size_t i = 1; i < points.size(); ++i)
                    EXPECT_LE(points[i - 1].depth, points[i].depth)
                        << "id " << id << " " << row.width << " x " << length << " point " << i;
            }
        }
    }
}

TEST(CatalogueTable, NearestSize) {
    struct Case {
        qint64 id;
        float boneWidth, boneLength;
        float width, length;
    };
    // The width is chosen first and its row then supplies the lengths. For id 9 a bone of 0.33 by
    // 0.7 takes width 0.33, whose shortest length is 0.8; the 0.6 offered by the wider rows is not
    // considered. For id 30 a bone width of 0.195 is 0.005 from 0.2 and 0.015 from 0.18, so 0.2 is
    // taken.
    const Case cases[] = {
        {15, 0.45f, 1.1f, 0.48f, 1.0f},
        {15, 0.45f, 0.5f, 0.48f, 0.8f},   // every length too long: the shortest
        {15, 0.2f, 1.1f, 0.33f, 1.0f},
        {15, 0.46f, 2.0f, 0.48f, 1.4f},   // beyond the longest: the longest
        {15, 0.4f, 1.2f, 0.41f, 1.2f},    // a length equal to the bone length is taken
        {9, 0.9f, 1.3f, 0.48f, 1.2f},     // the length comes from the chosen width's row
        {9, 0.33f, 0.7f, 0.33f, 0.8f},
        {10, 0.5f, 0.45f, 0.48f, 0.4f},
        {30, 0.195f, 0.95f, 0.2f, 0.9f},
        {31, 0.5f, 3.0f, 0.15f, 2.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(1, c.id, c.boneWidth, c.boneLength), c.width) << c.id;
        EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(0, c.id, c.boneWidth, c.boneLength), c.length) << c.id;
    }
    // Equal errors keep the larger width: find a bone width whose single-precision distances to
    // 0.41 and 0.48 are exactly equal.
    const float low = 0.41f, high = 0.48f;
    // Zero stands for "no tie found", which is possible because the search starts at 0.444.
    float tie = 0;
    // nextafter() steps through each float in the range, because a tie written as 0.445 need not
    // be exact once the three numbers are rounded to single precision.
    for (float b = 0.444f; b < 0.446f; b = std::nextafter(b, 1.0f))
        if (std::fabs(low - b) == std::fabs(high - b)) {
            tie = b;
            break;
        }
    ASSERT_NE(tie, 0.0f);
    // At the tie the larger width wins, and one float below it the smaller one does. The pair pins
    // the changeover to a single step, so swapping a strict comparison for a non-strict one would
    // show here.
    EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(1, 15, tie, 1.0f), high);
    EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(1, 15, std::nextafter(tie, 0.0f), 1.0f), low);
}

TEST(CatalogueTable, LengthsOfAWidth) {
    // Id 15 has the same lengths for all three widths, so the row alone is checked here; the width
    // between two rows and the id past the table both give an empty list.
    const std::vector<double> row048 = {0.8, 1, 1.2, 1.4};
    EXPECT_EQ(MXCatalogue::availableLengthsForImplantId(15, 0.48f), row048);
    EXPECT_TRUE(MXCatalogue::availableLengthsForImplantId(15, 0.44f).empty());
    EXPECT_TRUE(MXCatalogue::availableLengthsForImplantId(42, 0.48f).empty());
    const std::vector<double> row0385 = {0.8, 1, 1.15, 1.3, 1.6};
    // A width with three decimals must be found as well, so matching cannot be done in whole
    // hundredths.
    EXPECT_EQ(MXCatalogue::availableLengthsForImplantId(23, 0.385f), row0385);
    const std::vector<double> widths15 = {0.33, 0.41, 0.48};
    EXPECT_EQ(MXCatalogue::availableWidthsForImplantId(15), widths15);
    // At class level an unknown id has no widths at all, while the service answers the same
    // question with the widths of id 0.
    EXPECT_TRUE(MXCatalogue::availableWidthsForImplantId(-3).empty());
}

TEST(CatalogueTable, OutOfRangeIdsAndCompanies) {
    struct NameCase {
        qint64 index;
        // Selects the lookup: true asks for a company name, false for an implant name. The valid
        // ranges differ, which is why 14 is out of range for companies and 42 for implants.
        bool company;
        QString name;
        const char* log;
    };
    const NameCase cases[] = {
        {42, false, "Straight", "Maxillon : *** Catalogue : Name out of index"},
        {-1, false, "Straight", "Maxillon : *** Catalogue : Name out of index"},
        {std::numeric_limits<qint64>::min(), false, "Straight", "Maxillon : *** Catalogue : Name out of index"},
        {14, true, "Generic Implant", "Maxillon : *** Error : Company out of index"},
        {-1, true, "Generic Implant", "Maxillon : *** Error : Company out of index"},
        {std::numeric_limits<qint64>::max(), true, "Generic Implant", "Maxillon : *** Error : Company out of index"},
    };
    for (const NameCase& c : cases) {
        // A new capture for each case keeps the count at one line; the two lookups log different
        // texts, so the text also shows which one ran.
        platform::LogCapture capture;
        const QString name = c.company ? MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(c.index)
                                       : MXCatalogue::implantShortNameForImplantIdEnum(c.index);
        EXPECT_EQ(name, c.name) << c.index;
        // Asserted before the first line is read.
        ASSERT_EQ(capture.lines().size(), 1u) << c.index;
        EXPECT_EQ(capture.lines()[0].text, c.log) << c.index;
    }
    {
        // The last valid index of both lists, 41 and 13, must answer without logging, which fixes
        // the upper bound from the inside.
        platform::LogCapture capture;
        EXPECT_EQ(MXCatalogue::implantShortNameForImplantIdEnum(41), "SDS1.2 4.6 Tulip 6.0");
        EXPECT_EQ(MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(13), "SDS");
        EXPECT_TRUE(capture.lines().empty());
    }
    EXPECT_EQ(MXCatalogue::implantDictionaryForImplantId(42), nullptr);
    EXPECT_EQ(MXCatalogue::implantDictionaryForImplantId(-1), nullptr);
    EXPECT_NE(MXCatalogue::implantDictionaryForImplantId(41), nullptr);
}

TEST(CatalogueTable, UnknownIdNeverReachesPastTheTable) {
    // Besides the near misses, the two extremes guard against narrowing: the smallest 64-bit value
    // cut to 32 bits is 0 and would pass for the first system.
    for (qint64 id : {qint64(42), qint64(-1), qint64(1000), std::numeric_limits<qint64>::max(),
                      std::numeric_limits<qint64>::min()}) {
        platform::LogCapture capture;
        // The nearest size answers for the first system, after a log line.
        EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(1, id, 0.45f, 1.1f), 0.45f) << id;
        EXPECT_FLOAT_EQ(MXCatalogue::implantDimension(0, id, 0.45f, 1.1f), 1.1f) << id;
        EXPECT_TRUE(capture.contains("Catalogue : Implant id")) << id;
        // The profile has no point and writes none.
        std::vector<float> depths(4, -99.0f), halfWidths(4, -99.0f);
        // The size query falls back to the first system but the profile does not: the -99 markers
        // must survive in all four places of both arrays.
        MXCatalogue::lengthScalars(depths, halfWidths, id, 0.4f, 1.0f);
        EXPECT_EQ(depths, std::vector<float>(4, -99.0f)) << id;
        EXPECT_EQ(halfWidths, std::vector<float>(4, -99.0f)) << id;
    }
}

TEST(CatalogueTable, ProfileNeverWritesPastTheCallersArrays) {
    platform::LogCapture capture;
    // The first system needs six points, so arrays of three cut the profile in the middle: two
    // coronal points and one apical point fit.
    std::vector<float> depths(3), halfWidths(3);
    MXCatalogue::lengthScalars(depths, halfWidths, 0, 0.4f, 1.0f);
    // The third point is the first apical one, 10 - 2.7 = 7.3. The points that fit keep the values
    // they have in a full profile, and the message reports how many there was room for.
    EXPECT_FLOAT_EQ(depths[2], 7.3f);
    EXPECT_FLOAT_EQ(halfWidths[0], 1.7f);
    EXPECT_TRUE(capture.contains("Implant Template buffer holds 3 of 6 points"));
}
