#pragma once
// The record of one transverse section of the arch curve: the regions drawn on the middle
// transverse view at that section and at most one planned implant with everything that belongs to
// it (axis, label, catalogue system and size, angles, tooth number, drill sleeve, multi-unit
// abutment, drawing attributes, exclusion from the guide, anchor-pin connector offsets).
//
// The principal class keeps one record per section that holds data, keyed by the section key (the
// position rounded to two decimals, formatted "%f"); the planning archive stores them as records of
// class "TransverseViewData" and the undo manager keeps deep copies (copy()).
//
// A record holds an implant exactly when parentROIRelativePoints has two entries (containsImplant).
//
// Units: implant width and length in centimetres, angles in degrees, the relative points, the
// multi-unit sizes and the anchor-pin offsets in millimetres; colour components 0 to 65535.
//
// Object fields are owned by the record through shared pointers: the region list (so that it can be
// handed to a view as the list of regions to show), the regions and the sleeve. The setters take
// the object given; copy() makes new ones. Used on the main thread.
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "host/imaging/RGBColor.h"
#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "platform/KeyedArchive.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/MXPlanValues.h"

namespace mx {

// Drawing attributes of an implant's regions.
inline constexpr float MXImplantROIDefaultThickness = 4.0f;
inline constexpr float MXImplantROIDefaultOpacity = 1.0f;
// Multi-unit and TCMU abutment sizes (mm).
inline constexpr double MXMultiUnitDefaultHeight = 2.5;
inline constexpr double MXMultiUnitDefaultDiameter = 4.8;
inline constexpr double MXTCMUDefaultHeight = 11.0;

// What the values of a section record can be: the sizes of the implant catalogue and of the
// preferences' implant diameter, and the ranges of the edits and windows that set the others (the
// implant panel's angles and abutment pop-ups, the tooth window's connector sliders). A record read
// from a file with a value outside them (a damaged or foreign file) never takes it.
struct TransverseViewDataRanges {
    // cm: the widest and the longest implant the catalogue offers (8 mm, the widest diameter the
    // preferences offer too; the 20 mm anchor pin); 0 is a size not chosen yet (automatic width,
    // a new record's length).
    static constexpr float kMaxImplantWidth = 0.8f;
    static constexpr float kMaxImplantLength = 2.0f;
    // Degrees, either way: the tilts the implant edits allow.
    static constexpr float kMaxMDAngle = 60.0f;
    static constexpr float kMaxBLAngle = 89.9f;
    // The outline's line thickness (points, above 0; a region's widest line), opacity and colour
    // components.
    static constexpr float kMaxOutlineThickness = ROI::kMaxThickness;
    static constexpr float kMaxColorComponent = 65535.0f;
    // Abutments (mm, degrees): the implant panel's multi-unit angles, rotation and pop-ups; a TCMU
    // diameter is the multi-unit diameter or 1 mm more.
    static constexpr double kMaxMuAngle = 30.0;
    static constexpr double kMaxMuRotation = 360.0;
    static constexpr double kMinMuHeight = 1.0, kMaxMuHeight = 5.0;
    static constexpr double kMinMuDiameter = 3.5, kMaxMuDiameter = 6.0;
    static constexpr double kMinTcmuHeight = 7.0, kMaxTcmuHeight = 15.0;
    static constexpr double kMinTcmuDiameter = kMinMuDiameter, kMaxTcmuDiameter = kMaxMuDiameter + 1.0;
    // The anchor-pin connector's offsets, either way: the tooth window's sliders.
    static constexpr double kMaxConnectorOffset = 5.0;
    // The axis end points (mm from the transverse image's centre), either way: as far as a point of
    // the plan can lie.
    static constexpr double kMaxAxisCoordinate = planvalues::kMaxCoordinate;
};
// The sleeve's limits that follow the implant hold for every implant a record can have.
static_assert(double(TransverseViewDataRanges::kMaxImplantLength) * 10.0 == MXDrillSleeveLimits::kLongestImplant);

class TransverseViewData;
template <class R>
class RecordFields;
using TransverseViewDataPtr = std::shared_ptr<TransverseViewData>;
// Section key -> record: the records of a plan.
using TransverseViewDataDic = QMap<QString, TransverseViewDataPtr>;
// The two end points of an implant axis (mm, relative to the centre of the transverse image).
using RelativePointList = std::vector<platform::Point2D>;

class TransverseViewData : public platform::ArchivableRecord {
public:
    // An empty record (numbers 0, flags off, no regions, no sleeve, empty lists): the instance that
    // decoding fills.
    TransverseViewData();
    // A section record holding `roiList` (the list itself, not a copy; null gives a new empty list)
    // at `transverseSectionPosition` (0 to 1, as the curve reported it). No implant: width, length
    // and angles 0, automatic width, thickness 4, opacity 1, colour (0, 65535, 0), multi-unit
    // height 2.5 and diameter 4.8, TCMU height 11 and diameter 4.8, offsets 0, and a new drill
    // sleeve for the (zero) implant length.
    TransverseViewData(std::shared_ptr<ROIList> roiList, float transverseSectionPosition);
    ~TransverseViewData() override;
    TransverseViewData& operator=(const TransverseViewData&) = delete;

