#include "plugin/plan/MX3DTeeth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/records/CPRCurvedPath.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/RecordFields.h"

namespace mx {

namespace {

// The tooth count stored as a double, truncated. A count the arch builder cannot lay out (damaged or
// foreign plan) reads as the default, before any loop over the teeth sees it.
int toothCount(double stored) {
    if (!std::isfinite(stored)) return MX3DTeeth::kDefaultNumberOfTeeth;
    const double truncated = std::trunc(stored);
    if (truncated < MX3DTeeth::kMinimumNumberOfTeeth || truncated > MX3DTeeth::kMaximumNumberOfTeeth)
        return MX3DTeeth::kDefaultNumberOfTeeth;
    return int(truncated);
}

// A scale stored as 0 (or not stored) reads as 1.
double storedScale(double stored) { return stored == 0.0 ? 1.0 : stored; }

// What a stored value of the record can be (see MX3DTeeth.h): the tooth window's ranges with room
// to spare, and the tooth scales a layout can take.
struct Range {
    double low, high;
};
constexpr Range kOffset{-100.0, 100.0};    // mm: the curve's translation, a tooth's x offset
constexpr Range kLevel{-50.0, 50.0};       // mm: heights, the curve of Spee, the gum bar's sizes
constexpr Range kTilt{-90.0, 90.0};        // degrees
constexpr Range kFactor{-10.0, 10.0};      // the inclination factors, the interproximal gap (mm)
constexpr Range kCoefficient{0.0, 1.0};    // the z smoothing
constexpr Range kScale{planvalues::kMinScale, planvalues::kMaxScale};

// The name of a stored key in a note: the key without its underscore.
QString nameOf(const char* key) { return QString::fromLatin1(key[0] == '_' ? key + 1 : key); }

// The custom position of a dragged tooth: ten numbers, the differences of position (a point's
// range), orientation (a turn either way) and scale from the built pose, then the selected flag.
bool isCustomPose(const QVariant& value) {
    if (value.userType() != QMetaType::QVariantList) return false;
    const QVariantList list = value.toList();
    if (list.size() != 10) return false;
    for (int i = 0; i < 9; ++i) {
        const std::optional<double> n = planvalues::number(list.at(i));
        if (!n) return false;
        const bool ok = i < 3   ? planvalues::isCoordinate(*n)
                        : i < 6 ? planvalues::inRange(*n, -planvalues::kMaxAngle, planvalues::kMaxAngle)
                                : planvalues::inRange(*n, -planvalues::kMaxScale, planvalues::kMaxScale);
        if (!ok) return false;
    }
    const QVariant& selected = list.at(9);
    return selected.userType() == QMetaType::Bool || planvalues::number(selected).has_value();
}

}  // namespace

MX3DTeeth::MX3DTeeth() { reset(); }

void MX3DTeeth::reset() {
    isScaleAuto = true;
    for (double* d : {&xOffset, &yOffset, &zOffset, &midOffset, &xTilt, &yTilt, &size, &smoothZCoefficient, &interProximalOffset,
                      &speeOffset, &interIncisalZLevel, &incisorsZLevel, &incisorsVersionAngleLevel, &postTeethVersionAngleLevel})
        *d = 0.0;
    scale = 1.0;
    autoScale = 1.0;
    curvedPath.reset();
    userCurvedPath.reset();
    resetOffsetsDictionary();
    toothExtraPropsDictionary.clear();
    toothPropsDictionary.clear();
    actorForToothNumber.clear();
    widths.clear();
    widthSum = 0.0;
    gumDistalOffset = 2.0;
    for (double* d : {&gumVWidth, &gumLWidth, &gumHeight, &gumDepth}) *d = 0.0;
    for (QVariantList* list : gumShapeArrays()) list->clear();
    hasAnchorPinConnectors = false;
    anchorPinConnectorsAttached = false;
}

MX3DTeeth::~MX3DTeeth() = default;

void MX3DTeeth::resetOffsetsDictionary() {
    xOffsetsDictionary.insert(QStringLiteral("0"), 0);
    for (int quadrant = 1; quadrant <= 2; ++quadrant)
        for (int position = 1; position <= 7; ++position)
            xOffsetsDictionary.insert(QStringLiteral("%1%2").arg(quadrant).arg(position), 0);
}

void MX3DTeeth::checkGumShapeArray(QVariantList& list, int numberOfTeeth, bool interdental) {
    // In 64 bits, so that the gap count of the largest int does not overflow.
    const qint64 target = std::max<qint64>(0, qint64(numberOfTeeth) + (interdental ? 1 : 0));
    bool atFront = true;
    while (list.size() < target) {
        if (atFront)
            list.prepend(0.0);
        else
            list.append(0.0);
        atFront = !atFront;
    }
    atFront = true;
    while (list.size() > target) {
        if (atFront)
            list.removeFirst();
        else
            list.removeLast();
        atFront = !atFront;
    }
}

void MX3DTeeth::checkGumShapeArrays() {
    for (QVariantList* list : gumToothShapeArrays()) checkGumShapeArray(*list, numberOfTeeth, false);
    for (QVariantList* list : gumInterdentalShapeArrays()) checkGumShapeArray(*list, numberOfTeeth, true);
}

QList<QVariantList*> MX3DTeeth::gumShapeArrays() {
    return gumToothShapeArrays() + gumInterdentalShapeArrays();
}

QList<QVariantList*> MX3DTeeth::gumToothShapeArrays() {
    return {&gumToothLWidths, &gumToothVWidths, &gumToothDepths, &gumToothHeights};
}

QList<QVariantList*> MX3DTeeth::gumInterdentalShapeArrays() {
    return {&gumInterdentalVWidths, &gumInterdentalLWidths, &gumInterdentalDepths, &gumInterdentalHeights};
}

namespace {

// A number of the layout outside its range takes its value of a new record (see MX3DTeeth.h).
template <double MX3DTeeth::*Member>
RecordField<MX3DTeeth> number(const char* key, Range range, double fallback = 0.0) {
    return field<Member>(key).within(range.low, range.high, fallback, nullptr).checkedBy(
        [](MX3DTeeth& t, const RecordField<MX3DTeeth>& row, QStringList& notes) {
            if (planvalues::inRange(t.*Member, row.limit.low, row.limit.high)) return;
            t.*Member = row.limit.fallback;
            notes << planvalues::replaced(QStringLiteral("the %1").arg(nameOf(row.key)), row.limit.fallback);
        });
}

// A scale stored as 0 (or not stored) reads as 1.
template <double MX3DTeeth::*Member>
RecordField<MX3DTeeth> scaleNumber(const char* key) {
    return number<Member>(key, kScale, 1.0).readBy([](MX3DTeeth& t, const platform::KeyedUnarchiver& u, const QString& k) {
        t.*Member = storedScale(u.decodeDoubleForKey(k));
    });
}

// A gum list: an entry that is no number or lies outside the gum bar's sizes reads 0.
template <QVariantList MX3DTeeth::*Member>
RecordField<MX3DTeeth> gumList(const char* key) {
    return field<Member>(key).checkedBy([](MX3DTeeth& t, const RecordField<MX3DTeeth>& row, QStringList& notes) {
        QVariantList& list = t.*Member;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::optional<double> value = planvalues::number(list.at(i));
            if (value && planvalues::inRange(*value, kLevel.low, kLevel.high)) continue;
            list[i] = 0.0;
            notes << planvalues::replaced(QStringLiteral("entry %1 of the %2").arg(i + 1).arg(nameOf(row.key)), 0.0);
        }
    });
}

}  // namespace

