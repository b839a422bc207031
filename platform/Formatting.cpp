/*
 * Converts numbers, dates and times to text and back. A number is formatted by parsing its pattern
 * into affixes and digit counts, taking the shortest decimal digits of the value, rounding those
 * digits, and then laying them out with the symbols of the chosen locale; parsing reuses the same
 * pattern and symbols to strip the affixes and read the digits. Working on decimal digits means
 * that ties are judged on the number as it is written, not on its binary value. The printf-style
 * functions switch the calling thread to the "C" locale for the call, and the compact date and
 * time forms use the C locale as well, so neither depends on the user's settings.
 */
#include "platform/Formatting.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <string>
#include <vector>

#include "platform/QtLog.h"

namespace platform {

namespace {

// ---- decimal digits ------------------------------------------------------------------------

// A non-negative finite number as decimal digits: value = 0.d1d2d3... x 10^point. The digits have
// no leading zero; zero is the empty digit list.
struct Decimal {
    std::vector<int> digits;
    // May be larger than the digit count or negative: 1200 is digits 1,2 with point 4, and 0.05 is
    // digit 5 with point -1.
    int point = 0;
};

// The shortest decimal representation of a finite value's magnitude.
template <class T>
Decimal shortestDecimal(T value) {
    Decimal d;
    if (value == 0) return d;
    char buffer[64];
    // The overload follows T, so a float 0.1f yields the single digit 1 and not the longer digits
    // of its value as a double. The sign is dropped here; format() handles it.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string text(buffer, result.ptr);  // "d.ddde+XX"
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9') d.digits.push_back(text[i] - '0');
    // Scientific form has one digit before the point while Decimal has none, hence the + 1: 12.5
    // is "1.25e+01", giving digits 1,2,5 and point 2.
    d.point = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == 0) d.digits.pop_back();
    return d;
}

// Rounds to `fraction` digits after the point.
void roundDecimal(Decimal& d, int fraction, Rounding rounding) {
    // 12.345 to two places has point 2, so 4 of its 5 digits stay. For 0.0004 point is -3, so keep
    // is -1 and the value lies below half a unit of the last place.
    const int keep = d.point + fraction;  // number of digits that stay
    if (keep >= int(d.digits.size())) return;
    if (keep < 0) {  // the first dropped digit is an implicit 0: rounds to zero
        d.digits.clear();
        d.point = 0;
        return;
    }
    const int first = d.digits[size_t(keep)];
    bool restNonZero = false;
    for (size_t i = size_t(keep) + 1; i < d.digits.size(); ++i) restNonZero |= d.digits[i] != 0;
    const bool lastKeptOdd = keep > 0 && d.digits[size_t(keep) - 1] % 2 == 1;
    bool up = first > 5 || (first == 5 && restNonZero);
    // An exact half goes to the even neighbour: 2.5 to no places stays 2, 3.5 becomes 4. With keep
    // 0 the digit before counts as an even 0, so 0.5 becomes 0.
    if (first == 5 && !restNonZero && rounding == Rounding::HalfEven) up = lastKeptOdd;
    d.digits.resize(size_t(keep));
    if (up) {
        // Carries through trailing nines. 9.99 to one place keeps 9,9, both turn to 0, and a 1
        // goes in front with point raised from 1 to 2: 10. The same path turns 0.6 into 1 when no
        // digit is kept.
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == 9) d.digits[size_t(i--)] = 0;
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            d.digits.insert(d.digits.begin(), 1);
            ++d.point;
        }
    }
    while (!d.digits.empty() && d.digits.back() == 0) d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

// ---- patterns ------------------------------------------------------------------------------

struct SubPattern {
    QString prefix;
    QString suffix;
    int minInteger = 1;
    int minFraction = 0;
    int maxFraction = 0;
    // Digits between group separators; 0 means no grouping.
    int groupSize = 0;
};

struct Pattern {
    SubPattern positive;
    SubPattern negative;
    bool hasNegative = false;
};

bool isNumberChar(QChar c) { return c == '#' || c == '0' || c == '.' || c == ','; }

