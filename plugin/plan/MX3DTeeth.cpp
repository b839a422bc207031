#include "plugin/plan/MX3DTeeth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/records/CPRCurvedPath.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

const QString kNumberOfTeeth = QStringLiteral("_numberOfTeeth");

// The doubles of the record, in the order they are written, with their keys.
struct DoubleField {
    const char* key;
    double MX3DTeeth::*field;
};
const DoubleField kLayoutDoubles[] = {
    {"_xOffset", &MX3DTeeth::xOffset},
    {"_yOffset", &MX3DTeeth::yOffset},
    {"_zOffset", &MX3DTeeth::zOffset},
    {"_midOffset", &MX3DTeeth::midOffset},
    {"_xTilt", &MX3DTeeth::xTilt},
    {"_yTilt", &MX3DTeeth::yTilt},
    {"_size", &MX3DTeeth::size},
    {"_smoothZCoefficient", &MX3DTeeth::smoothZCoefficient},
    {"_autoScale2", &MX3DTeeth::autoScale},
    {"_scale", &MX3DTeeth::scale},
    {"_interProximalOffset", &MX3DTeeth::interProximalOffset},
    {"_speeOffset", &MX3DTeeth::speeOffset},
    {"_interIncisalZLevel", &MX3DTeeth::interIncisalZLevel},
    {"_incisorsZLevel", &MX3DTeeth::incisorsZLevel},
    {"_incisorsVersionAngleLevel", &MX3DTeeth::incisorsVersionAngleLevel},
    {"_postTeethVersionAngleLevel", &MX3DTeeth::postTeethVersionAngleLevel},
};
const DoubleField kGumDoubles[] = {
    {"_gumVWidth", &MX3DTeeth::gumVWidth},
    {"_gumLWidth", &MX3DTeeth::gumLWidth},
    {"_gumHeight", &MX3DTeeth::gumHeight},
    {"_gumDepth", &MX3DTeeth::gumDepth},
};

struct ListField {
    const char* key;
    QVariantList MX3DTeeth::*field;
};
const ListField kGumLists[] = {
    {"_gumToothLWidths", &MX3DTeeth::gumToothLWidths},
    {"_gumToothVWidths", &MX3DTeeth::gumToothVWidths},
    {"_gumToothDepths", &MX3DTeeth::gumToothDepths},
    {"gumToothHeights", &MX3DTeeth::gumToothHeights},
    {"_gumInterdentalVWidths", &MX3DTeeth::gumInterdentalVWidths},
    {"_gumInterdentalLWidths", &MX3DTeeth::gumInterdentalLWidths},
    {"_gumInterdentalDepths", &MX3DTeeth::gumInterdentalDepths},
    {"_gumInterdentalHeights", &MX3DTeeth::gumInterdentalHeights},
};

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

Range rangeOf(double MX3DTeeth::*field) {
    if (field == &MX3DTeeth::midOffset || field == &MX3DTeeth::speeOffset || field == &MX3DTeeth::interIncisalZLevel ||
        field == &MX3DTeeth::incisorsZLevel || field == &MX3DTeeth::gumVWidth || field == &MX3DTeeth::gumLWidth ||
        field == &MX3DTeeth::gumHeight || field == &MX3DTeeth::gumDepth)
        return kLevel;
    if (field == &MX3DTeeth::xTilt || field == &MX3DTeeth::yTilt) return kTilt;
    if (field == &MX3DTeeth::interProximalOffset || field == &MX3DTeeth::incisorsVersionAngleLevel ||
        field == &MX3DTeeth::postTeethVersionAngleLevel)
        return kFactor;
    if (field == &MX3DTeeth::smoothZCoefficient) return kCoefficient;
    if (field == &MX3DTeeth::scale || field == &MX3DTeeth::autoScale) return kScale;
    return kOffset;
}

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
    for (const DoubleField& f : kLayoutDoubles) this->*(f.field) = 0.0;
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
    for (const DoubleField& f : kGumDoubles) this->*(f.field) = 0.0;
    for (const ListField& f : kGumLists) (this->*(f.field)).clear();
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

std::shared_ptr<MX3DTeeth> MX3DTeeth::copy() const {
    auto teeth = std::make_shared<MX3DTeeth>();
    teeth->isMaxillary = isMaxillary;
    teeth->numberOfTeeth = numberOfTeeth;
    teeth->toothShapeNumber = toothShapeNumber;
    teeth->isScaleAuto = isScaleAuto;
    for (const DoubleField& f : kLayoutDoubles) (*teeth).*(f.field) = this->*(f.field);
    if (curvedPath) teeth->curvedPath = curvedPath->copy();
    teeth->xOffsetsDictionary = xOffsetsDictionary;
    teeth->toothPropsDictionary = toothPropsDictionary;
    teeth->toothExtraPropsDictionary = toothExtraPropsDictionary;
    teeth->actorForToothNumber = actorForToothNumber;
    teeth->widths = widths;
    teeth->widthSum = widthSum;
    teeth->showGum = showGum;
    // Not taken over: the user curve and the gum curves (rebuilt from the teeth path and at the next
    // gum rendering) and gumDistalOffset (the new record's 2).
    for (const DoubleField& f : kGumDoubles) (*teeth).*(f.field) = this->*(f.field);
    for (const ListField& f : kGumLists) (*teeth).*(f.field) = this->*(f.field);
    teeth->hasAnchorPinConnectors = hasAnchorPinConnectors;
    teeth->anchorPinConnectorsAttached = anchorPinConnectorsAttached;
    return teeth;
}

