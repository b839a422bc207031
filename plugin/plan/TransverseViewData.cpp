#include "plugin/plan/TransverseViewData.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/QtLog.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

namespace {

// The preferred implant diameter (mm) that new implants take is a width a record holds (cm).
static_assert(MXUserDefaultsLimits::favoriteImplantDiameter.minimum > 0.0 &&
              MXUserDefaultsLimits::favoriteImplantDiameter.maximum <= 10.0 * double(TransverseViewDataRanges::kMaxImplantWidth));

const platform::RecordClassRegistration<TransverseViewData> registration(TransverseViewData::archiveName());

namespace keys {
const QString roiList = QStringLiteral("roiList");
const QString transverseSectionPosition = QStringLiteral("transverseSectionPosition");
const QString parentROI = QStringLiteral("parentROI");
const QString textROI = QStringLiteral("textROI");
const QString implantName = QStringLiteral("implantName");
const QString implantId = QStringLiteral("implantId");
const QString implantWidth = QStringLiteral("implantWidth");
const QString implantLength = QStringLiteral("implantLength");
const QString implantMDAngle = QStringLiteral("implantMDAngle");
const QString implantBLAngle = QStringLiteral("implantBLAngle");
const QString implantNumber = QStringLiteral("implantNumber");
const QString ROIVolume = QStringLiteral("ROIVolume");
const QString autoWidth = QStringLiteral("autoWidth");
const QString implantROIThickness = QStringLiteral("implantROIThickness");
const QString implantROIOpacity = QStringLiteral("implantROIOpacity");
const QString implantROIColorRed = QStringLiteral("implantROIColorRed");
const QString implantROIColorGreen = QStringLiteral("implantROIColorGreen");
const QString implantROIColorBlue = QStringLiteral("implantROIColorBlue");
const QString implantROIName = QStringLiteral("implantROIName");
const QString drillSleeve = QStringLiteral("drillSleeve");
const QString parentROIRelativePoints = QStringLiteral("parentROIRelativePoints");
const QString hasMultiunit = QStringLiteral("hasMultiunit");
const QString muAngle = QStringLiteral("muAngle");
const QString muRotation = QStringLiteral("muRotation");
const QString muHeight = QStringLiteral("_muHeight");
const QString muDiameter = QStringLiteral("_muDiameter");
const QString tcmuHeight = QStringLiteral("_tcmuHeight");
const QString tcmuDiameter = QStringLiteral("_tcmuDiameter");
const QString apcDiscard = QStringLiteral("_apcDiscard");
const QString apcAnchorVestibularOffset = QStringLiteral("_apcAnchorVestibularOffset");
const QString apcGumVerticalOffset = QStringLiteral("_apcGumVerticalOffset");
const QString apcGumMDOffset = QStringLiteral("_apcGumMDOffset");
const QString apcGumVestibularOffset = QStringLiteral("_apcGumVestibularOffset");
const QString discardFromDrillguide = QStringLiteral("discardFromDrillguide");
}  // namespace keys

// Colour of the implant's regions in a new record.
constexpr float kNewColorRed = 0.0f;
constexpr float kNewColorGreen = 65535.0f;
constexpr float kNewColorBlue = 0.0f;
// Colour given to records read from archives that stored black (archives older than the colour).
constexpr float kRepairedColorRed = 32112.0f;
constexpr float kRepairedColorGreen = 64224.0f;
constexpr float kRepairedColorBlue = 32112.0f;

// Below this length an axis direction cannot be used.
constexpr double kMinTangentLength = 1e-9;

// A colour component as a 16-bit integer: truncated toward zero, the low 16 bits kept.
uint16_t colorComponent(float value) {
    const double t = std::trunc(static_cast<double>(value));
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(t >= -kLimit && t < kLimit)) return 0;
    return static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(t)) & 0xFFFFu);
}

ROIPtr copyOf(const ROIPtr& roi) { return roi ? roi->copy() : nullptr; }

}  // namespace

TransverseViewData::TransverseViewData() : roiList_(std::make_shared<ROIList>()) {}

TransverseViewData::TransverseViewData(std::shared_ptr<ROIList> roiList, float transverseSectionPosition)
    : roiList_(roiList ? std::move(roiList) : std::make_shared<ROIList>()),
      transverseSectionPosition_(transverseSectionPosition) {
    resetImplantFields();
    drillSleeve_ = std::make_shared<MXDrillSleeve>(implantLength_ * 10.0f);
}