// The first unbroken run of number characters is the number; what stands before and after it is
// literal text. "#,##0.00 mm" gives suffix " mm", at least 1 integer digit, groups of 3 and
// exactly 2 fraction digits. Without such a run the whole text is the prefix and the defaults
// stay.
SubPattern parseSubPattern(const QString& text) {
    SubPattern p;
    int start = 0;
    while (start < text.size() && !isNumberChar(text[start])) ++start;
    int end = start;
    while (end < text.size() && isNumberChar(text[end])) ++end;
    p.prefix = text.left(start);
    p.suffix = text.mid(end);
    const QString number = text.mid(start, end - start);
    if (number.isEmpty()) return p;
    const int dot = number.indexOf('.');
    const QString integer = dot < 0 ? number : number.left(dot);
    const QString fraction = dot < 0 ? QString() : number.mid(dot + 1);
    p.minInteger = integer.count('0');
    const int lastComma = integer.lastIndexOf(',');
    if (lastComma >= 0) p.groupSize = integer.size() - lastComma - 1;
    p.minFraction = fraction.count('0');
    p.maxFraction = fraction.count('0') + fraction.count('#');
    return p;
}

Pattern parsePattern(const QString& text) {
    Pattern pattern;
    const int semicolon = text.indexOf(';');
    if (semicolon >= 0) {
        pattern.positive = parseSubPattern(text.left(semicolon));
        const SubPattern negative = parseSubPattern(text.mid(semicolon + 1));
        // The negative subpattern only gives the affixes; the digits follow the positive one.
        pattern.negative = pattern.positive;
        pattern.negative.prefix = negative.prefix;
        pattern.negative.suffix = negative.suffix;
        pattern.hasNegative = true;
        return pattern;
    }
    pattern.positive = parseSubPattern(text);
    if (pattern.positive.prefix.contains('-')) {
        // Only a negative subpattern ("-#0"): the positive form is the same without the sign.
        pattern.negative = pattern.positive;
        pattern.positive.prefix.remove('-');
        pattern.hasNegative = true;
    }
    return pattern;
}

struct Symbols {
    QString decimalPoint = QStringLiteral(".");
    QString minus = QStringLiteral("-");
    QString group = QStringLiteral(",");
    QChar zero = QLatin1Char('0');
};

Symbols symbolsFor(NumberLocale locale) {
    Symbols s;
    if (locale == NumberLocale::User) {
        const QLocale user;
        s.decimalPoint = user.decimalPoint();
        s.minus = user.negativeSign();
        s.group = user.groupSeparator();
        s.zero = user.zeroDigit();
    }
    return s;
}

// Patterns are written with an ASCII '-', which stands for the minus sign of the locale in the
// output.
QString affix(const QString& text, const Symbols& symbols) {
    QString out = text;
    return out.replace('-', symbols.minus);
}