    // A new, independent record: a copy of every region (roiList, axis, label, volume region), of
    // the sleeve and of the relative points; the numbers, flags and strings. Changing either record
    // afterwards leaves the other unchanged.
    TransverseViewDataPtr copy() const;

    // Clears the implant and keeps the section: every field except roiList,
    // transverseSectionPosition and drillSleeve takes its value of a new record again; the relative
    // point list is emptied in place. The sleeve is left as it is.
    void removeImplantData();
    // True when parentROIRelativePoints holds exactly two points.
    bool containsImplant() const;
    // False when the sleeve is missing, a coordinate of its collar point or axis is not finite, or
    // its axis has (near) zero length (the 3D view has not placed it yet); logs
    // "*** Invalid drillSleeve: collarPoint and tangent == 0" then. Any finite collar point with a
    // usable axis is valid, also a vertical axis (0, 0, 1) or a collar point on a coordinate plane.
    bool drillSleeveIsValid() const;

    // ---- Regions ----
    // Never null.
    const std::shared_ptr<ROIList>& roiList() const { return roiList_; }
    void setRoiList(std::shared_ptr<ROIList> roiList);
    // The implant's axis: a length line commented "Maxillon Implant Guide"; null when none.
    const ROIPtr& parentROI() const { return parentROI_; }
    void setParentROI(ROIPtr roi) { parentROI_ = std::move(roi); }
    // The implant's label region on the transverse view.
    const ROIPtr& textROI() const { return textROI_; }
    void setTextROI(ROIPtr roi) { textROI_ = std::move(roi); }
    // The drill or hole volume region of the implant; never read back from an archive.
    const ROIPtr& ROIVolume() const { return ROIVolume_; }
    void setROIVolume(ROIPtr roi) { ROIVolume_ = std::move(roi); }

    // ---- Implant ----
    QString implantName() const { return implantName_; }
    void setImplantName(const QString& name) { implantName_ = name; }
    qint64 implantId() const { return implantId_; }
    void setImplantId(qint64 implantId) { implantId_ = implantId; }
    // Diameter in cm; 0 while the width is automatic.
    float implantWidth() const { return implantWidth_; }
    void setImplantWidth(float width) { implantWidth_ = width; }
    // Length in cm. Setting it does not touch the sleeve.
    float implantLength() const { return implantLength_; }
    void setImplantLength(float length) { implantLength_ = length; }
    float implantMDAngle() const { return implantMDAngle_; }
    void setImplantMDAngle(float angle) { implantMDAngle_ = angle; }
    float implantBLAngle() const { return implantBLAngle_; }
    void setImplantBLAngle(float angle) { implantBLAngle_ = angle; }
    float transverseSectionPosition() const { return transverseSectionPosition_; }
    void setTransverseSectionPosition(float position) { transverseSectionPosition_ = position; }
    // Tooth number ("--" when none is chosen).
    QString implantNumber() const { return implantNumber_; }
    void setImplantNumber(const QString& number) { implantNumber_ = number; }
    bool autoWidth() const { return autoWidth_; }
    void setAutoWidth(bool autoWidth) { autoWidth_ = autoWidth; }