void MX3DTeeth::encode(platform::KeyedArchiver& archiver) const {
    archiver.encodeDouble(double(numberOfTeeth), kNumberOfTeeth);
    archiver.encodeBool(isMaxillary, QStringLiteral("_isMaxillary"));
    archiver.encodeBool(isScaleAuto, QStringLiteral("_isScaleAuto"));
    for (const DoubleField& f : kLayoutDoubles) archiver.encodeDouble(this->*(f.field), QLatin1String(f.key));
    archiver.encodeObject(xOffsetsDictionary, QStringLiteral("_xOffsetsDictionary"));
    archiver.encodeString(toothShapeNumber, QStringLiteral("_toothShapeNumber"));
    archiver.encodeObject(toothExtraPropsDictionary, QStringLiteral("_toothExtraPropsDictionary"));
    archiver.encodeBool(showGum, QStringLiteral("_showGum"));
    archiver.encodeDouble(gumDistalOffset, QStringLiteral("_gumDistalOffset"));
    archiver.encodeBool(hasAnchorPinConnectors, QStringLiteral("_hasAnchorPinConnectors"));
    archiver.encodeBool(anchorPinConnectorsAttached, QStringLiteral("_anchorPinConnectorsAttached"));
    for (const ListField& f : kGumLists) archiver.encodeObject(this->*(f.field), QLatin1String(f.key));
    for (const DoubleField& f : kGumDoubles) archiver.encodeDouble(this->*(f.field), QLatin1String(f.key));
}

void MX3DTeeth::decode(const platform::KeyedUnarchiver& unarchiver) {
    repairedValues_.clear();
    const double storedCount = unarchiver.decodeDoubleForKey(kNumberOfTeeth);
    numberOfTeeth = toothCount(storedCount);
    if (std::trunc(storedCount) != numberOfTeeth)
        repairedValues_ << planvalues::replaced(QStringLiteral("the number of teeth"), numberOfTeeth);
    isMaxillary = unarchiver.decodeBoolForKey(QStringLiteral("_isMaxillary"));
    isScaleAuto = unarchiver.decodeBoolForKey(QStringLiteral("_isScaleAuto"));
    // A double outside its range takes its value of a new record.
    auto readDouble = [&](const DoubleField& f, double fallback) {
        double value = unarchiver.decodeDoubleForKey(QLatin1String(f.key));
        if (f.field == &MX3DTeeth::scale || f.field == &MX3DTeeth::autoScale) value = storedScale(value);
        const Range range = rangeOf(f.field);
        if (!planvalues::inRange(value, range.low, range.high)) {
            value = fallback;
            repairedValues_ << planvalues::replaced(QStringLiteral("the %1").arg(nameOf(f.key)), value);
        }
        this->*(f.field) = value;
    };
    for (const DoubleField& f : kLayoutDoubles)
        readDouble(f, (f.field == &MX3DTeeth::scale || f.field == &MX3DTeeth::autoScale) ? 1.0 : 0.0);
    xOffsetsDictionary = unarchiver.decodeDictionaryForKey(QStringLiteral("_xOffsetsDictionary"));
    for (auto it = xOffsetsDictionary.begin(); it != xOffsetsDictionary.end(); ++it) {
        const std::optional<double> offset = planvalues::number(it.value());
        if (offset && planvalues::inRange(*offset, kOffset.low, kOffset.high)) continue;
        it.value() = 0;
        repairedValues_ << planvalues::replaced(QStringLiteral("the x offset of tooth %1").arg(it.key()), 0.0);
    }
    toothShapeNumber = unarchiver.decodeStringForKey(QStringLiteral("_toothShapeNumber"));
    if (toothShapeNumber.isNull()) toothShapeNumber = QLatin1String("");
    if (toothShapeNumber.size() > 1) {
        // A shape suffix is one character: a longer one names no tooth shape at all.
        repairedValues_ << QStringLiteral("the tooth shape (now 1)");
        toothShapeNumber = QStringLiteral("1");
    }
    toothExtraPropsDictionary = unarchiver.decodeDictionaryForKey(QStringLiteral("_toothExtraPropsDictionary"));
    for (auto it = toothExtraPropsDictionary.begin(); it != toothExtraPropsDictionary.end();) {
        if (isCustomPose(it.value())) {
            ++it;
        } else {
            repairedValues_ << QStringLiteral("the custom position of tooth %1 (left out)").arg(it.key());
            it = toothExtraPropsDictionary.erase(it);
        }
    }
    // Plans written before the switch was stored show the gum bar.
    const QString showGumKey = QStringLiteral("_showGum");
    showGum = unarchiver.containsValueForKey(showGumKey) ? unarchiver.decodeBoolForKey(showGumKey) : true;
    readDouble({"_gumDistalOffset", &MX3DTeeth::gumDistalOffset}, 2.0);
    hasAnchorPinConnectors = unarchiver.decodeBoolForKey(QStringLiteral("_hasAnchorPinConnectors"));
    anchorPinConnectorsAttached = unarchiver.decodeBoolForKey(QStringLiteral("_anchorPinConnectorsAttached"));
    for (const ListField& f : kGumLists) {
        QVariantList& list = this->*(f.field);
        list = unarchiver.decodeArrayForKey(QLatin1String(f.key));
        for (qsizetype i = 0; i < list.size(); ++i) {
            const std::optional<double> value = planvalues::number(list.at(i));
            if (value && planvalues::inRange(*value, kLevel.low, kLevel.high)) continue;
            list[i] = 0.0;
            repairedValues_ << planvalues::replaced(QStringLiteral("entry %1 of the %2").arg(i + 1).arg(nameOf(f.key)), 0.0);
        }
    }
    for (const DoubleField& f : kGumDoubles) readDouble(f, 0.0);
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