template <class T>
QString format(T value, const QString& patternText, NumberLocale locale, Rounding rounding) {
    const Pattern pattern = parsePattern(patternText);
    const Symbols symbols = symbolsFor(locale);
    if (std::isnan(value)) return QStringLiteral("NaN");
    // signbit also sees the sign of a negative zero, and the sign is read before rounding: -0.004
    // with "0.00" gives "-0.00".
    const bool negative = std::signbit(value);
    SubPattern sub = pattern.positive;
    QString prefix = affix(sub.prefix, symbols);
    QString suffix = affix(sub.suffix, symbols);
    if (negative) {
        if (pattern.hasNegative) {
            prefix = affix(pattern.negative.prefix, symbols);
            suffix = affix(pattern.negative.suffix, symbols);
        } else {
            prefix = symbols.minus + prefix;
        }
    }
    // Must come before shortestDecimal, which looks for an exponent that the text of an infinity
    // does not have.
    if (std::isinf(value)) return prefix + QString(QChar(0x221E)) + suffix;

    Decimal d = shortestDecimal(value);
    roundDecimal(d, sub.maxFraction, rounding);

    auto digitChar = [&](int digit) { return QChar(symbols.zero.unicode() + digit); };
    QString integer;
    // Positions past the stored digits are the zeros stripped earlier: digits 1,2 with point 4
    // print as 1200.
    for (int i = 0; i < d.point; ++i) integer += digitChar(i < int(d.digits.size()) ? d.digits[size_t(i)] : 0);
    while (integer.size() < sub.minInteger) integer.prepend(digitChar(0));
    QString fraction;
    // A negative index stands for a zero between the point and the first digit: 0.05 has point -1,
    // so the fraction is 0 and then 5.
    for (int i = d.point; i < int(d.digits.size()); ++i) fraction += digitChar(i < 0 ? 0 : d.digits[size_t(i)]);
    while (fraction.size() < sub.minFraction) fraction += digitChar(0);
    // A pattern without a required digit, such as "#", would otherwise print zero as nothing.
    if (integer.isEmpty() && fraction.isEmpty()) integer = digitChar(0);
    if (sub.groupSize > 0) {
        // Inserting from the right leaves the positions still to come valid: 1234567 becomes
        // 1234,567 and then 1,234,567.
        for (int i = integer.size() - sub.groupSize; i > 0; i -= sub.groupSize) integer.insert(i, symbols.group);
    }
    QString text = prefix + integer;
    if (!fraction.isEmpty()) text += symbols.decimalPoint + fraction;
    return text + suffix;
}

// The part of `text` between `prefix` and `suffix`, when it has them.
std::optional<QString> between(const QString& text, const QString& prefix, const QString& suffix) {
    // The length test stops prefix and suffix from claiming the same characters, as "-" would if
    // both were "-".
    if (!text.startsWith(prefix) || !text.endsWith(suffix) || text.size() < prefix.size() + suffix.size())
        return std::nullopt;
    return text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
}

// Digits with one optional decimal point (and group separators when allowed) as ASCII text.
std::optional<double> parseDigits(const QString& body, const Symbols& symbols, bool grouping) {
    // Rebuilt in ASCII because from_chars knows no locale. Digits of any script are accepted
    // besides the locale's own. Group separators are skipped before the point without checking
    // their places, so "1,2,3" reads as 123 when grouping is on.
    std::string ascii;
    bool sawPoint = false;
    bool sawDigit = false;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        const int localDigit = c.unicode() - symbols.zero.unicode();
        if (localDigit >= 0 && localDigit <= 9) {
            ascii += char('0' + localDigit);
            sawDigit = true;
        } else if (c.isDigit() && c.digitValue() >= 0) {
            ascii += char('0' + c.digitValue());
            sawDigit = true;
        } else if (!sawPoint && body.mid(i, symbols.decimalPoint.size()) == symbols.decimalPoint) {
            ascii += '.';
            sawPoint = true;
            // The loop adds the last step itself, so a separator of several characters is passed
            // as a whole.
            i += symbols.decimalPoint.size() - 1;
        } else if (grouping && !sawPoint && body.mid(i, symbols.group.size()) == symbols.group) {
            i += symbols.group.size() - 1;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit) return std::nullopt;
    double value = 0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::fixed);
    // A value out of range for a double is refused here as well, not clamped.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// The "C" locale for printf-style formatting, made once.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

QString vformatC(const char* format, va_list args) {
    // uselocale changes the calling thread only, so other threads keep their locale; the previous
    // one must be put back on the way out.
    locale_t previous = uselocale(cLocale());
    va_list measure;
    // The measuring pass uses up its argument list, so it gets a copy and the writing pass gets
    // the original. An empty result or a formatting error (negative size) gives an empty string.
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    QString text;
    if (size > 0) {
        std::vector<char> buffer(size_t(size) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text = QString::fromUtf8(buffer.data(), size);
    }
    uselocale(previous);
    return text;
}

}  // namespace

QString formatNumber(double value, const QString& pattern, NumberLocale locale, Rounding rounding) {
    return format(value, pattern, locale, rounding);
}

