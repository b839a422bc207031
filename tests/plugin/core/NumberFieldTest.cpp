// Numbers typed into the windows' fields: what a text reads as in an English and a German locale,
// and what the check of a field's range answers (the value, or one alert naming the field and its
// range and the last good value).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>

#include <optional>

#include "TestSupport.h"
#include "plugin/core/MXNumberField.h"

using mx::MXNumberField;
using mx::MXNumberRange;

namespace {

class NumberField : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

struct ReadCase {
    const char* text;
    std::optional<double> english;  // en_US
    std::optional<double> german;   // de_DE
};

TEST_F(NumberField, ReadsFiniteNumbersInTheUsersLocaleOrWithAPoint) {
    const ReadCase cases[] = {
        {"5.25", 5.25, 5.25},    // the point is always understood
        {"5,25", {}, 5.25},      // a comma only where it is the decimal separator
        {" 12 ", 12.0, 12.0},    // blanks around the number
        {"-3.5", -3.5, -3.5},
        {"+2", 2.0, 2.0},
        {"1e3", 1000.0, 1000.0},
        {"1,234", {}, 1.234},    // no group separator: never 1234
        {"1.234", 1.234, 1.234}, // a German 1.234 is not 1234 either
        {"nan", {}, {}},
        {"NaN", {}, {}},
        {"inf", {}, {}},
        {"-inf", {}, {}},
        {"1e400", {}, {}},       // beyond a double
        {"-1e400", {}, {}},
        {"", {}, {}},
        {"   ", {}, {}},
        {"abc", {}, {}},
        {"5mm", {}, {}},
        {"1..2", {}, {}},
        {"0x10", {}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(MXNumberField::read(QString::fromUtf8(c.text)), c.english);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(MXNumberField::read(QString::fromUtf8(c.text)), c.german);
    }
    // "-0" is 0, without its sign.
    const std::optional<double> zero = MXNumberField::read(QStringLiteral("-0"));
    ASSERT_TRUE(zero.has_value());
    EXPECT_FALSE(std::signbit(*zero));
}

struct TakeCase {
    const char* text;
    bool accepted;
    double value;  // the answer: the typed value, or the last good one (7)
};

TEST_F(NumberField, TakesValuesWithinTheRangeAndRefusesTheRestWithOneAlert) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const MXNumberRange range{2.0, 4.5};
    const TakeCase cases[] = {
        {"2", true, 2.0},       {"4.5", true, 4.5},      {"3.25", true, 3.25},
        {"1.99", false, 7.0},   {"4.51", false, 7.0},    {"-3", false, 7.0},
        {"nan", false, 7.0},    {"inf", false, 7.0},     {"-inf", false, 7.0},
        {"1e400", false, 7.0},  {"", false, 7.0},        {"x", false, 7.0},
        // A limit computed in single precision and typed as shown counts as that limit: a millionth
        // of the limit (at least of 1) beyond it is still the limit, more is refused.
        {"4.5000001", true, 4.5}, {"1.9999999", true, 2.0},
        {"4.500004", true, 4.5},  {"4.500005", false, 7.0},
        {"1.9999985", true, 2.0}, {"1.9999975", false, 7.0},
    };
    for (const TakeCase& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.accepted)
            mxtest::expectAlert()
                .message(QStringLiteral("Invalid Value"))
                .informative(QStringLiteral("Sleeve thickness (mm) takes a number from 2 to 4.5."))
                .buttons({QStringLiteral("OK")});
        const size_t shown = mxtest::responder().shown().size();
        const MXNumberField::Taken taken =
            MXNumberField::take(QString::fromUtf8(c.text), QStringLiteral("Sleeve thickness (mm)"), range, 7.0);
        EXPECT_EQ(taken.accepted, c.accepted);
        EXPECT_DOUBLE_EQ(taken.value, c.value);
        EXPECT_EQ(mxtest::responder().shown().size(), shown + (c.accepted ? 0u : 1u));
    }
}

