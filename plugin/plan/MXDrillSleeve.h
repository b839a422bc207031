#pragma once
// The drill sleeve (guide tube) of one planned implant: the tube the surgical guide holds above the
// implant site, through which the drill is led.
//
// Every section record that holds an implant owns one sleeve; the sleeve travels with the record
// through copies, undo snapshots and the planning archive (record class "MXDrillSleeve"). The
// sleeve keeps its sizes, enforces their limits and derives its length and outer radius:
//
//     outerRadius = innerRadius * fitFactor + thickness
//     ordinary sleeve (neither kind flag set):  distanceFromCollar + length + implantLength = drillLength
//
// A bone-screw or anchor-pin sleeve has a set length (at most 0.75 x implant length), a free drill
// length and a distance from the collar of 0 while its flag is set.
//
// The collar point and the axis direction (patient millimetres) are set by the 3D view when it
// draws the implant; they are zero until then and are not archived. All lengths are millimetres.
//
// Preferences: the inner diameter ("MPRDrillSleeveDefaultInnerDiameter", a float diameter) and the
// fit factor ("MPRDrillSleeveInnerFitFactorKey", a float) are the defaults of new sleeves. They are
// read by the constructor and by decoding, and written only by setInnerRadius and setFitFactor,
// which the guide window calls when the user changes a sleeve. Copying a sleeve writes nothing. A
// stored diameter or factor that no sleeve can have (outside MXDrillSleeveLimits: twice the
// ordinary inner radius, the fit factor; not a number) is replaced in the store by the built-in
// default (1.5 mm, 1.05) and named to the user once (MXUserDefaults).
//
// Used on the main thread; the guide build reads sleeves from its worker queue. No locking.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/KeyedArchive.h"
#include "plugin/core/MXNumberField.h"

namespace mx {

// Fit factor of new sleeves while no preference is stored.
inline constexpr float MXDefaultDrillSleeveInnerFitFactor = 1.05f;
// Smallest inner radius (mm) of a sleeve that is not a bone-screw sleeve; also the inner radius of
// new sleeves while no preference is stored.
inline constexpr float MXDrillSleeveMinInnerRadius = 0.75f;

// The limits of a sleeve's values, both included (mm; the fit factor has no unit): what the
// setters keep and the guide window's sleeve tab offers (its bound labels and typed ranges read
// them through the sleeve's limit getters), and so what a stored sleeve can hold: decoding replaces
// a value outside them. Limits that follow the implant (its length L):
//     drill length of an ordinary sleeve   L + kDrillLengthBeyondImplant .. kMaxDrillLength
//     distance from the collar             kMinDistanceFromCollar (0 for a screw or pin) .. drill length - L - kShortestSleeve
//     set length of a screw or pin         0 .. kSetLengthShare x L
// A stored sleeve does not carry its implant's length: decoding checks these for any implant from
// kShortestImplant to kLongestImplant (those a section record holds), and the record then gives the sleeve its
// implant length, which applies them (setImplantLength). The fit factor's range covers both of its
// editors: the fit popover (0 to 30 % over the nominal bore) and the preferences (-20 to 20 %).
struct MXDrillSleeveLimits {
    static constexpr MXNumberRange innerRadius{double(MXDrillSleeveMinInnerRadius), 4.0};
    static constexpr MXNumberRange boneScrewInnerRadius{0.04, 4.0};
    static constexpr MXNumberRange thickness{2.0, 4.0};
    static constexpr MXNumberRange fitFactor{0.8, 1.3};
    static constexpr double kMaxDrillLength = 30.0;
    static constexpr double kDrillLengthBeyondImplant = 5.0;
    static constexpr double kMinDistanceFromCollar = 1.0;
    static constexpr double kShortestSleeve = 4.0;
    static constexpr double kSetLengthShare = 0.75;
    static constexpr double kLongestImplant = 20.0;
    // The shortest implant a section record holds (the catalogue's shortest, 4 mm): an ordinary
    // sleeve, whose drill length its setters keep at its implant's length + 5 at least, never holds
    // less than this + 5.
    static constexpr double kShortestImplant = 4.0;
    // The drill length of a screw's or pin's sleeve is its implant's length (the 3D view sets it,
    // no window edits it); what a stored one can be.
    static constexpr MXNumberRange atCollarDrillLength{0.0, 100.0};

    // An ordinary sleeve, at any implant from kShortestImplant to kLongestImplant.
    static constexpr MXNumberRange storedDrillLength{kShortestImplant + kDrillLengthBeyondImplant, kMaxDrillLength};
    static constexpr MXNumberRange storedDistanceFromCollar(bool atCollar) {
        return {atCollar ? 0.0 : kMinDistanceFromCollar, kMaxDrillLength - kShortestSleeve};
    }
    static constexpr MXNumberRange storedSetLength{0.0, kSetLengthShare * kLongestImplant};
};

class MXDrillSleeve;
template <class R>
class RecordFields;
using MXDrillSleevePtr = std::shared_ptr<MXDrillSleeve>;

class MXDrillSleeve : public platform::ArchivableRecord {
public:
    // Preference keys (see above).
    static const QString kDefaultInnerDiameterKey;  // "MPRDrillSleeveDefaultInnerDiameter"
    static const QString kInnerFitFactorKey;        // "MPRDrillSleeveInnerFitFactorKey"