QString formatNumber(float value, const QString& pattern, NumberLocale locale, Rounding rounding) {
    return format(value, pattern, locale, rounding);
}

// Only the affixes and the presence of grouping are taken from the pattern; its digit counts are
// not enforced, so "0.00" also reads "1.5" or "1.2345". With "#0;(#0)" the text "(5)" gives -5.
std::optional<double> parseNumber(const QString& text, const QString& patternText, NumberLocale locale) {
    const Pattern pattern = parsePattern(patternText);
    const Symbols symbols = symbolsFor(locale);
    const QString trimmed = text.trimmed();
    const bool grouping = pattern.positive.groupSize > 0;
    const QString positivePrefix = affix(pattern.positive.prefix, symbols);
    const QString positiveSuffix = affix(pattern.positive.suffix, symbols);
    const QString negativePrefix = pattern.hasNegative ? affix(pattern.negative.prefix, symbols) : symbols.minus + positivePrefix;
    const QString negativeSuffix = pattern.hasNegative ? affix(pattern.negative.suffix, symbols) : positiveSuffix;
    // The negative form first; an ASCII '-' is accepted for the locale's minus sign.
    QStringList negativePrefixes{negativePrefix};
    if (symbols.minus != QLatin1String("-")) negativePrefixes << QString(negativePrefix).replace(symbols.minus, QStringLiteral("-"));
    for (const QString& prefix : negativePrefixes) {
        // With a pattern such as "#0;#0" both forms look alike, and the text is then read as
        // positive.
        if (prefix == positivePrefix && negativeSuffix == positiveSuffix) continue;  // not told apart
        if (auto body = between(trimmed, prefix, negativeSuffix))
            if (auto value = parseDigits(*body, symbols, grouping)) return -*value;
    }
    if (auto body = between(trimmed, positivePrefix, positiveSuffix)) return parseDigits(*body, symbols, grouping);
    return std::nullopt;
}

QString formatCFloat(double value) { return formatC("%f", value); }

// The arguments follow printf's rules and must match the format, and the formatted bytes are
// decoded as UTF-8.
QString formatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    QString text = vformatC(format, args);
    va_end(args);
    return text;
}

QString dicomDate(const QDate& date) {
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("yyyyMMdd")) : QString();
}

QDate parseDicomDate(const QString& text) {
    // Trailing spaces and null characters are accepted as padding. The pattern checks only the
    // shape: a month 13 matches, but QDate then comes out invalid.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})[ \\x{0}]*$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return QDate();
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

QString dicomTime(const QTime& time) {
    return time.isValid() ? QLocale::c().toString(time, QStringLiteral("HHmmss")) : QString();
}

QTime parseDicomTime(const QString& text) {
    // The groups are nested, so a part may appear only after all the parts before it: "10" is
    // 10:00:00, while "1030.5" is refused because a fraction needs seconds.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{2})(?:(\\d{2})(?:(\\d{2})(?:\\.(\\d{1,6}))?)?)?[ \\x{0}]*$"));
    const auto match = form.match(text);
    if (!match.hasMatch()) return QTime();
    // The fraction is padded to six digits and cut to three, without rounding: ".5" becomes
    // "500000" and then 500 ms, and ".1239" gives 123 ms.
    const int ms = match.captured(4).isEmpty() ? 0 : match.captured(4).leftJustified(6, '0').left(3).toInt();
    return QTime(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), ms);
}

QString timestampString(const QDateTime& dateTime) {
    return dateTime.isValid() ? QLocale::c().toString(dateTime.toLocalTime(), QStringLiteral("yyyyMMddHHmmss")) : QString();
}

QString localizedDateTimeString(const QDateTime& dateTime) {
    if (!dateTime.isValid()) return QString();
    const QLocale locale;
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year, "d/M/yy" to "d/M/yyyy". The test comes first because replacing
    // inside "yyyy" would double it to eight letters.
    if (!dateFormat.contains(QLatin1String("yyyy"))) dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(dateTime.toLocalTime(), dateFormat + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
}

}  // namespace platform