    // ---- Drawing attributes of the implant's regions ----
    float implantROIThickness() const { return implantROIThickness_; }
    void setImplantROIThickness(float thickness) { implantROIThickness_ = thickness; }
    float implantROIOpacity() const { return implantROIOpacity_; }
    void setImplantROIOpacity(float opacity) { implantROIOpacity_ = opacity; }
    // The stored colour, 0 to 65535 per component.
    float implantROIColorRed() const { return implantROIColorRed_; }
    void setImplantROIColorRed(float red) { implantROIColorRed_ = red; }
    float implantROIColorGreen() const { return implantROIColorGreen_; }
    void setImplantROIColorGreen(float green) { implantROIColorGreen_ = green; }
    float implantROIColorBlue() const { return implantROIColorBlue_; }
    void setImplantROIColorBlue(float blue) { implantROIColorBlue_ = blue; }
    // The colour as 16-bit integers: each component truncated toward zero, keeping the low 16 bits
    // (a component that is not finite or beyond the 64-bit range gives 0).
    RGBColor implantROIColor() const;
    // Sets the three components to the colour's values.
    void setImplantROIColor(const RGBColor& color);
    QString implantROIName() const { return implantROIName_; }
    void setImplantROIName(const QString& name) { implantROIName_ = name; }

    // ---- Guide ----
    const MXDrillSleevePtr& drillSleeve() const { return drillSleeve_; }
    void setDrillSleeve(MXDrillSleevePtr sleeve) { drillSleeve_ = std::move(sleeve); }
    bool discardFromDrillguide() const { return discardFromDrillguide_; }
    void setDiscardFromDrillguide(bool discard) { discardFromDrillguide_ = discard; }

    // ---- Multi-unit abutment (mm, degrees) ----
    bool hasMultiunit() const { return hasMultiunit_; }
    void setHasMultiunit(bool hasMultiunit) { hasMultiunit_ = hasMultiunit; }
    double muAngle() const { return muAngle_; }
    void setMuAngle(double angle) { muAngle_ = angle; }
    double muRotation() const { return muRotation_; }
    void setMuRotation(double rotation) { muRotation_ = rotation; }
    double muHeight() const { return muHeight_; }
    void setMuHeight(double height) { muHeight_ = height; }
    double muDiameter() const { return muDiameter_; }
    // Sets the multi-unit diameter and the TCMU diameter with it.
    void setMuDiameter(double diameter);
    double tcmuDiameter() const { return tcmuDiameter_; }
    // Sets the TCMU diameter alone.
    void setTcmuDiameter(double diameter) { tcmuDiameter_ = diameter; }
    double tcmuHeight() const { return tcmuHeight_; }
    void setTcmuHeight(double height) { tcmuHeight_ = height; }

    // ---- Anchor-pin connector ----
    bool apcDiscard() const { return apcDiscard_; }
    void setApcDiscard(bool discard) { apcDiscard_ = discard; }
    double apcAnchorVestibularOffset() const { return apcAnchorVestibularOffset_; }
    void setApcAnchorVestibularOffset(double offset) { apcAnchorVestibularOffset_ = offset; }
    double apcGumVerticalOffset() const { return apcGumVerticalOffset_; }
    void setApcGumVerticalOffset(double offset) { apcGumVerticalOffset_ = offset; }
    double apcGumMDOffset() const { return apcGumMDOffset_; }
    void setApcGumMDOffset(double offset) { apcGumMDOffset_ = offset; }
    double apcGumVestibularOffset() const { return apcGumVestibularOffset_; }
    void setApcGumVestibularOffset(double offset) { apcGumVestibularOffset_ = offset; }

    // ---- Implant axis end points relative to the image centre (mm) ----
    RelativePointList& parentROIRelativePoints() { return parentROIRelativePoints_; }
    const RelativePointList& parentROIRelativePoints() const { return parentROIRelativePoints_; }
    void setParentROIRelativePoints(RelativePointList points) { parentROIRelativePoints_ = std::move(points); }

