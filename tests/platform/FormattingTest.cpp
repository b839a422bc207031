/*
 * Pins down how numbers, dates and times turn into text and back, by exact expected strings.
 * Number patterns are checked with two rounding modes, on doubles, floats and integers, and then
 * in the reverse direction, where text that does not fit gives std::nullopt. Several tests replace
 * the process-wide default QLocale through a scoped guard, to show which calls follow the user's
 * locale and which ignore it. The last tests cover DICOM dates and times, where bad input gives an
 * invalid QDate or QTime, and timestamps in local time.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

#include "platform/Formatting.h"

using platform::NumberLocale;
using platform::Rounding;

namespace {

// Sets the user's locale for one test and puts the previous one back.
class UserLocale {
public:
    // The initializer copies the current default before the body replaces it; in the other order
    // the destructor would put back the test's own locale. Guards in one scope unwind in reverse,
    // so the first one restores the original.
    explicit UserLocale(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~UserLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Since value is a double, a float put in this table would be widened first and lose its own
// shortest decimal; float cases are therefore written as direct calls.
struct NumberCase {
    double value;
    const char* pattern;
    const char* expected;
};

}  // namespace

TEST(Formatting, DoublesRoundHalfEvenOnTheirShortestDecimal) {
    // A tie goes to the even digit: 0.125 gives 0.12 but 0.375 gives 0.38. A 0 in the pattern is a
    // minimum width, so 5 under "#00" is "05" while 123 stays whole; a # drops an absent digit, so
    // 0.5 under "#.##" is ".5", yet zero under "#" still prints "0".
    const NumberCase cases[] = {
        {3.85, "#0.0", "3.8"},       // 3.85 is 3.8499999... in binary; its decimal form is a tie
        {5.95, "#0.0", "6.0"},
        {0.125, "#0.00", "0.12"},
        {0.375, "#0.00", "0.38"},
        {0.05, "#0.0", "0.0"},
        {0.15, "#0.0", "0.2"},
        {2.005, "#0.00", "2.00"},
        {1234.5, "#0.00", "1234.50"},
        {9.96, "#0.0", "10.0"},
        {0.0, "#0.0", "0.0"},
        {0.006, "#0.00", "0.01"},
        {1.5e-7, "#0.00", "0.00"},
        {1e20, "#0", "100000000000000000000"},
        {41.0, "#0.0", "41.0"},
        {2.5, "#00", "02"},
        {3.5, "#00", "04"},
        {5.0, "#00", "05"},
        {89.9, "#00", "90"},
        {60.0, "#00", "60"},
        {123.0, "#00", "123"},
        {-3.85, "#0.0", "-3.8"},
        {-0.04, "#0.0", "-0.0"},  // number formatters keep the sign of a negative value
        {-5.0, "-#0", "-5"},
        {5.0, "-#0", "5"},
        {-5.0, "#0;(#0)", "(5)"},
        {12.5, "#0.0 mm", "12.5 mm"},
        {12345.678, "#,##0.00", "12,345.68"},
        {0.5, "#.##", ".5"},
        {0.0, "#", "0"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(platform::formatNumber(c.value, c.pattern).toStdString(), c.expected) << c.value << " " << c.pattern;
}

TEST(Formatting, FloatsRoundTheirOwnShortestDecimal) {
    // 2.675f is 2.67499995... as a double: the float's own digits "2.675" are a tie that rounds up.
    EXPECT_EQ(platform::formatNumber(2.675f, "#0.00"), "2.68");
    // Widening first exposes digits below the tie, 2.67499995..., so the same number now rounds
    // down.
    EXPECT_EQ(platform::formatNumber(double(2.675f), "#0.00"), "2.67");
    EXPECT_EQ(platform::formatNumber(2.005f, "#0.00"), "2.00");
    EXPECT_EQ(platform::formatNumber(1.05f, "#0.00"), "1.05");
    EXPECT_EQ(platform::formatNumber(0.41f * 10.0f, "#0.0"), "4.1");
    EXPECT_EQ(platform::formatNumber(float(0.45), "#0.0"), "0.4");
    EXPECT_EQ(platform::formatNumber(60, "#00"), "60");
    // The minus sign does not count toward the two digits the pattern demands.
    EXPECT_EQ(platform::formatNumber(qint64(-7), "#00"), "-07");
}

TEST(Formatting, HalfDownRoundsTiesTowardZero) {
    // Only 0.135 tells this mode from half-even, which would give 0.14; 0.1351 lies past the tie
    // and goes up in both.
    const NumberCase cases[] = {
        {0.125, "#0.00", "0.12"}, {0.135, "#0.00", "0.13"}, {0.1351, "#0.00", "0.14"},
        {2.5, "#0", "2"},         {-2.5, "#0", "-2"},        {10.5, "#0.0", "10.5"},
        {104.85, "#0.0", "104.8"}, {104.86, "#0.0", "104.9"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(platform::formatNumber(c.value, c.pattern, NumberLocale::Posix, Rounding::HalfDown).toStdString(), c.expected)
            << c.value << " " << c.pattern;
}

TEST(Formatting, ValuesThatAreNotFinite) {
    EXPECT_EQ(platform::formatNumber(std::numeric_limits<double>::quiet_NaN(), "#0.0"), "NaN");
    EXPECT_EQ(platform::formatNumber(std::numeric_limits<double>::infinity(), "#0.0"), QString::fromUtf8("∞"));
    EXPECT_EQ(platform::formatNumber(-std::numeric_limits<float>::infinity(), "#0.0"), QString::fromUtf8("-∞"));
}

TEST(Formatting, UserLocaleSymbolsOnlyWhereAsked) {
    UserLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(platform::formatNumber(3.85, "#0.0", NumberLocale::User), "3,8");
    EXPECT_EQ(platform::formatNumber(12345.678, "#,##0.00", NumberLocale::User), "12.345,68");
    EXPECT_EQ(platform::formatNumber(-4.25f, "#0.0", NumberLocale::User), "-4,2");
    // With no locale argument the decimal point stays, even while the German default is active.
    EXPECT_EQ(platform::formatNumber(3.85, "#0.0"), "3.8");
    EXPECT_EQ(platform::formatNumber(2.005f, "#0.00", NumberLocale::Posix), "2.00");
    EXPECT_EQ(platform::formatCFloat(0.45), "0.450000");
    EXPECT_EQ(platform::formatC("%.2f;%s", 2.5, "x"), "2.50;x");
}

TEST(Formatting, ParsesTextWrittenInAPattern) {
    EXPECT_EQ(platform::parseNumber("12", "#0"), 12.0);
    EXPECT_EQ(platform::parseNumber(" -7 ", "#0;-#0"), -7.0);
    EXPECT_EQ(platform::parseNumber("-7", "#0"), -7.0);
    // The pattern does not limit the fraction when parsing: "#0" shows no decimals, yet 12.5 is
    // read whole.
    EXPECT_EQ(platform::parseNumber("12.5", "#0"), 12.5);
    EXPECT_EQ(platform::parseNumber("12,345.5", "#,##0.0"), 12345.5);
    EXPECT_EQ(platform::parseNumber("abc", "#0"), std::nullopt);
    EXPECT_EQ(platform::parseNumber("", "#0"), std::nullopt);
    // A valid leading number is not enough; the text must be used up to its end, or nothing is
    // returned.
    EXPECT_EQ(platform::parseNumber("12abc", "#0"), std::nullopt);
    EXPECT_EQ(platform::parseNumber("1.2.3", "#0"), std::nullopt);
    UserLocale french(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(platform::parseNumber("4,5", "#0.0", NumberLocale::User), 4.5);
    // Under the French locale the point is no decimal separator, and the text is refused rather
    // than read as 45.
    EXPECT_EQ(platform::parseNumber("4.5", "#0.0", NumberLocale::User), std::nullopt);
}

TEST(Formatting, CFormatsIgnoreTheUserLocale) {
    UserLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(platform::formatCFloat(0.25), "0.250000");
    EXPECT_EQ(platform::formatCFloat(1.0), "1.000000");
    EXPECT_EQ(platform::formatCFloat(-0.125), "-0.125000");
    EXPECT_EQ(platform::formatC("%s-%03d.jpg", "Case", 7), "Case-007.jpg");
    EXPECT_EQ(platform::formatC("%s-CPRView.jpg", "Doe^John"), "Doe^John-CPRView.jpg");
    EXPECT_EQ(platform::formatC(" float:%0.3f integer:%i", 1.23456, 42), " float:1.235 integer:42");
}

TEST(Formatting, DicomDatesAndTimes) {
    EXPECT_EQ(platform::dicomDate(QDate(2026, 2, 3)), "20260203");
    EXPECT_EQ(platform::parseDicomDate("20260203"), QDate(2026, 2, 3));
    EXPECT_EQ(platform::parseDicomDate("20260203 "), QDate(2026, 2, 3));  // padded value
    // "20260230" has the right shape but names a day that does not exist, so digits alone do not
    // make a date valid.
    for (const char* bad : {"2026023", "20260230", "2026-02-03", "", "2026020a", "202602031"})
        EXPECT_FALSE(platform::parseDicomDate(bad).isValid()) << bad;
    EXPECT_TRUE(platform::dicomDate(QDate()).isEmpty());

    EXPECT_EQ(platform::dicomTime(QTime(9, 5, 7)), "090507");
    // Parts left off the end count as zero, so hours and minutes, or hours alone, are enough.
    EXPECT_EQ(platform::parseDicomTime("0905"), QTime(9, 5, 0));
    EXPECT_EQ(platform::parseDicomTime("14"), QTime(14, 0, 0));
    // QTime resolves milliseconds, so of the six fraction digits 123 remain.
    EXPECT_EQ(platform::parseDicomTime("090507.123456"), QTime(9, 5, 7, 123));
    // "0905.5" fails because a fraction may only follow seconds.
    for (const char* bad : {"25", "0960", "9", "09:05", "0905.5", ""})
        EXPECT_FALSE(platform::parseDicomTime(bad).isValid()) << bad;
}

TEST(Formatting, TimestampsUseTheLocalTimeZoneAndAsciiDigits) {
    const QDateTime moment(QDate(2026, 2, 3), QTime(14, 5, 9), Qt::LocalTime);
    EXPECT_EQ(platform::timestampString(moment), "20260203140509");
    // The same instant given in UTC must be converted back to local time, which holds whatever
    // zone the machine runs in.
    EXPECT_EQ(platform::timestampString(moment.toUTC()), "20260203140509");
    // This locale writes numbers with Arabic-Indic digits, which must not reach the timestamp.
    UserLocale arabic(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(platform::timestampString(moment), "20260203140509");
    UserLocale british(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const QString report = platform::localizedDateTimeString(moment);
    // Only the year and the 24-hour time are checked, because the rest of the layout comes from
    // Qt's locale data.
    EXPECT_TRUE(report.contains("2026")) << report.toStdString();
    EXPECT_TRUE(report.contains("14:05")) << report.toStdString();
}