TransverseViewData::~TransverseViewData() = default;

void TransverseViewData::resetImplantFields() {
    parentROI_ = nullptr;
    textROI_ = nullptr;
    implantName_ = QString();
    implantId_ = 0;
    implantWidth_ = 0.0f;
    implantLength_ = 0.0f;
    implantMDAngle_ = 0.0f;
    implantBLAngle_ = 0.0f;
    implantNumber_ = QString();
    ROIVolume_ = nullptr;
    autoWidth_ = true;
    implantROIThickness_ = MXImplantROIDefaultThickness;
    implantROIOpacity_ = MXImplantROIDefaultOpacity;
    implantROIColorRed_ = kNewColorRed;
    implantROIColorGreen_ = kNewColorGreen;
    implantROIColorBlue_ = kNewColorBlue;
    implantROIName_ = QString();
    hasMultiunit_ = false;
    muAngle_ = 0.0;
    muRotation_ = 0.0;
    discardFromDrillguide_ = false;
    apcDiscard_ = false;
    parentROIRelativePoints_.clear();
    muHeight_ = MXMultiUnitDefaultHeight;
    muDiameter_ = MXMultiUnitDefaultDiameter;
    tcmuDiameter_ = muDiameter_;
    tcmuHeight_ = MXTCMUDefaultHeight;
    apcAnchorVestibularOffset_ = 0.0;
    apcGumVerticalOffset_ = 0.0;
    apcGumMDOffset_ = 0.0;
    apcGumVestibularOffset_ = 0.0;
}

void TransverseViewData::removeImplantData() { resetImplantFields(); }

bool TransverseViewData::containsImplant() const { return parentROIRelativePoints_.size() == 2; }

bool TransverseViewData::drillSleeveIsValid() const {
    bool valid = false;
    if (drillSleeve_) {
        double collarPoint[3];
        double tangent[3];
        drillSleeve_->getCollarPoint(collarPoint);
        drillSleeve_->getTangent(tangent);
        valid = true;
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(collarPoint[i]) || !std::isfinite(tangent[i])) valid = false;
        }
        // A zero coordinate is an ordinary value (a vertical axis, a collar on a coordinate
        // plane); only an axis without direction shows that the 3D view has not placed the sleeve.
        if (valid && std::hypot(tangent[0], tangent[1], tangent[2]) < kMinTangentLength) valid = false;
    }
    if (!valid) platform::logError("Invalid drillSleeve: collarPoint and tangent == 0");
    return valid;
}

void TransverseViewData::setRoiList(std::shared_ptr<ROIList> roiList) {
    roiList_ = roiList ? std::move(roiList) : std::make_shared<ROIList>();
}

RGBColor TransverseViewData::implantROIColor() const {
    return RGBColor{colorComponent(implantROIColorRed_), colorComponent(implantROIColorGreen_),
                    colorComponent(implantROIColorBlue_)};
}

void TransverseViewData::setImplantROIColor(const RGBColor& color) {
    implantROIColorRed_ = static_cast<float>(color.red);
    implantROIColorGreen_ = static_cast<float>(color.green);
    implantROIColorBlue_ = static_cast<float>(color.blue);
}

void TransverseViewData::setMuDiameter(double diameter) {
    muDiameter_ = diameter;
    tcmuDiameter_ = diameter;
}