    // ---- Keyed archiving ----
    // Writes 34 keys in a fixed order (see the .cpp). Reading starts from an empty record; a
    // missing key, or one of the wrong type, reads as 0 / off / none and then takes the repairs:
    // thickness 0 -> 4, opacity 0 -> 1, colour (0, 0, 0) -> (32112, 64224, 32112); a sleeve is
    // made when none was stored, and the sleeve gets the implant length in mm; a missing relative
    // point list is logged and replaced by an empty one; multi-unit height 0 -> 2.5, diameter
    // 0 -> 4.8, TCMU height 0 -> 11, TCMU diameter 0 -> the multi-unit diameter. The volume region
    // is written but never read back.
    // A value outside TransverseViewDataRanges (see there) takes the value a new record has and is
    // noted in repairedValues(): the width 0 with the automatic width, the length 0 (the next
    // drawing of the implant takes both from its axis), the angles 0, the outline thickness 4,
    // opacity 1 and the paler green, the abutment values their defaults (the TCMU diameter the
    // multi-unit diameter), the connector offsets 0; an axis point beyond the range removes the
    // implant (removeImplantData), and so does an axis of one point, or of more than two, or of
    // none while the record holds an implant's name or length (the implant's sizes outlived its
    // axis). A region that could not be read (ROI::decode: a value no region can have) is left out
    // of the list, and the implant's axis line or label is left out (it is drawn again from the
    // axis points); each is noted with its reason. Angles and axis points that are not numbers are
    // left to the plan archive's own repair; the section position is checked there too (against
    // the record's key).
    static QString archiveName() { return QStringLiteral("TransverseViewData"); }
    QString archiveClassName() const override { return archiveName(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // What the last decode could not take, one entry per value; empty for a record that was not
    // read from a file (and for copies).
    const QStringList& repairedValues() const { return repairedValues_; }
    // The record's fields, declared once (plugin/plan/RecordFields.h): the copy, the archive's
    // encoding and decoding and the limit check are derived from them.
    static const RecordFields<TransverseViewData>& fields();

private:
    // The ranges of TransverseViewDataRanges applied to the values just read.
    void repairValuesOutsideTheirRanges();
    // The colour given to a record read with black or an impossible colour (a paler green).
    void setRepairedColor();

    // The implant fields of a new record (everything but the region list, the position and the
    // sleeve); the relative point list is emptied in place.
    void resetImplantFields();

    std::shared_ptr<ROIList> roiList_;
    ROIPtr parentROI_;
    ROIPtr textROI_;
    QString implantName_;
    qint64 implantId_ = 0;
    float implantWidth_ = 0.0f;
    float implantLength_ = 0.0f;
    float implantMDAngle_ = 0.0f;
    float implantBLAngle_ = 0.0f;
    float transverseSectionPosition_ = 0.0f;
    QString implantNumber_;
    ROIPtr ROIVolume_;
    bool autoWidth_ = false;
    float implantROIThickness_ = 0.0f;
    float implantROIOpacity_ = 0.0f;
    float implantROIColorRed_ = 0.0f;
    float implantROIColorGreen_ = 0.0f;
    float implantROIColorBlue_ = 0.0f;
    QString implantROIName_;
    MXDrillSleevePtr drillSleeve_;
    bool hasMultiunit_ = false;
    double muAngle_ = 0.0;
    double muRotation_ = 0.0;
    bool discardFromDrillguide_ = false;
    bool apcDiscard_ = false;
    RelativePointList parentROIRelativePoints_;
    double muHeight_ = 0.0;
    double muDiameter_ = 0.0;
    double tcmuDiameter_ = 0.0;
    double tcmuHeight_ = 0.0;
    double apcAnchorVestibularOffset_ = 0.0;
    double apcGumVerticalOffset_ = 0.0;
    double apcGumMDOffset_ = 0.0;
    double apcGumVestibularOffset_ = 0.0;
    QStringList repairedValues_;
};

}  // namespace mx