    // An empty sleeve, every value 0: the instance that decoding fills. Use the constructor with an
    // implant length for a usable sleeve.
    MXDrillSleeve();
    // A new sleeve for an implant of `implantLengthInMm`: inner radius from the preferred inner
    // diameter / 2 (0.75 without the preference; a preference beyond the limits is replaced, see
    // above), fit factor from its preference (1.05 without it), distance from the collar 1, thickness 3, drill length 17 (no
    // limits applied), zero collar point and axis, not locked, ordinary kind; then the derived
    // sizes. Reads the preferences, never writes them.
    explicit MXDrillSleeve(float implantLengthInMm);
    ~MXDrillSleeve() override;
    MXDrillSleeve& operator=(const MXDrillSleeve&) = delete;

    // An independent sleeve with exactly this sleeve's fields (sizes, flags, implant length, collar
    // point and axis). The fields are copied as they are, without the setters: no limit is applied
    // again and no preference is written.
    MXDrillSleevePtr copy() const;

    // ---- Sizes (plain reads) ----
    double innerRadius() const { return innerRadius_; }
    double outerRadius() const { return outerRadius_; }
    double length() const { return length_; }
    double distanceFromCollar() const { return distanceFromCollar_; }
    double drillLength() const { return drillLength_; }
    double implantLength() const { return implantLength_; }
    double thickness() const { return thickness_; }
    float fitFactor() const { return fitFactor_; }
    bool drillLengthLocked() const { return drillLengthLocked_; }
    bool isBoneScrewSleeve() const { return isBoneScrewSleeve_; }
    bool isAnchorPinSleeve() const { return isAnchorPinSleeve_; }

    // ---- Limits (single precision; the setters widen them to double before comparing) ----
    float maxInnerRadius() const;        // 4
    float minDrillLength() const;        // implantLength + 1 + 4
    float maxDrillLength() const;        // 30
    float minDistanceFromCollar() const; // 0 for a bone-screw or anchor-pin sleeve, else 1
    float maxDistanceFromCollar() const; // drillLength - implantLength - 4
    float minThickness() const;          // 2
    float maxThickness() const;          // 4

    // ---- Setters ----
    // Setters that take a number ignore a value that is not finite (nothing changes, nothing is
    // written), so that a bad entry cannot reach the sleeve or the preferences.
    //
    // Limited from above by maxInnerRadius, then from below by the smallest inner radius (0.04 for a
    // bone-screw sleeve, else 0.75; the lower limit wins). Unless this is a bone-screw sleeve,
    // stores 2 x the limited radius as the preferred inner diameter. Then recomputes.
    void setInnerRadius(double innerRadius);
    // Bone-screw or anchor-pin sleeve: stored as given. Otherwise limited from below by
    // minDrillLength, then from above by maxDrillLength (the upper limit wins). Then recomputes.
    void setDrillLength(double drillLength);
    // Stores the implant length, applies setDrillLength with the current drill length (so it
    // follows the new lower limit), recomputes.
    void setImplantLength(double implantLength);
    // Limited from above by maxDistanceFromCollar, then from below by minDistanceFromCollar (the
    // lower limit wins). Then recomputes.
    void setDistanceFromCollar(double distanceFromCollar);
    // Limited to [minThickness, maxThickness]. Then recomputes.
    void setThickness(double thickness);
    // Stored without limits; recomputes; stores the value as the preferred fit factor.
    void setFitFactor(float fitFactor);
    // Bone-screw or anchor-pin sleeve only: the smaller of the value and 0.75 x implant length.
    // An ordinary sleeve ignores it (its length is derived). No recomputation.
    void setLength(double length);
    // Store the kind flag; when the sleeve thereby becomes a bone screw or anchor pin (either flag
    // set) its distance from the collar becomes 0, when it becomes an ordinary sleeve 1; a flag
    // that leaves the kind as it was keeps the distance. A sleeve whose kind changes takes the
    // limits of its new kind (an ordinary sleeve's inner radius and drill length, a screw's or
    // pin's set length), without writing a preference, and is recomputed; a flag that leaves the
    // kind as it was changes nothing else.
    void setIsBoneScrewSleeve(bool isBoneScrewSleeve);
    void setIsAnchorPinSleeve(bool isAnchorPinSleeve);
    void setDrillLengthLocked(bool locked) { drillLengthLocked_ = locked; }

    // Collar point and axis direction: three doubles in, three doubles out.
    void setCollarPoint(const double collarPoint[3]);
    void getCollarPoint(double collarPoint[3]) const;
    void setTangent(const double tangent[3]);
    void getTangent(double tangent[3]) const;

