#pragma once
// The surgical guide as the user designs it: its type, its shape settings, the grid spacing
// ("resolution") of its volumetric build with its limits and estimates, its nodes (the guide curve,
// one element of node settings and one picked position per node) and a few state flags. It holds no
// mesh: the 3D view draws the guide from it.
//
// One guide at a time belongs to the open 3D view (SRViewMXAdd::getDrillGuide). The planning
// archive stores it (record class "MXDrillGuide") and the undo manager keeps copies of it. The
// view's guide has one writer, the guide record's editor (guide::RecordEditor in the guide's
// logic), which announces each change; the guide's windows, actors, build and preview call its
// named edits (reading a file, copies and tests write a guide that is no view's yet).
//
// Fields (lengths in millimetres, in the 3D view's patient space):
//
//     field                        type     new guide  meaning
//     type                         int64    0          0 undefined, 1 tooth-supported, 2 bone-supported
//     thickness                    float    0          wall thickness (clamped, copied into the elements)
//     width                        float    0          band width (clamped, copied into the elements)
//     axialOffset                  float    0          axial offset of the band (clamped)
//     palatalDepth                 float    15         depth of the palatal region
//     topThickness                 float    0          vertical growth level of the guide model, 0..10
//     angleX                       float    0          rotation about x of the guide model, -5..5 degrees
//     palatalMucosaSupported       bool     false      the guide also rests on the palatal mucosa
//     drillGuideElements           list     empty      settings of each node, in the node order
//     point3DPositionArray         list     empty      picked position of each node (platform::Point3D)
//     renderMode                   int64    1          1 preview shown, 0 built guide shown (render modes)
//     isDeletingDrillActors        bool     false      the view is deleting the guide's actors
//     isUnarchiving                bool     false      the view is attaching a read guide
//     resolution                   double   0.04       grid spacing of the build
//     minCalcResolution            double   0.07       coarsest spacing offered for the design
//     maxCalcResolution            double   0.02       finest spacing possible for the design
//     memoryUsage, buildDuration   double   0          estimates of the build
//     autoResolution               bool     true       the spacing is chosen automatically
//     indexOfSelectedNode          int32    0          selected guide node
//     indexOfSelectedDrillSleeve   int32    0          selected sleeve of the settings window
//     substractAntagonist          bool     false      subtract the antagonist from the built guide
//     smoothAntagonist             float    0          non-zero: smooth that subtraction
//     showScalarDistance           bool     false      colour the next preview by antagonist distance
//
// Type defaults (setType): tooth-supported thickness 2, width 12, axial offset 3, resolution 0.04
// (range 0.02..0.07); bone-supported 4, 3, 3, resolution 0.06 (range 0.05..0.1). They are written
// as they stand (the elements keep their values). Setting the type the guide already has changes
// nothing.
//
// Archive keys, in the order written: "type" (int32), "thickness", "topThickness", "angleX",
// "width", "axialOffset", "palatalDepth" (floats), "drillGuideElements" (list of element records),
// "palatalMucosaSupported", "autoResolution" (bools), "point3DPositionArray" (list of three-double
// points), "indexOfSelectedNode", "indexOfSelectedDrillSleeve" (int32), "substractAntagonist"
// (bool), "smoothAntagonist" (float). A missing key reads as 0 / false. Reading starts from a blank
// guide: the type's defaults, then the stored settings through the clamped setters, then
// resetInfos (the stored top thickness and angle kept); a negative sleeve selection reads as 0, a
// selected node that is none of the nodes reads as the nearest one (0 without nodes). The
// resolution read back is the type's default (0.04, 0.06), 0.02 for an undefined guide. The guide
// curve is left empty: the view rebuilds it from the positions (restoreCurvedPath).
//
// A stored value that the settings window would not accept (MXDrillGuideRanges: not finite, or
// outside the field's range, or beyond the range of its type in the file) comes from a damaged or
// foreign file and is not taken: a type other than 0, 1, 2 reads 0; a thickness, width or axial
// offset outside its range keeps the type's default; a top thickness or an angle X outside its
// range and a smoothing outside 0..1 read 0; a palatal depth outside its range reads 15; a node's
// width or thickness outside the guide's range takes the guide's, its axial, vestibular or lingual
// offset outside the node fields' range reads 0, and an axial offset that adds to the guide's
// beyond the axial range is capped as checked3DPointAxialOffset caps it for a typed guide; a node
// whose position is no point of the 3D view (planvalues::isPoint) is left out with its settings;
// settings that are no node settings are replaced by a new node's; settings beyond the stored
// positions are left out, and positions beyond the stored settings (when some are stored) are
// noted (the view gives them a new node's settings when it attaches the guide). Each is noted in
// repairedValues(). Values within those ranges are read as ever: the settings through the clamps
// of their setters, except that a guide of no type keeps its stored thickness and axial offset
// (setType keeps them when a guide loses its type; its setters would hold them at 0).
//
// The setters never take NaN: a clamped setter keeps its value, the node checks answer 0.
//
// copy() gives an independent guide with every field of this one (elements and positions copied),
// an empty curve and isUnarchiving false.
//
// Main thread, except reads of copies by background builds.
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <memory>