TEST_F(NumberField, TheRangeIsWrittenInTheUsersLocale) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    mxtest::expectAlert().message(QStringLiteral("Invalid Value")).informative(QStringLiteral("Resolution (mm) takes a number from 0,02 to 0,5."));
    EXPECT_FALSE(MXNumberField::take(QStringLiteral("1"), QStringLiteral("Resolution (mm)"), {0.02, 0.5}, 0.04).accepted);
    mxtest::expectAlert().informative(QStringLiteral("Angle (°) takes a number from -90 to 90."));
    EXPECT_FALSE(MXNumberField::take(QStringLiteral("90,5"), QStringLiteral("Angle (°)"), {-90.0, 90.0}, 0.0).accepted);
    EXPECT_TRUE(MXNumberField::take(QStringLiteral("-89,5"), QStringLiteral("Angle (°)"), {-90.0, 90.0}, 0.0).accepted);
}

// A taken value goes back into its field so that the window's dispatcher, which reads the field as
// "." writes a number, finds the very value typed: every digit of it, whichever separator the user's
// locale lets the user type.
TEST_F(NumberField, ATakenValueGoesBackIntoItsFieldWithEveryDigit) {
    const struct {
        QLocale locale;
        const char* typed;
        double value;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "4,1234567", 4.1234567},
        {QLocale(QLocale::German, QLocale::Germany), "4.1234567", 4.1234567},
        {QLocale(QLocale::German, QLocale::Germany), "-0,000123456789012", -0.000123456789012},
        {QLocale(QLocale::German, QLocale::Germany), "3,3333333333333335", 3.3333333333333335},
        {QLocale(QLocale::English, QLocale::UnitedStates), "4.1234567", 4.1234567},
        {QLocale(QLocale::English, QLocale::UnitedStates), "29.999999999", 29.999999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QLocale::setDefault(c.locale);
        QLineEdit field;
        field.setText(QString::fromLatin1(c.typed));
        const MXNumberField::Taken taken = MXNumberField::take(field.text(), QStringLiteral("Width (mm)"), {-30.0, 30.0}, 12.0);
        ASSERT_TRUE(taken.accepted);
        EXPECT_EQ(taken.value, c.value);
        MXNumberField::writeBack(&field, taken.value);
        bool ok = false;
        EXPECT_EQ(field.text().toDouble(&ok), c.value) << field.text().toStdString();
        EXPECT_TRUE(ok);
    }
}

// The write-back leaves a field whose text "." reads as the value as it is (blanks included), and
// writes any other text over with the value, without a signal.
TEST_F(NumberField, AWriteBackRewritesOnlyATextThatDoesNotReadTheValue) {
    const struct {
        QLocale locale;
        const char* text;
        double value;
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "4.1234567", 4.1234567, "4.1234567"},
        {QLocale(QLocale::English, QLocale::UnitedStates), " 2.5 ", 2.5, " 2.5 "},
        {QLocale(QLocale::German, QLocale::Germany), "2,5", 2.5, "2.5"},
        {QLocale(QLocale::German, QLocale::Germany), "4,1234567", 4.1234567, "4.1234567000000002"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "30.0000001", 30.0, "30"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "", 12.0, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLocale::setDefault(c.locale);
        QLineEdit field;
        field.setText(QString::fromLatin1(c.text));
        int changes = 0;
        QObject::connect(&field, &QLineEdit::textChanged, [&changes] { ++changes; });
        MXNumberField::writeBack(&field, c.value);
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(changes, 0);
    }
}

// The field loses its focus to the alert and ends its editing a second time while the alert is up:
// that second end is refused without a second alert.
TEST_F(NumberField, ASecondEndOfEditingWhileTheAlertIsUpShowsNoSecondAlert) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::optional<MXNumberField::Taken> nested;
    mxtest::expectAlert().message(QStringLiteral("Invalid Value")).whileShown([&nested] {
        nested = MXNumberField::take(QStringLiteral("nan"), QStringLiteral("Width (mm)"), {0.0, 30.0}, 12.0);
    });
    const MXNumberField::Taken taken = MXNumberField::take(QStringLiteral("nan"), QStringLiteral("Width (mm)"), {0.0, 30.0}, 12.0);
    EXPECT_FALSE(taken.accepted);
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(nested->accepted);
    EXPECT_DOUBLE_EQ(nested->value, 12.0);
    EXPECT_EQ(mxtest::responder().shown().size(), 1u);
    // Once it is answered, the next refusal alerts again.
    mxtest::expectAlert().message(QStringLiteral("Invalid Value"));
    EXPECT_FALSE(MXNumberField::take(QStringLiteral("31"), QStringLiteral("Width (mm)"), {0.0, 30.0}, 12.0).accepted);
}

}  // namespace