TransverseViewDataPtr TransverseViewData::copy() const {
    auto copy = std::make_shared<TransverseViewData>();

    for (const ROIPtr& roi : *roiList_) copy->roiList_->push_back(copyOf(roi));

    copy->transverseSectionPosition_ = transverseSectionPosition_;
    copy->implantId_ = implantId_;
    copy->implantWidth_ = implantWidth_;
    copy->implantLength_ = implantLength_;
    copy->implantMDAngle_ = implantMDAngle_;
    copy->implantBLAngle_ = implantBLAngle_;
    copy->autoWidth_ = autoWidth_;
    copy->implantROIThickness_ = implantROIThickness_;
    copy->implantROIOpacity_ = implantROIOpacity_;
    copy->implantROIColorRed_ = implantROIColorRed_;
    copy->implantROIColorGreen_ = implantROIColorGreen_;
    copy->implantROIColorBlue_ = implantROIColorBlue_;

    copy->parentROI_ = copyOf(parentROI_);
    copy->textROI_ = copyOf(textROI_);
    copy->implantName_ = implantName_;
    copy->implantNumber_ = implantNumber_;
    copy->ROIVolume_ = copyOf(ROIVolume_);
    copy->implantROIName_ = implantROIName_;

    copy->drillSleeve_ = drillSleeve_ ? drillSleeve_->copy() : nullptr;

    copy->parentROIRelativePoints_ = parentROIRelativePoints_;

    copy->hasMultiunit_ = hasMultiunit_;
    copy->muAngle_ = muAngle_;
    copy->muRotation_ = muRotation_;
    copy->muHeight_ = muHeight_;
    copy->muDiameter_ = muDiameter_;
    copy->tcmuHeight_ = tcmuHeight_;
    copy->tcmuDiameter_ = tcmuDiameter_;
    copy->apcDiscard_ = apcDiscard_;
    copy->apcAnchorVestibularOffset_ = apcAnchorVestibularOffset_;
    copy->apcGumVerticalOffset_ = apcGumVerticalOffset_;
    copy->apcGumMDOffset_ = apcGumMDOffset_;
    copy->apcGumVestibularOffset_ = apcGumVestibularOffset_;
    copy->discardFromDrillguide_ = discardFromDrillguide_;
    return copy;
}

// ---- keyed archiving ----

void TransverseViewData::encode(platform::KeyedArchiver& archiver) const {
    QVariantList regions;
    for (const ROIPtr& roi : *roiList_) {
        if (roi) regions.append(platform::recordVariant(roi));
    }
    archiver.encodeObject(regions, keys::roiList);
    archiver.encodeFloat(transverseSectionPosition_, keys::transverseSectionPosition);
    archiver.encodeRecord(parentROI_.get(), keys::parentROI);
    archiver.encodeRecord(textROI_.get(), keys::textROI);
    archiver.encodeString(implantName_, keys::implantName);
    archiver.encodeInt64(implantId_, keys::implantId);
    archiver.encodeFloat(implantWidth_, keys::implantWidth);
    archiver.encodeFloat(implantLength_, keys::implantLength);
    archiver.encodeFloat(implantMDAngle_, keys::implantMDAngle);
    archiver.encodeFloat(implantBLAngle_, keys::implantBLAngle);
    archiver.encodeString(implantNumber_, keys::implantNumber);
    archiver.encodeRecord(ROIVolume_.get(), keys::ROIVolume);
    archiver.encodeBool(autoWidth_, keys::autoWidth);
    archiver.encodeFloat(implantROIThickness_, keys::implantROIThickness);
    archiver.encodeFloat(implantROIOpacity_, keys::implantROIOpacity);
    archiver.encodeFloat(implantROIColorRed_, keys::implantROIColorRed);
    archiver.encodeFloat(implantROIColorGreen_, keys::implantROIColorGreen);
    archiver.encodeFloat(implantROIColorBlue_, keys::implantROIColorBlue);
    archiver.encodeString(implantROIName_, keys::implantROIName);
    archiver.encodeRecord(drillSleeve_.get(), keys::drillSleeve);
    QVariantList points;
    for (const platform::Point2D& point : parentROIRelativePoints_) points.append(platform::boxed(point));
    archiver.encodeObject(points, keys::parentROIRelativePoints);
    archiver.encodeBool(hasMultiunit_, keys::hasMultiunit);
    archiver.encodeDouble(muAngle_, keys::muAngle);
    archiver.encodeDouble(muRotation_, keys::muRotation);
    archiver.encodeDouble(muHeight_, keys::muHeight);
    archiver.encodeDouble(muDiameter_, keys::muDiameter);
    archiver.encodeDouble(tcmuHeight_, keys::tcmuHeight);
    archiver.encodeDouble(tcmuDiameter_, keys::tcmuDiameter);
    archiver.encodeBool(apcDiscard_, keys::apcDiscard);
    archiver.encodeDouble(apcAnchorVestibularOffset_, keys::apcAnchorVestibularOffset);
    archiver.encodeDouble(apcGumVerticalOffset_, keys::apcGumVerticalOffset);
    archiver.encodeDouble(apcGumMDOffset_, keys::apcGumMDOffset);
    archiver.encodeDouble(apcGumVestibularOffset_, keys::apcGumVestibularOffset);
    archiver.encodeBool(discardFromDrillguide_, keys::discardFromDrillguide);
}