// The rows in the order the record writes its keys, then what is copied and never stored. The
// checks run in the row order after every value is read.
const RecordFields<MX3DTeeth>& MX3DTeeth::fields() {
    using T = MX3DTeeth;
    using Unarchiver = platform::KeyedUnarchiver;
    static const RecordField<T> rows[] = {
        field<&T::numberOfTeeth, double>("_numberOfTeeth").readBy([](T& t, const Unarchiver& u, const QString& key) {
            const double storedCount = u.decodeDoubleForKey(key);
            t.numberOfTeeth = toothCount(storedCount);
            if (std::trunc(storedCount) != t.numberOfTeeth)
                t.repairedValues_ << planvalues::replaced(QStringLiteral("the number of teeth"), t.numberOfTeeth);
        }),
        field<&T::isMaxillary>("_isMaxillary"),
        field<&T::isScaleAuto>("_isScaleAuto"),
        number<&T::xOffset>("_xOffset", kOffset),
        number<&T::yOffset>("_yOffset", kOffset),
        number<&T::zOffset>("_zOffset", kOffset),
        number<&T::midOffset>("_midOffset", kLevel),
        number<&T::xTilt>("_xTilt", kTilt),
        number<&T::yTilt>("_yTilt", kTilt),
        number<&T::size>("_size", kOffset),
        number<&T::smoothZCoefficient>("_smoothZCoefficient", kCoefficient),
        scaleNumber<&T::autoScale>("_autoScale2"),
        scaleNumber<&T::scale>("_scale"),
        number<&T::interProximalOffset>("_interProximalOffset", kFactor),
        number<&T::speeOffset>("_speeOffset", kLevel),
        number<&T::interIncisalZLevel>("_interIncisalZLevel", kLevel),
        number<&T::incisorsZLevel>("_incisorsZLevel", kLevel),
        number<&T::incisorsVersionAngleLevel>("_incisorsVersionAngleLevel", kFactor),
        number<&T::postTeethVersionAngleLevel>("_postTeethVersionAngleLevel", kFactor),
        field<&T::xOffsetsDictionary>("_xOffsetsDictionary").checkedBy([](T& t, const RecordField<T>&, QStringList& notes) {
            for (auto it = t.xOffsetsDictionary.begin(); it != t.xOffsetsDictionary.end(); ++it) {
                const std::optional<double> offset = planvalues::number(it.value());
                if (offset && planvalues::inRange(*offset, kOffset.low, kOffset.high)) continue;
                it.value() = 0;
                notes << planvalues::replaced(QStringLiteral("the x offset of tooth %1").arg(it.key()), 0.0);
            }
        }),
        field<&T::toothShapeNumber>("_toothShapeNumber")
            .readBy([](T& t, const Unarchiver& u, const QString& key) {
                t.toothShapeNumber = u.decodeStringForKey(key);
                if (t.toothShapeNumber.isNull()) t.toothShapeNumber = QLatin1String("");
            })
            .checkedBy([](T& t, const RecordField<T>&, QStringList& notes) {
                // A shape suffix is one character: a longer one names no tooth shape at all.
                if (t.toothShapeNumber.size() <= 1) return;
                notes << QStringLiteral("the tooth shape (now 1)");
                t.toothShapeNumber = QStringLiteral("1");
            }),
        field<&T::toothExtraPropsDictionary>("_toothExtraPropsDictionary").checkedBy([](T& t, const RecordField<T>&, QStringList& notes) {
            for (auto it = t.toothExtraPropsDictionary.begin(); it != t.toothExtraPropsDictionary.end();) {
                if (isCustomPose(it.value())) {
                    ++it;
                } else {
                    notes << QStringLiteral("the custom position of tooth %1 (left out)").arg(it.key());
                    it = t.toothExtraPropsDictionary.erase(it);
                }
            }
        }),
        // Plans written before the switch was stored show the gum bar.
        field<&T::showGum>("_showGum").readBy([](T& t, const Unarchiver& u, const QString& key) {
            t.showGum = u.containsValueForKey(key) ? u.decodeBoolForKey(key) : true;
        }),
        // A copy keeps a new record's distal offset.
        number<&T::gumDistalOffset>("_gumDistalOffset", kOffset, 2.0).notCopied(),
        field<&T::hasAnchorPinConnectors>("_hasAnchorPinConnectors"),
        field<&T::anchorPinConnectorsAttached>("_anchorPinConnectorsAttached"),
        gumList<&T::gumToothLWidths>("_gumToothLWidths"),
        gumList<&T::gumToothVWidths>("_gumToothVWidths"),
        gumList<&T::gumToothDepths>("_gumToothDepths"),
        gumList<&T::gumToothHeights>("gumToothHeights"),
        gumList<&T::gumInterdentalVWidths>("_gumInterdentalVWidths"),
        gumList<&T::gumInterdentalLWidths>("_gumInterdentalLWidths"),
        gumList<&T::gumInterdentalDepths>("_gumInterdentalDepths"),
        gumList<&T::gumInterdentalHeights>("_gumInterdentalHeights"),
        number<&T::gumVWidth>("_gumVWidth", kLevel),
        number<&T::gumLWidth>("_gumLWidth", kLevel),
        number<&T::gumHeight>("_gumHeight", kLevel),
        number<&T::gumDepth>("_gumDepth", kLevel),
        // Not stored (rebuilt by the next layout), copied. The user curve and the gum curves are
        // neither: rebuilt from the teeth path and at the next gum rendering.
        field<&T::curvedPath>("curvedPath").notArchived(),
        field<&T::toothPropsDictionary>("toothPropsDictionary").notArchived(),
        field<&T::actorForToothNumber>("actorForToothNumber").notArchived(),
        field<&T::widths>("widths").notArchived(),
        field<&T::widthSum>("widthSum").notArchived(),
    };
    static const RecordFields<T> table(rows);
    return table;
}

std::shared_ptr<MX3DTeeth> MX3DTeeth::copy() const {
    auto teeth = std::make_shared<MX3DTeeth>();
    fields().copy(*this, *teeth);
    return teeth;
}

void MX3DTeeth::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void MX3DTeeth::decode(const platform::KeyedUnarchiver& unarchiver) {
    repairedValues_.clear();
    fields().decode(*this, unarchiver);
    // A value outside what the tooth window and the layout write takes its value of a new record.
    fields().check(*this, repairedValues_);
    // Not stored: rebuilt by the next layout of the arch.
    curvedPath.reset();
    userCurvedPath.reset();
    for (auto* gum : {&gumCurvedPath, &gumCurvedPath2, &gumCurvedPath3, &gumCurvedPath4, &gumCurvedPath5}) gum->reset();
    toothPropsDictionary.clear();
    actorForToothNumber.clear();
    widths.clear();
    widthSum = 0.0;
}

namespace {
const platform::RecordClassRegistration<MX3DTeeth> registration(MX3DTeeth::className());
}  // namespace

}  // namespace mx
