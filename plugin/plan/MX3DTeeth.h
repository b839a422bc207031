#pragma once
// The record of the 3D tooth arch of one jaw: the settings from which the arch of teeth is laid out
// along its curve, the curve itself, the per-tooth tables of the last layout and the gum-bar
// settings. It computes no geometry.
//
// The 3D view holds one current record (SRViewMXTooth::get3DTeeth); the planning archive stores it
// whole (record class "MX3DTeeth") and the undo manager keeps copies of it.
//
// Fields (lengths in millimetres):
//
//     jaw and shape     isMaxillary (true), numberOfTeeth (14), toothShapeNumber ("1")
//     layout            isScaleAuto (true), xOffset, yOffset, zOffset, midOffset, xTilt, yTilt,
//                       interProximalOffset, size, smoothZCoefficient, speeOffset,
//                       interIncisalZLevel, incisorsZLevel, incisorsVersionAngleLevel,
//                       postTeethVersionAngleLevel (0); scale, autoScale (1)
//     curve             curvedPath: the tooth-arch curve (host curve, owned; none when unset)
//     per-tooth tables  xOffsetsDictionary (tooth number -> offset; "0", 11..17 and 21..27 at 0),
//                       toothPropsDictionary, toothExtraPropsDictionary (tooth number -> list of
//                       10 numbers), widths (list of numbers), widthSum (0)
//     gum bar           showGum (false), gumDistalOffset (2), gumVWidth, gumLWidth, gumHeight,
//                       gumDepth (0); per tooth gumToothVWidths, gumToothLWidths, gumToothDepths,
//                       gumToothHeights; per gap gumInterdentalVWidths, gumInterdentalLWidths,
//                       gumInterdentalDepths, gumInterdentalHeights (lists of numbers, empty)
//     connectors        hasAnchorPinConnectors, anchorPinConnectorsAttached (false)
//
// Archive keys, in the order written: "_numberOfTeeth" (double), "_isMaxillary", "_isScaleAuto",
// "_xOffset", "_yOffset", "_zOffset", "_midOffset", "_xTilt", "_yTilt", "_size",
// "_smoothZCoefficient", "_autoScale2", "_scale", "_interProximalOffset", "_speeOffset",
// "_interIncisalZLevel", "_incisorsZLevel", "_incisorsVersionAngleLevel",
// "_postTeethVersionAngleLevel", "_xOffsetsDictionary", "_toothShapeNumber",
// "_toothExtraPropsDictionary", "_showGum", "_gumDistalOffset", "_hasAnchorPinConnectors",
// "_anchorPinConnectorsAttached", "_gumToothLWidths", "_gumToothVWidths", "_gumToothDepths",
// "gumToothHeights" (no underscore), "_gumInterdentalVWidths", "_gumInterdentalLWidths",
// "_gumInterdentalDepths", "_gumInterdentalHeights", "_gumVWidth", "_gumLWidth", "_gumHeight",
// "_gumDepth". Not stored (empty or none after reading, rebuilt by the next layout): the curve,
// toothPropsDictionary, widths and widthSum. A missing key reads as 0 / false / empty.
//
// copy() gives an independent record: the same jaw, count, shape number and scalar settings, a copy
// of the curve, and copies of every table (tables are value containers, so later changes of either
// record do not reach the other).
//
// Main thread.
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "platform/KeyedArchive.h"

class CPRCurvedPath;

namespace mx {

class MX3DTeeth : public platform::ArchivableRecord {
public:
    MX3DTeeth();
    ~MX3DTeeth() override;
    MX3DTeeth(const MX3DTeeth&) = delete;
    MX3DTeeth& operator=(const MX3DTeeth&) = delete;

    std::shared_ptr<MX3DTeeth> copy() const;

    static QString className() { return QStringLiteral("MX3DTeeth"); }
    QString archiveClassName() const override { return className(); }
    void encode(platform::KeyedArchiver& archiver) const override;
    void decode(const platform::KeyedUnarchiver& unarchiver) override;

    // Jaw, count and shape.
    bool isMaxillary = true;
    int numberOfTeeth = 14;
    QString toothShapeNumber = QStringLiteral("1");

    // Layout settings.
    bool isScaleAuto = true;
    double xOffset = 0.0, yOffset = 0.0, zOffset = 0.0, midOffset = 0.0;
    double xTilt = 0.0, yTilt = 0.0;
    double interProximalOffset = 0.0;
    double size = 0.0;
    double scale = 1.0;
    double autoScale = 1.0;
    double smoothZCoefficient = 0.0;
    double speeOffset = 0.0;
    double interIncisalZLevel = 0.0;
    double incisorsZLevel = 0.0;
    double incisorsVersionAngleLevel = 0.0;
    double postTeethVersionAngleLevel = 0.0;

    // The tooth-arch curve (owned; none when unset).
    std::unique_ptr<CPRCurvedPath> curvedPath;

    // Per-tooth tables.
    QVariantMap xOffsetsDictionary;
    QVariantMap toothPropsDictionary;
    QVariantMap toothExtraPropsDictionary;
    QVariantList widths;
    double widthSum = 0.0;

    // Gum bar and connectors.
    bool showGum = false;
    double gumDistalOffset = 2.0;
    double gumVWidth = 0.0, gumLWidth = 0.0, gumHeight = 0.0, gumDepth = 0.0;
    QVariantList gumToothVWidths, gumToothLWidths, gumToothDepths, gumToothHeights;
    QVariantList gumInterdentalVWidths, gumInterdentalLWidths, gumInterdentalDepths, gumInterdentalHeights;
    bool hasAnchorPinConnectors = false;
    bool anchorPinConnectorsAttached = false;

    // Sets the keys 11 to 17, 21 to 27 and "0" of xOffsetsDictionary to 0; other keys stay.
    void resetOffsetsDictionary();
};

using MX3DTeethPtr = std::shared_ptr<MX3DTeeth>;

}  // namespace mx
