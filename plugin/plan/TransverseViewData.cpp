#include "plugin/plan/TransverseViewData.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/QtLog.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/RecordFields.h"

namespace mx {

namespace {

// The preferred implant diameter (mm) that new implants take is a width a record holds (cm).
static_assert(MXUserDefaultsLimits::favoriteImplantDiameter.minimum > 0.0 &&
              MXUserDefaultsLimits::favoriteImplantDiameter.maximum <= 10.0 * double(TransverseViewDataRanges::kMaxImplantWidth));

const platform::RecordClassRegistration<TransverseViewData> registration(TransverseViewData::archiveName());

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

// ---- the fields ----

namespace {

// An implant's region stored in the record (its axis line or label): drawn again from the axis
// points when the implant is shown, so one that could not be read is left out, and noted.
ROIPtr storedRegion(const platform::KeyedUnarchiver& unarchiver, const QString& key, const char* what, QStringList& notes) {
    const QVariant value = unarchiver.decodeObjectForKey(key);
    if (ROIPtr roi = platform::recordCast<ROI>(value)) return roi;
    const QStringList failures = unarchiver.failures(key);
    if (!value.isValid() && failures.isEmpty()) return nullptr;  // none stored
    const QString why = value.isValid() ? QStringLiteral("not a region") : failures.join(QStringLiteral(", "));
    platform::logError(QStringLiteral("section record: \"%1\" left out: %2").arg(key, why));
    notes << QStringLiteral("%1 (left out: %2)").arg(QLatin1String(what), why);
    return nullptr;
}

// A stored 0 is an archive older than the value: it reads as `older`.
template <class T>
T unlessZero(T stored, T older) {
    return stored == T(0) ? older : stored;
}

}  // namespace

const RecordFields<TransverseViewData>& TransverseViewData::fields() {
    using R = TransverseViewDataRanges;
    using T = TransverseViewData;
    using Unarchiver = platform::KeyedUnarchiver;
    static const RecordField<T> rows[] = {
        // Regions of the section; an entry that is not a region (a region that could not be read
        // among them) is left out and noted with its reason.
        RecordField<T>{
            .key = "roiList",
            .encode = [](const T& r, platform::KeyedArchiver& a, const QString& key) { a.encodeObject(recordfields::recordList(*r.roiList_), key); },
            .decode = [](T& r, const Unarchiver& u, const QString& key) {
                r.roiList_ = std::make_shared<ROIList>();
                const QVariantList regions = u.decodeArrayForKey(key);
                QStringList reasons = u.failures(key);
                for (qsizetype i = 0; i < regions.size(); ++i) {
                    if (ROIPtr roi = platform::recordCast<ROI>(regions.at(i))) {
                        r.roiList_->push_back(std::move(roi));
                        continue;
                    }
                    const QString why = !regions.at(i).isValid() && !reasons.isEmpty() ? reasons.takeFirst() : QStringLiteral("not a region");
                    platform::logError(QStringLiteral("section record: entry %1 of \"roiList\" left out: %2").arg(i + 1).arg(why));
                    r.repairedValues_ << QStringLiteral("region %1 (left out: %2)").arg(i + 1).arg(why);
                }
                if (regions.isEmpty() && !reasons.isEmpty()) r.repairedValues_ << QStringLiteral("the regions (left out: not a list)");
            },
            .copy = [](const T& from, T& to) {
                for (const ROIPtr& roi : *from.roiList_) to.roiList_->push_back(copyOf(roi));
            },
            .same = [](const T& a, const T& b) { return recordfields::sameRecords(*a.roiList_, *b.roiList_); },
        },
        field<&T::transverseSectionPosition_>("transverseSectionPosition"),
        field<&T::parentROI_>("parentROI").readBy([](T& r, const Unarchiver& u, const QString& key) {
            r.parentROI_ = storedRegion(u, key, "the implant's axis line", r.repairedValues_);
        }),
        field<&T::textROI_>("textROI").readBy([](T& r, const Unarchiver& u, const QString& key) {
            r.textROI_ = storedRegion(u, key, "the implant's label", r.repairedValues_);
        }),
        field<&T::implantName_>("implantName"),
        field<&T::implantId_>("implantId"),
        // Sizes not chosen yet are 0: the next drawing of the implant takes them from its axis.
        field<&T::implantWidth_>("implantWidth").checkedBy([](T& r, const RecordField<T>&, QStringList& notes) {
            if (planvalues::inRange(double(r.implantWidth_), 0.0, double(R::kMaxImplantWidth))) return;
            r.implantWidth_ = 0.0f;
            r.autoWidth_ = true;
            notes << QStringLiteral("the implant width (now chosen from the bone)");
        }),
        field<&T::implantLength_>("implantLength").within(0.0, double(R::kMaxImplantLength), 0.0, "the implant length"),
        // Angles that are not numbers are the plan archive's to repair.
        field<&T::implantMDAngle_>("implantMDAngle").withinIfNumber(-double(R::kMaxMDAngle), double(R::kMaxMDAngle), 0.0, "the mesio-distal angle"),
        field<&T::implantBLAngle_>("implantBLAngle").withinIfNumber(-double(R::kMaxBLAngle), double(R::kMaxBLAngle), 0.0, "the bucco-lingual angle"),
        field<&T::implantNumber_>("implantNumber"),
        // The volume region belongs to CT voxels that were restored when the plan was closed.
        field<&T::ROIVolume_>("ROIVolume").readBy([](T& r, const Unarchiver&, const QString&) { r.ROIVolume_ = nullptr; }),
        field<&T::autoWidth_>("autoWidth"),
        // Archives older than the drawing attributes hold 0 for them. The outline: a line thickness
        // above 0, an opacity, 16-bit colour components.
        field<&T::implantROIThickness_>("implantROIThickness")
            .readBy([](T& r, const Unarchiver& u, const QString& key) {
                r.implantROIThickness_ = unlessZero(u.decodeFloatForKey(key), MXImplantROIDefaultThickness);
            })
            .checkedBy([](T& r, const RecordField<T>&, QStringList& notes) {
                if (r.implantROIThickness_ > 0.0f && r.implantROIThickness_ <= R::kMaxOutlineThickness) return;
                r.implantROIThickness_ = MXImplantROIDefaultThickness;
                notes << planvalues::replaced(QStringLiteral("the outline thickness"), double(MXImplantROIDefaultThickness));
            }),
        field<&T::implantROIOpacity_>("implantROIOpacity")
            .readBy([](T& r, const Unarchiver& u, const QString& key) {
                r.implantROIOpacity_ = unlessZero(u.decodeFloatForKey(key), MXImplantROIDefaultOpacity);
            })
            .within(0.0, 1.0, double(MXImplantROIDefaultOpacity), "the outline opacity"),
        field<&T::implantROIColorRed_>("implantROIColorRed").checkedBy([](T& r, const RecordField<T>&, QStringList& notes) {
            const auto component = [](float c) { return planvalues::inRange(double(c), 0.0, double(R::kMaxColorComponent)); };
            if (component(r.implantROIColorRed_) && component(r.implantROIColorGreen_) && component(r.implantROIColorBlue_)) return;
            r.setRepairedColor();
            notes << QStringLiteral("the outline colour (now pale green)");
        }),
        field<&T::implantROIColorGreen_>("implantROIColorGreen"),
        // Read last of the three: a colour stored as black is an archive older than the colour.
        field<&T::implantROIColorBlue_>("implantROIColorBlue").readBy([](T& r, const Unarchiver& u, const QString& key) {
            r.implantROIColorBlue_ = u.decodeFloatForKey(key);
            if (r.implantROIColorRed_ == 0.0f && r.implantROIColorGreen_ == 0.0f && r.implantROIColorBlue_ == 0.0f) r.setRepairedColor();
        }),
        field<&T::implantROIName_>("implantROIName"),
        field<&T::drillSleeve_>("drillSleeve"),
        RecordField<T>{
            .key = "parentROIRelativePoints",
            .encode = [](const T& r, platform::KeyedArchiver& a, const QString& key) {
                QVariantList points;
                for (const platform::Point2D& point : r.parentROIRelativePoints_) points.append(platform::boxed(point));
                a.encodeObject(points, key);
            },
            .decode = [](T& r, const Unarchiver& u, const QString& key) {
                r.parentROIRelativePoints_.clear();
                const QVariant points = u.decodeObjectForKey(key);
                if (points.userType() != QMetaType::QVariantList) {
                    if (points.isValid()) platform::logError(QStringLiteral("section record: \"parentROIRelativePoints\" is not a list"));
                    platform::logError(QStringLiteral("_parentROIRelativePoints in nil!!"));
                    return;
                }
                for (const QVariant& entry : points.toList()) {
                    if (entry.userType() == qMetaTypeId<platform::Point2D>()) {
                        r.parentROIRelativePoints_.push_back(entry.value<platform::Point2D>());
                    } else {
                        platform::logError(
                            QStringLiteral("section record: an entry of \"parentROIRelativePoints\" is not a point; left out"));
                    }
                }
            },
            .copy = [](const T& from, T& to) { to.parentROIRelativePoints_ = from.parentROIRelativePoints_; },
            .same = [](const T& a, const T& b) { return a.parentROIRelativePoints_ == b.parentROIRelativePoints_; },
        },
        field<&T::hasMultiunit_>("hasMultiunit"),
        // Abutments; archives older than their sizes hold 0 for them.
        field<&T::muAngle_>("muAngle").within(0.0, R::kMaxMuAngle, 0.0, "the multi-unit angle"),
        field<&T::muRotation_>("muRotation").within(0.0, R::kMaxMuRotation, 0.0, "the multi-unit rotation"),
        field<&T::muHeight_>("_muHeight")
            .readBy([](T& r, const Unarchiver& u, const QString& key) { r.muHeight_ = unlessZero(u.decodeDoubleForKey(key), MXMultiUnitDefaultHeight); })
            .within(R::kMinMuHeight, R::kMaxMuHeight, MXMultiUnitDefaultHeight, "the multi-unit height"),
        field<&T::muDiameter_>("_muDiameter")
            .readBy([](T& r, const Unarchiver& u, const QString& key) { r.muDiameter_ = unlessZero(u.decodeDoubleForKey(key), MXMultiUnitDefaultDiameter); })
            .within(R::kMinMuDiameter, R::kMaxMuDiameter, MXMultiUnitDefaultDiameter, "the multi-unit diameter"),
        field<&T::tcmuHeight_>("_tcmuHeight")
            .readBy([](T& r, const Unarchiver& u, const QString& key) { r.tcmuHeight_ = unlessZero(u.decodeDoubleForKey(key), MXTCMUDefaultHeight); })
            .within(R::kMinTcmuHeight, R::kMaxTcmuHeight, MXTCMUDefaultHeight, "the TCMU height"),
        // The TCMU diameter follows the multi-unit diameter (read before it).
        field<&T::tcmuDiameter_>("_tcmuDiameter")
            .readBy([](T& r, const Unarchiver& u, const QString& key) { r.tcmuDiameter_ = unlessZero(u.decodeDoubleForKey(key), r.muDiameter_); })
            .checkedBy([](T& r, const RecordField<T>&, QStringList& notes) {
                if (planvalues::inRange(r.tcmuDiameter_, R::kMinTcmuDiameter, R::kMaxTcmuDiameter)) return;
                r.tcmuDiameter_ = r.muDiameter_;
                notes << planvalues::replaced(QStringLiteral("the TCMU diameter"), r.muDiameter_);
            }),
        // The anchor-pin connector.
        field<&T::apcDiscard_>("_apcDiscard"),
        field<&T::apcAnchorVestibularOffset_>("_apcAnchorVestibularOffset")
            .within(-R::kMaxConnectorOffset, R::kMaxConnectorOffset, 0.0, "the connector's pin vestibular offset"),
        field<&T::apcGumVerticalOffset_>("_apcGumVerticalOffset")
            .within(-R::kMaxConnectorOffset, R::kMaxConnectorOffset, 0.0, "the connector's gum vertical offset"),
        field<&T::apcGumMDOffset_>("_apcGumMDOffset")
            .within(-R::kMaxConnectorOffset, R::kMaxConnectorOffset, 0.0, "the connector's gum mesio-distal offset"),
        field<&T::apcGumVestibularOffset_>("_apcGumVestibularOffset")
            .within(-R::kMaxConnectorOffset, R::kMaxConnectorOffset, 0.0, "the connector's gum vestibular offset"),
        field<&T::discardFromDrillguide_>("discardFromDrillguide"),
    };
    static const RecordFields<T> table(rows);
    return table;
}

void TransverseViewData::setRepairedColor() {
    implantROIColorRed_ = kRepairedColorRed;
    implantROIColorGreen_ = kRepairedColorGreen;
    implantROIColorBlue_ = kRepairedColorBlue;
}

TransverseViewDataPtr TransverseViewData::copy() const {
    auto copy = std::make_shared<TransverseViewData>();
    fields().copy(*this, *copy);
    return copy;
}

// ---- keyed archiving ----

void TransverseViewData::encode(platform::KeyedArchiver& archiver) const { fields().encode(*this, archiver); }

void TransverseViewData::decode(const platform::KeyedUnarchiver& unarchiver) {
    repairedValues_.clear();
    fields().decode(*this, unarchiver);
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
    // Each value's own range (see the fields).
    fields().check(*this, repairedValues_);
}

}  // namespace mx