void TransverseViewData::decode(const platform::KeyedUnarchiver& unarchiver) {
    repairedValues_.clear();
    // Regions of the section; an entry that is not a region (a region that could not be read among
    // them) is left out and noted with its reason.
    roiList_ = std::make_shared<ROIList>();
    const QVariantList regions = unarchiver.decodeArrayForKey(keys::roiList);
    QStringList reasons = unarchiver.failures(keys::roiList);
    for (qsizetype i = 0; i < regions.size(); ++i) {
        if (ROIPtr roi = platform::recordCast<ROI>(regions.at(i))) {
            roiList_->push_back(std::move(roi));
            continue;
        }
        const QString why = !regions.at(i).isValid() && !reasons.isEmpty() ? reasons.takeFirst() : QStringLiteral("not a region");
        platform::logError(QStringLiteral("section record: entry %1 of \"roiList\" left out: %2").arg(i + 1).arg(why));
        repairedValues_ << QStringLiteral("region %1 (left out: %2)").arg(i + 1).arg(why);
    }
    if (regions.isEmpty() && !reasons.isEmpty()) repairedValues_ << QStringLiteral("the regions (left out: not a list)");
    transverseSectionPosition_ = unarchiver.decodeFloatForKey(keys::transverseSectionPosition);
    // The implant's axis line and label: drawn again from the axis points when the implant is shown,
    // so one that could not be read is left out.
    auto region = [&](const QString& key, const char* what) -> ROIPtr {
        const QVariant value = unarchiver.decodeObjectForKey(key);
        if (ROIPtr roi = platform::recordCast<ROI>(value)) return roi;
        const QStringList failures = unarchiver.failures(key);
        if (!value.isValid() && failures.isEmpty()) return nullptr;  // none stored
        const QString why = value.isValid() ? QStringLiteral("not a region") : failures.join(QStringLiteral(", "));
        platform::logError(QStringLiteral("section record: \"%1\" left out: %2").arg(key, why));
        repairedValues_ << QStringLiteral("%1 (left out: %2)").arg(QLatin1String(what), why);
        return nullptr;
    };
    parentROI_ = region(keys::parentROI, "the implant's axis line");
    textROI_ = region(keys::textROI, "the implant's label");
    implantName_ = unarchiver.decodeStringForKey(keys::implantName);
    implantId_ = unarchiver.decodeInt64ForKey(keys::implantId);
    implantWidth_ = unarchiver.decodeFloatForKey(keys::implantWidth);
    implantLength_ = unarchiver.decodeFloatForKey(keys::implantLength);
    implantMDAngle_ = unarchiver.decodeFloatForKey(keys::implantMDAngle);
    implantBLAngle_ = unarchiver.decodeFloatForKey(keys::implantBLAngle);
    implantNumber_ = unarchiver.decodeStringForKey(keys::implantNumber);
    // The volume region belongs to CT voxels that were restored when the plan was closed.
    ROIVolume_ = nullptr;
    autoWidth_ = unarchiver.decodeBoolForKey(keys::autoWidth);
    implantROIThickness_ = unarchiver.decodeFloatForKey(keys::implantROIThickness);
    implantROIOpacity_ = unarchiver.decodeFloatForKey(keys::implantROIOpacity);
    implantROIColorRed_ = unarchiver.decodeFloatForKey(keys::implantROIColorRed);
    implantROIColorGreen_ = unarchiver.decodeFloatForKey(keys::implantROIColorGreen);
    implantROIColorBlue_ = unarchiver.decodeFloatForKey(keys::implantROIColorBlue);
    // Archives older than the drawing attributes hold 0 for them.
    if (implantROIThickness_ == 0.0f) implantROIThickness_ = MXImplantROIDefaultThickness;
    if (implantROIOpacity_ == 0.0f) implantROIOpacity_ = MXImplantROIDefaultOpacity;
    if (implantROIColorRed_ == 0.0f && implantROIColorGreen_ == 0.0f && implantROIColorBlue_ == 0.0f) {
        implantROIColorRed_ = kRepairedColorRed;
        implantROIColorGreen_ = kRepairedColorGreen;
        implantROIColorBlue_ = kRepairedColorBlue;
    }
    implantROIName_ = unarchiver.decodeStringForKey(keys::implantROIName);

    drillSleeve_ = unarchiver.decodeRecordForKey<MXDrillSleeve>(keys::drillSleeve);

    parentROIRelativePoints_.clear();
    const QVariant points = unarchiver.decodeObjectForKey(keys::parentROIRelativePoints);
    if (points.userType() != QMetaType::QVariantList) {
        if (points.isValid()) platform::logError(QStringLiteral("section record: \"parentROIRelativePoints\" is not a list"));
        platform::logError(QStringLiteral("_parentROIRelativePoints in nil!!"));
    } else {
        for (const QVariant& entry : points.toList()) {
            if (entry.userType() == qMetaTypeId<platform::Point2D>()) {
                parentROIRelativePoints_.push_back(entry.value<platform::Point2D>());
            } else {
                platform::logError(
                    QStringLiteral("section record: an entry of \"parentROIRelativePoints\" is not a point; left out"));
            }
        }
    }

    hasMultiunit_ = unarchiver.decodeBoolForKey(keys::hasMultiunit);
    muAngle_ = unarchiver.decodeDoubleForKey(keys::muAngle);
    muRotation_ = unarchiver.decodeDoubleForKey(keys::muRotation);
    // Archives older than the abutment sizes hold 0 for them.
    muHeight_ = unarchiver.decodeDoubleForKey(keys::muHeight);
    if (muHeight_ == 0.0) muHeight_ = MXMultiUnitDefaultHeight;
    muDiameter_ = unarchiver.decodeDoubleForKey(keys::muDiameter);
    if (muDiameter_ == 0.0) muDiameter_ = MXMultiUnitDefaultDiameter;
    tcmuHeight_ = unarchiver.decodeDoubleForKey(keys::tcmuHeight);
    if (tcmuHeight_ == 0.0) tcmuHeight_ = MXTCMUDefaultHeight;
    tcmuDiameter_ = unarchiver.decodeDoubleForKey(keys::tcmuDiameter);
    if (tcmuDiameter_ == 0.0) tcmuDiameter_ = muDiameter_;
    apcDiscard_ = unarchiver.decodeBoolForKey(keys::apcDiscard);
    apcAnchorVestibularOffset_ = unarchiver.decodeDoubleForKey(keys::apcAnchorVestibularOffset);
    apcGumVerticalOffset_ = unarchiver.decodeDoubleForKey(keys::apcGumVerticalOffset);
    apcGumMDOffset_ = unarchiver.decodeDoubleForKey(keys::apcGumMDOffset);
    apcGumVestibularOffset_ = unarchiver.decodeDoubleForKey(keys::apcGumVestibularOffset);
    discardFromDrillguide_ = unarchiver.decodeBoolForKey(keys::discardFromDrillguide);

    // A value no record can have never reaches the sleeve or the drawings.
    repairValuesOutsideTheirRanges();
    // The sleeve carries the implant length in millimetres, which it does not store itself.
    const float implantLengthInMm = implantLength_ * 10.0f;
    if (!drillSleeve_) {
        drillSleeve_ = std::make_shared<MXDrillSleeve>(implantLengthInMm);
    } else {
        drillSleeve_->setImplantLength(static_cast<double>(implantLengthInMm));
    }
}

