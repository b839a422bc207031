#pragma once
// The surgical guide as the user designs it: its type, its shape settings, the grid spacing
// ("resolution") of its volumetric build with its limits and estimates, the picked position of each
// guide node and a few state flags. It holds no geometry: the 3D view draws the guide from it.
//
// One guide at a time belongs to the open 3D view (SRViewMXAdd::getDrillGuide). The planning
// archive stores it whole (record class "MXDrillGuide") and the undo manager keeps copies of it.
//
// Fields (lengths in millimetres, in the 3D view's patient space):
//
//     field                        type     new guide  meaning
//     type                         int64    0          0 undefined, 1 tooth-supported, 2 bone-supported
//     thickness                    float    0          wall thickness
//     width                        float    0          band width
//     axialOffset                  float    0          axial offset of the band
//     palatalDepth                 float    15         depth of the palatal region
//     topThickness                 float    0          vertical growth level of the guide model, 0..10
//     angleX                       float    0          rotation about x of the guide model (degrees)
//     palatalMucosaSupported       bool     false      the guide also rests on the palatal mucosa
//     point3DPositionArray         list     empty      picked position of each node (platform::Point3D)
//     renderMode                   int64    1          1 preview shown, 0 built guide shown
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
// Archive keys, in the order written: "type" (int32), "thickness", "topThickness", "angleX",
// "width", "axialOffset", "palatalDepth" (floats), "palatalMucosaSupported", "autoResolution"
// (bools), "point3DPositionArray" (list of three-double points), "indexOfSelectedNode",
// "indexOfSelectedDrillSleeve" (int32), "substractAntagonist" (bool), "smoothAntagonist" (float).
// The resolution values, the estimates, the render mode and the transient flags are not stored:
// a guide read back has the values of a new guide there. A missing key reads as 0 / false.
//
// copy() gives an independent guide with every field of this one (the point list is a list of
// values, so later changes of either guide do not reach the other), except isUnarchiving, which is
// false in the copy.
//
// Main thread, except reads by background builds.
#include <QVariantList>

#include <memory>

#include "platform/KeyedArchive.h"

namespace mx {

// Posted (object: none) after the preview of the current guide was asked for; the preferences
// window refreshes on it.
inline constexpr char MXDrillGuideDidChangeNotification[] = "drillGuideDidChangeNotification";

// Guide types.
inline constexpr qint64 MXDrillGuideTypeUndefined = 0;
inline constexpr qint64 MXDrillGuideTypeToothSupported = 1;
inline constexpr qint64 MXDrillGuideTypeBoneSupported = 2;

class MXDrillGuide : public platform::ArchivableRecord {
public:
    MXDrillGuide() = default;

    std::shared_ptr<MXDrillGuide> copy() const;

    static QString className() { return QStringLiteral("MXDrillGuide"); }
    QString archiveClassName() const override { return className(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;

    // Settings (plain fields; see the table above).
    qint64 type = MXDrillGuideTypeUndefined;
    float thickness = 0.0f;
    float width = 0.0f;
    float axialOffset = 0.0f;
    float palatalDepth = 15.0f;
    float topThickness = 0.0f;
    float angleX = 0.0f;
    bool palatalMucosaSupported = false;
    QVariantList point3DPositionArray;

    qint64 renderMode = 1;
    bool isDeletingDrillActors = false;
    bool isUnarchiving = false;

    double resolution = 0.04;
    double minCalcResolution = 0.07;
    double maxCalcResolution = 0.02;
    double memoryUsage = 0.0;
    double buildDuration = 0.0;
    bool autoResolution = true;

    qint32 indexOfSelectedNode = 0;
    qint32 indexOfSelectedDrillSleeve = 0;
    bool substractAntagonist = false;
    float smoothAntagonist = 0.0f;
    bool showScalarDistance = false;
};

using MXDrillGuidePtr = std::shared_ptr<MXDrillGuide>;

}  // namespace mx