    // ---- Axis points ----
    // The sleeve's segment along its implant's axis, lengthened by `extraLength`: start = C + a·T,
    // end = C + b·T with C the collar point, T the axis, d the distance from the collar, L the
    // length and e the extra length:
    //     anchor-pin or bone-screw sleeve:  a = e − d,  b = −(d + L)
    //     any other sleeve:                 a = −d,     b = −(d + L + e)
    // An ordinary sleeve's axis points to the implant's apex, a pin's or a screw's away from it, so
    // either sleeve stands on the collar's far side from the implant. Unset vectors give the origin
    // twice. Reads the sleeve without locking (background builds call it too).
    void axisSegment(double start[3], double end[3], double extraLength = 0.0) const;
    // start = point + a·unitVector, end = point + b·unitVector (the vector is used as given).
    static void pointsAlong(double start[3], double end[3], double a, double b, const double point[3],
                            const double unitVector[3]);

    // ---- Presets of the guide window (mm), from the plug-in's typed preferences ----
    static double smallDrillLength();
    static double mediumDrillLength();
    static double longDrillLength();
    static double narrowInnerDiameter();
    static double wideInnerDiameter();

    // ---- Keyed archiving ----
    // Writes "innerRadius", "distanceFromCollar", "drillLength", "thickness", "drillLengthLockedKey",
    // "isBoneScrewSleeve", "isAnchorPinSleeve", "fitFactor" and "length" (fields()). The
    // implant length, collar point, axis and outer radius are not written.
    // Decoding reads the nine values, sets the implant length and outer radius to 0, repairs an
    // inner radius, fit factor, thickness or drill length of 0 (preferences or the defaults above;
    // thickness 3, drill length 17), zeroes the collar point and axis and recomputes. The owning
    // record then sets the implant length.
    // A value outside MXDrillSleeveLimits (from a damaged or foreign file; the stored kind flags
    // choose the limits) takes the value of a new sleeve, within the limits, and is noted in
    // repairedValues(): the inner radius (the preferred one), the thickness (3), the fit factor
    // (the preferred one), the drill length (17), the distance from the collar (0 for a bone-screw
    // or anchor-pin sleeve, else 1; a stored 0 is an archive older than the distance, taken as it
    // is), a screw's or pin's set length (0; an ordinary sleeve's length is derived); NaN is never
    // taken.
    static QString archiveName() { return QStringLiteral("MXDrillSleeve"); }
    QString archiveClassName() const override { return archiveName(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // What the last decode could not take, one entry per value; empty for a sleeve that was not
    // read from a file (and for copies).
    const QStringList& repairedValues() const { return repairedValues_; }
    // A sleeve just read from a plan takes the kind its implant's system makes it (a bone screw's
    // or an anchor pin's sleeve, or an ordinary one) as the 3D view's drawing would, with that
    // kind's limits (setIsBoneScrewSleeve). A stored kind that differs is noted in
    // repairedValues(), with each stored value the new kind changes (its bore, drill length,
    // distance, set length), so that none changes without a word at the first drawing. Its
    // implant's length follows (setImplantLength) without a note: a sleeve is given it only when
    // the implant is drawn, so a plan stored before holds the drill length of the implant's
    // earlier length.
    void takeKind(bool isBoneScrewSleeve, bool isAnchorPinSleeve);
    // The archived fields, declared once (plugin/plan/RecordFields.h): the encoding, the decoding
    // and the limit check are derived from them. copy() copies every member (archived or not) as
    // it is, by the member-wise copy.
    static const RecordFields<MXDrillSleeve>& fields();

private:
    bool isAtCollar() const { return isBoneScrewSleeve_ || isAnchorPinSleeve_; }
    // Sets the distance of a sleeve whose kind (at the collar or ordinary) has just changed.
    void kindChanged(bool wasAtCollar, bool wasBoneScrew);
    // Runs `change` and notes each stored value it changed (the inner radius, the drill length, the
    // distance from the collar, and a screw's or pin's set length).
    void noteChanges(const std::function<void()>& change);
    MXDrillSleeve(const MXDrillSleeve&) = default;  // field-by-field; copy() uses it

    // 0.04 for a bone-screw sleeve, else 0.75.
    float _minInnerRadius() const;
    // Derived sizes: the length of an ordinary sleeve, then the outer radius.
    void configure();

    double collarPoint_[3] = {0.0, 0.0, 0.0};
    double tangent_[3] = {0.0, 0.0, 0.0};
    bool drillLengthLocked_ = false;
    bool isBoneScrewSleeve_ = false;
    bool isAnchorPinSleeve_ = false;
    float fitFactor_ = 0.0f;
    double innerRadius_ = 0.0;
    double outerRadius_ = 0.0;
    double length_ = 0.0;
    double distanceFromCollar_ = 0.0;
    double drillLength_ = 0.0;
    double implantLength_ = 0.0;
    double thickness_ = 0.0;
    QStringList repairedValues_;
};

}  // namespace mx