void TransverseViewData::repairValuesOutsideTheirRanges() {
    using R = TransverseViewDataRanges;
    // An implant is written with the two end points of its axis; stored with fewer or more (its
    // sizes or name tell it was there), it cannot be drawn: its values go, as removeImplantData
    // leaves them.
    const qsizetype axisPoints = qsizetype(parentROIRelativePoints_.size());
    const bool implantStored = !implantName_.isEmpty() || implantLength_ != 0.0f;
    if (axisPoints != 2 && (axisPoints != 0 || implantStored)) {
        removeImplantData();
        repairedValues_ << (axisPoints == 1 ? QStringLiteral("the implant (removed: its axis holds 1 point, not 2)")
                                            : QStringLiteral("the implant (removed: its axis holds %1 points, not 2)").arg(axisPoints));
    }
    // An axis point far beyond any image (a number: one that is not is the plan archive's to
    // repair) leaves no implant to check.
    const bool axisBeyond = std::any_of(parentROIRelativePoints_.begin(), parentROIRelativePoints_.end(), [](const platform::Point2D& p) {
        return (std::isfinite(p.x) && !planvalues::inRange(p.x, -R::kMaxAxisCoordinate, R::kMaxAxisCoordinate)) ||
               (std::isfinite(p.y) && !planvalues::inRange(p.y, -R::kMaxAxisCoordinate, R::kMaxAxisCoordinate));
    });
    if (axisBeyond) {
        removeImplantData();
        repairedValues_ << QStringLiteral("the axis (the implant was removed)");
    }
    auto check = [this](auto& value, double low, double high, const char* what, double repaired) {
        if (planvalues::inRange(double(value), low, high)) return;
        value = static_cast<std::remove_reference_t<decltype(value)>>(repaired);
        repairedValues_ << planvalues::replaced(QLatin1String(what), repaired);
    };
    // Sizes not chosen yet are 0: the next drawing of the implant takes them from its axis.
    if (!planvalues::inRange(double(implantWidth_), 0.0, double(R::kMaxImplantWidth))) {
        implantWidth_ = 0.0f;
        autoWidth_ = true;
        repairedValues_ << QStringLiteral("the implant width (now chosen from the bone)");
    }
    check(implantLength_, 0.0, double(R::kMaxImplantLength), "the implant length", 0.0);
    // Angles that are not numbers are the plan archive's to repair.
    auto checkAngle = [&](float& angle, float limit, const char* what) {
        if (std::isfinite(angle)) check(angle, -double(limit), double(limit), what, 0.0);
    };
    checkAngle(implantMDAngle_, R::kMaxMDAngle, "the mesio-distal angle");
    checkAngle(implantBLAngle_, R::kMaxBLAngle, "the bucco-lingual angle");
    // The outline: a line thickness above 0, an opacity, 16-bit colour components.
    if (!(implantROIThickness_ > 0.0f && implantROIThickness_ <= R::kMaxOutlineThickness)) {
        implantROIThickness_ = MXImplantROIDefaultThickness;
        repairedValues_ << planvalues::replaced(QStringLiteral("the outline thickness"), double(MXImplantROIDefaultThickness));
    }
    check(implantROIOpacity_, 0.0, 1.0, "the outline opacity", double(MXImplantROIDefaultOpacity));
    const auto component = [](float c) { return planvalues::inRange(double(c), 0.0, double(R::kMaxColorComponent)); };
    if (!component(implantROIColorRed_) || !component(implantROIColorGreen_) || !component(implantROIColorBlue_)) {
        implantROIColorRed_ = kRepairedColorRed;
        implantROIColorGreen_ = kRepairedColorGreen;
        implantROIColorBlue_ = kRepairedColorBlue;
        repairedValues_ << QStringLiteral("the outline colour (now pale green)");
    }
    // Abutments.
    check(muAngle_, 0.0, R::kMaxMuAngle, "the multi-unit angle", 0.0);
    check(muRotation_, 0.0, R::kMaxMuRotation, "the multi-unit rotation", 0.0);
    check(muHeight_, R::kMinMuHeight, R::kMaxMuHeight, "the multi-unit height", MXMultiUnitDefaultHeight);
    check(muDiameter_, R::kMinMuDiameter, R::kMaxMuDiameter, "the multi-unit diameter", MXMultiUnitDefaultDiameter);
    check(tcmuHeight_, R::kMinTcmuHeight, R::kMaxTcmuHeight, "the TCMU height", MXTCMUDefaultHeight);
    check(tcmuDiameter_, R::kMinTcmuDiameter, R::kMaxTcmuDiameter, "the TCMU diameter", muDiameter_);
    // The anchor-pin connector.
    for (auto [offset, what] : {std::pair{&apcAnchorVestibularOffset_, "the connector's pin vestibular offset"},
                                std::pair{&apcGumVerticalOffset_, "the connector's gum vertical offset"},
                                std::pair{&apcGumMDOffset_, "the connector's gum mesio-distal offset"},
                                std::pair{&apcGumVestibularOffset_, "the connector's gum vestibular offset"}})
        check(*offset, -R::kMaxConnectorOffset, R::kMaxConnectorOffset, what, 0.0);
}

}  // namespace mx