#include "host/records/CPRCurvedPath.h"
#include "platform/KeyedArchive.h"
#include "plugin/core/MXNumberField.h"
#include "plugin/plan/MXDrillGuideElement.h"

namespace mx {

template <class R>
class RecordFields;

// The guide's announcement (platform::Announcements): delivered (object: the 3D view) from the main
// queue after the view's guide changed, with the kinds of change guide::GuideChanges names
// (plugin/guide/logic/GuideChanges.h, which announces it). Named here, with the record, so that a
// window outside the guide feature that shows something of the guide (the preferences window: the
// fit can be applied while the view has a guide) observes it without seeing the guide feature.
inline constexpr char MXDrillGuideRecordDidChangeNotification[] = "drillGuideRecordDidChangeNotification";

// Guide types.
inline constexpr qint64 MXDrillGuideTypeUndefined = 0;
inline constexpr qint64 MXDrillGuideTypeToothSupported = 1;
inline constexpr qint64 MXDrillGuideTypeBoneSupported = 2;

// What a guide of a type rests on: its nodes are picked on that surface, its surface volume, its
// undercut-free model and its build are made from it.
enum class MXDrillGuideSupport {
    Model,  // the working model, else the wax-up
    Bone,   // the first iso-surface (the bone), its region around the first node
};

// The record's side of a guide type, one row per type: the surface the guide rests on, the
// settings setType writes and the grid spacings of its build and of its surface volume. The 3D
// view's side of the same type (its design mode, its toolbar button, its opacity preset, its
// undercut removal, its radio button in the settings window) is its row of guide::kGuideTypes
// (plugin/guide/GuideTypes.h). A new type adds a row here and one there.
struct MXDrillGuideTypeRow {
    qint64 type;
    const char* name;  // as the log names the type when setType writes it
    MXDrillGuideSupport support;
    // What setType writes (mm).
    float thickness, width, axialOffset;
    // Grid spacings of the build (mm): the finest, the default (setType's) and the coarsest.
    double finestResolution, defaultResolution, coarsestResolution;
    // The finest spacing the user may set by hand (automatic resolution off); automatic
    // resolution goes no finer than the default. The bone-supported guide's is finer than its
    // own finest: set by hand, either type may take the tooth-supported guide's finest grid.
    double finestResolutionByHand;
    // The spacing of the surface volume on each axis (mm).
    double surfaceSpacing;
};

// Render modes (renderMode): what of the guide the 3D view shows.
inline constexpr qint64 MXDrillGuideRenderModeBuilt = 0;    // the built guide
inline constexpr qint64 MXDrillGuideRenderModePreview = 1;  // the preview: the arch and the sleeves

// Grid spacings of the build (mm): the finest, the default and the coarsest for each type.
// The finest tooth-supported spacing (0.02) is MXDrillGuide::kTSMaxResolution here; the volume
// toolkit has its own name for it.
inline constexpr double MXTSDrillGuideDefaultResolution = 0.04, MXTSDrillGuideMinResolution = 0.07;
inline constexpr double MXBSDrillGuideMaxResolution = 0.05, MXBSDrillGuideDefaultResolution = 0.06,
                        MXBSDrillGuideMinResolution = 0.1;
// Band width limits, the thickness limit of a typed guide and the palatal depth of a new guide (mm).
inline constexpr float MXTSDrillGuideMinWidth = 0.0f, MXTSDrillGuideMaxWidth = 30.0f,
                       MXTSDrillGuidePalatalMucosaMaxThickness = 5.0f, MXTSDrillGuidePalatalDepth = 15.0f;

// The guide types, one row each.
inline constexpr MXDrillGuideTypeRow kDrillGuideTypes[] = {
    {MXDrillGuideTypeToothSupported, "MXDrillGuideTypeToothSupported", MXDrillGuideSupport::Model, 2.0f, 12.0f, 3.0f, 0.02,
     MXTSDrillGuideDefaultResolution, MXTSDrillGuideMinResolution, 0.02, 0.5},
    {MXDrillGuideTypeBoneSupported, "MXDrillGuideTypeBoneSupported", MXDrillGuideSupport::Bone, 4.0f, 3.0f, 3.0f,
     MXBSDrillGuideMaxResolution, MXBSDrillGuideDefaultResolution, MXBSDrillGuideMinResolution, 0.02, 0.6},
};

// The row of `type`; null for the undefined type and for a number that is no type.
constexpr const MXDrillGuideTypeRow* drillGuideTypeRow(qint64 type) {
    for (const MXDrillGuideTypeRow& row : kDrillGuideTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// The row whose limits and spacings a guide of `type` reads: its own, the first row's (the
// tooth-supported guide's) for a guide of no type.
constexpr const MXDrillGuideTypeRow& drillGuideLimitsRow(qint64 type) {
    // A loop of its own rather than a test of drillGuideTypeRow's pointer: compilers that check
    // pointers at run time (the sanitizer build) refuse a null test in a constant expression.
    for (const MXDrillGuideTypeRow& row : kDrillGuideTypes)
        if (row.type == type) return row;
    return kDrillGuideTypes[0];
}

// The finest grid spacing a build of a guide of `type` may take: the type's default under
// automatic resolution, else the finest its row allows by hand (the first row's for a guide of no
// type).
constexpr double drillGuideFinestSpacing(qint64 type, bool automaticResolution) {
    const MXDrillGuideTypeRow& row = drillGuideLimitsRow(type);
    return automaticResolution ? row.defaultResolution : row.finestResolutionByHand;
}

// Whether a guide of `type` rests on `support` (false for a guide of no type).
constexpr bool drillGuideRestsOn(qint64 type, MXDrillGuideSupport support) {
    const MXDrillGuideTypeRow* row = drillGuideTypeRow(type);
    return row && row->support == support;
}

// The surface a guide of `type` rests on, `otherwise` for a guide of no type: for a switch that
// decides by the surface (a new surface is then a compiler warning there).
constexpr MXDrillGuideSupport drillGuideSupport(qint64 type, MXDrillGuideSupport otherwise) {
    const MXDrillGuideTypeRow* row = drillGuideTypeRow(type);
    return row ? row->support : otherwise;
}

class MXDrillGuide : public platform::ArchivableRecord {
public:
    static constexpr double kTSMaxResolution = kDrillGuideTypes[0].finestResolution;
    // Ranges of the settings without a type of their own (top thickness level, angle X in degrees,
    // the nodes' side offsets and the palatal depth in mm).
    static constexpr float kMaxTopThickness = 10.0f;
    static constexpr float kMaxAngleX = 5.0f;
    static constexpr float kMinSideOffset = -15.0f, kMaxSideOffset = 10.0f;
    // The deepest palatal region the settings window offers (mm).
    static constexpr float kMaxPalatalDepth = 50.0f;
    // The largest axial offset of a typed guide (mm).
    static constexpr float kMaxTypedAxialOffset = 10.0f;

    MXDrillGuide();                              // the values of a new guide; empty curve
    MXDrillGuide(const MXDrillGuide&) = delete;  // copies go through copy()
    MXDrillGuide& operator=(const MXDrillGuide&) = delete;
    ~MXDrillGuide() override;

    // An independent guide with every field of this one, an empty curve, isUnarchiving false.
    std::shared_ptr<MXDrillGuide> copy() const;
    // copy() with the curve's nodes as well (a snapshot for a background build).
    std::shared_ptr<MXDrillGuide> copyWithCurve() const;

    static QString className() { return QStringLiteral("MXDrillGuide"); }
    QString archiveClassName() const override { return className(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;
    // What the last decode could not take (see the top of the file), one entry per value or node;
    // empty for a guide that was not read from a file.
    const QStringList& repairedValues() const { return repairedValues_; }
    // The fields, declared once (plugin/plan/RecordFields.h): the copy, the archive's encoding and
    // decoding are derived from them.
    static const RecordFields<MXDrillGuide>& fields();

    // ---- Type and clamped settings ----
    qint64 type() const { return type_; }
    // The same type logs and changes nothing; a type of kDrillGuideTypes writes its row's
    // settings (see the top of the file); any other value is stored alone.
    void setType(qint64 type);
    float thickness() const { return thickness_; }
    // Above the smallest thickness: at most the largest, else the smallest; copied into every element.
    void setThickness(float thickness);
    float width() const { return width_; }
    // Positive: at most 30, else 0; copied into every element.
    void setWidth(float width);
    float axialOffset() const { return axialOffset_; }
    // Clamped like the thickness by the axial limits; then every element's offset is checked.
    void setAxialOffset(float axialOffset);
    float topThickness() const { return topThickness_; }
    void setTopThickness(float topThickness);  // 0..10
    float angleX() const { return angleX_; }
    void setAngleX(float angleX);  // -5..5
    // An element's relative axial offset such that the guide's offset plus it lies within the axial limits.
    float checked3DPointAxialOffset(float offset) const;
    // An element's vestibular or lingual offset within -15..10.
    float checked3DPointVestOffset(float offset) const;
    float checked3DPointLingOffset(float offset) const;

    // ---- Limits (by type, read at each call) ----
    float minAxialOffset() const { return 0.0f; }
    float maxAxialOffset() const;  // 10 for a typed guide, else 0
    float minThickness() const { return 0.0f; }
    float maxThickness() const;  // 5 for a typed guide, else 0
    // The type's spacings (drillGuideLimitsRow): 0.1, 0.05, 0.06 bone-supported, else 0.07, 0.02, 0.04.
    double minResolution() const;      // the coarsest
    double maxResolution() const;      // the finest
    double defaultResolution() const;
    // Where the resolution lies from the coarsest (0) to the finest (1) spacing; never below 0,
    // above 1 for a spacing finer than the finest.
    double precision() const;
    // The spacing of the surface volume (drillGuideLimitsRow): 0.6 on each axis for a
    // bone-supported guide, else 0.5.
    void getLRSpacing(double spacing[3]) const;
    bool isRightToLeft() const;

    // ---- Nodes ----
    CPRCurvedPath& guideCurvedPath() { return *guideCurvedPath_; }
    const CPRCurvedPath& guideCurvedPath() const { return *guideCurvedPath_; }
    int nodeCount() const { return guideCurvedPath_->nodeCount(); }
    QList<MXDrillGuideElementPtr> drillGuideElements;  // one per node, same order
    // Inserts a node where the curve's insertion rule puts it (appended while the curve has fewer
    // than two nodes), with an element of the guide's width and thickness and no offset, and its
    // position unless the guide is being attached (the positions are already there); returns the index.
    int insertDrillGuideNodeAtPosition(const double position[3]);
    // Removes the curve node and the element at `index` (nothing outside the list).
    void removeDrillGuideNodeAtIndex(int index);
    // Removes every element and curve node (the positions stay).
    void removeAll3DPoints();
    // Rebuilds the curve from the positions, in their stored order, so that each element stays
    // with its node.
    void restoreCurvedPath();
    // The resolution back within the type's range, estimates 0, selection and transient state
    // cleared, top thickness and angle 0.
    void resetInfos();

    // ---- Plain settings and state (see the table above) ----
    float palatalDepth = MXTSDrillGuidePalatalDepth;
    bool palatalMucosaSupported = false;
    QVariantList point3DPositionArray;

    qint64 renderMode = MXDrillGuideRenderModePreview;
    bool isDeletingDrillActors = false;
    bool isUnarchiving = false;

    double resolution = MXTSDrillGuideDefaultResolution;
    double minCalcResolution = MXTSDrillGuideMinResolution;
    double maxCalcResolution = kTSMaxResolution;
    double memoryUsage = 0.0;
    double buildDuration = 0.0;
    bool autoResolution = true;

    qint32 indexOfSelectedNode = 0;
    qint32 indexOfSelectedDrillSleeve = 0;
    bool substractAntagonist = false;
    float smoothAntagonist = 0.0f;
    bool showScalarDistance = false;

private:
    // Gives every read element's value outside its range the guide's width or thickness, or 0, and
    // notes it.
    void repairElements();

    std::unique_ptr<CPRCurvedPath> guideCurvedPath_;
    qint64 type_ = MXDrillGuideTypeUndefined;
    float thickness_ = 0.0f;
    float width_ = 0.0f;
    float axialOffset_ = 0.0f;
    float topThickness_ = 0.0f;
    float angleX_ = 0.0f;
    QStringList repairedValues_;
};

using MXDrillGuidePtr = std::shared_ptr<MXDrillGuide>;

// What the guide settings window accepts for each setting it edits, and so what a stored guide can
// hold: the window's fields and steppers take these ranges, and the restore replaces a stored value
// outside them (see the top of the file). Lengths in mm, the top thickness a level, angles in
// degrees, both limits included.
struct MXDrillGuideRanges {
    // A guide of either type, also on the palatal mucosa (a guide of no type clamps it to 0).
    static constexpr MXNumberRange thickness{0.0, double(MXTSDrillGuidePalatalMucosaMaxThickness)};
    static constexpr MXNumberRange width{double(MXTSDrillGuideMinWidth), double(MXTSDrillGuideMaxWidth)};
    // The guide's axial offset, and a node's (relative to the guide's; their sum stays within it).
    static constexpr MXNumberRange axialOffset{0.0, double(MXDrillGuide::kMaxTypedAxialOffset)};
    static constexpr MXNumberRange topThickness{0.0, double(MXDrillGuide::kMaxTopThickness)};
    static constexpr MXNumberRange angleX{-double(MXDrillGuide::kMaxAngleX), double(MXDrillGuide::kMaxAngleX)};
    static constexpr MXNumberRange palatalDepth{0.0, double(MXDrillGuide::kMaxPalatalDepth)};
    // A node's vestibular and lingual offsets.
    static constexpr MXNumberRange sideOffset{double(MXDrillGuide::kMinSideOffset), double(MXDrillGuide::kMaxSideOffset)};
};

}  // namespace mx
