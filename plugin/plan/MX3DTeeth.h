#pragma once
// The record of the 3D tooth arch of one jaw: the settings from which the arch of teeth is laid out
// along its curve, the curve itself, the per-tooth tables of the last layout and the gum-bar
// settings. It computes no geometry.
//
// The 3D view holds one current record (SRViewMXTooth::get3DTeeth); the planning archive stores it
// whole (record class "MX3DTeeth") and the undo manager keeps copies of it.
//
// Fields (lengths in millimetres), with their values at creation and after reset():
//
//     jaw and shape     isMaxillary (true), numberOfTeeth (14), toothShapeNumber ("1"); reset()
//                       keeps all three
//     layout            isScaleAuto (true), xOffset, yOffset, zOffset, midOffset, xTilt, yTilt,
//                       interProximalOffset, size, smoothZCoefficient, speeOffset,
//                       interIncisalZLevel, incisorsZLevel, incisorsVersionAngleLevel,
//                       postTeethVersionAngleLevel (0); scale, autoScale (1)
//     curves            curvedPath: the 15-node tooth-arch curve; userCurvedPath: the curve through
//                       the teeth-path points; gumCurvedPath, gumCurvedPath2 .. gumCurvedPath5: the
//                       gum-bar curves (host curves, owned; none when unset). reset() drops the first
//                       two and keeps the gum curves.
//     per-tooth tables  xOffsetsDictionary (tooth number -> offset; "0", 11..17 and 21..27 at 0),
//                       toothPropsDictionary, toothExtraPropsDictionary (tooth number -> list of
//                       10 numbers), actorForToothNumber (tooth number -> index of the tooth in the
//                       3D view's arch teeth), widths (list of numbers), widthSum (0)
//     gum bar           showGum (false; reset() keeps it), gumDistalOffset (2), gumVWidth,
//                       gumLWidth, gumHeight, gumDepth (0); per tooth gumToothVWidths,
//                       gumToothLWidths, gumToothDepths, gumToothHeights; per gap
//                       gumInterdentalVWidths, gumInterdentalLWidths, gumInterdentalDepths,
//                       gumInterdentalHeights (lists of numbers, empty)
//     connectors        hasAnchorPinConnectors, anchorPinConnectorsAttached (false)
//
// A tooth number is the two-digit FDI string of an arch position (11..17, 21..27, 31..37, 41..47).
// The record refers to the built tooth actors only by tooth number and index
// (actorForToothNumber), never by handle: a copy kept for undo then holds nothing that a rebuild of
// the arch can free.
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
// "_gumDepth". On reading:
//   - the tooth count is truncated to an int; a count that is not finite or lies outside 2..14
//     (the counts the arch builder lays out) reads as 14;
//   - "_scale" and "_autoScale2" read 1 when missing or 0;
//   - a missing "_toothShapeNumber" reads "" (the wax-up shell shapes);
//   - "_showGum" reads as stored; a plan written without it reads true (the gum bar shown);
//   - other missing keys read 0 / false / empty;
//   - a value outside what the tooth window and the arch layout ever write comes from a damaged
//     file and takes its value of a new record (the tooth count 14, the scales 1, the gum distal
//     offset 2, every other number 0), noted in repairedValues(): the curve's offsets and the
//     teeth's x offsets outside -100..100 mm; midOffset, speeOffset, the z levels and the gum
//     bar's sizes (overall and per entry) outside -50..50 mm; the tilts outside -90..90 degrees;
//     the inclination factors and the interproximal gap outside -10..10; smoothZCoefficient
//     outside 0..1; the scales outside 0.1..10; a gum entry or x offset that is no number; a
//     shape suffix of more than one character reads "1"; a custom tooth position that is not ten
//     numbers within a point's range, a turn and a scale factor is left out.
// Not stored (none or empty after reading, rebuilt by the next layout): the curves,
// toothPropsDictionary, actorForToothNumber, widths and widthSum.
//
// copy() starts from a new record and takes over everything but userCurvedPath and the gum curves
// (none in the copy, rebuilt from the teeth path and at the next gum rendering) and gumDistalOffset
// (2 in the copy). Curves are copied; tables are value containers, so later changes of either
// record do not reach the other.
//
// Main thread.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "platform/KeyedArchive.h"

class CPRCurvedPath;

namespace mx {

template <class R>
class RecordFields;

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
    // What the last decode could not take, one entry per value; empty for a record that was not
    // read from a file.
    const QStringList& repairedValues() const { return repairedValues_; }
    // The fields, declared once (plugin/plan/RecordFields.h): the copy, the archive's encoding and
    // decoding and the limit check are derived from them.
    static const RecordFields<MX3DTeeth>& fields();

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

    // Curves (owned; none when unset).
    std::unique_ptr<CPRCurvedPath> curvedPath;
    std::unique_ptr<CPRCurvedPath> userCurvedPath;
    std::unique_ptr<CPRCurvedPath> gumCurvedPath, gumCurvedPath2, gumCurvedPath3, gumCurvedPath4, gumCurvedPath5;

    // Per-tooth tables.
    QVariantMap xOffsetsDictionary;
    QVariantMap toothPropsDictionary;
    QVariantMap toothExtraPropsDictionary;
    QMap<QString, int> actorForToothNumber;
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

    // The tooth counts the arch builder lays out; a stored count outside them reads as the default.
    static constexpr int kMinimumNumberOfTeeth = 2;
    static constexpr int kMaximumNumberOfTeeth = 14;
    static constexpr int kDefaultNumberOfTeeth = 14;

    // Back to the defaults of the layout: see the field list above for what stays.
    void reset();

    // Sets the keys 11 to 17, 21 to 27 and "0" of xOffsetsDictionary to 0; other keys stay.
    void resetOffsetsDictionary();

    // Brings every per-tooth gum list to numberOfTeeth entries and every per-gap list to
    // numberOfTeeth + 1 (tooth lists first), keeping the existing values centred.
    void checkGumShapeArrays();

    // The size check of one list: entries of 0.0 are added front first, then back, alternating,
    // while it is too short; entries are removed first, then last, alternating, while it is too
    // long. A count below zero is taken as zero. 4 -> 7 entries: 0, 0, a, b, c, d, 0; 7 -> 4: the
    // first two and the last go.
    static void checkGumShapeArray(QVariantList& list, int numberOfTeeth, bool interdental);

    // The eight gum lists (tooth lists L, V, depth, height, then gap lists V, L, depth, height),
    // the four tooth lists and the four gap lists: the record's own lists, not copies.
    QList<QVariantList*> gumShapeArrays();
    QList<QVariantList*> gumToothShapeArrays();
    QList<QVariantList*> gumInterdentalShapeArrays();

private:
    QStringList repairedValues_;
};

using MX3DTeethPtr = std::shared_ptr<MX3DTeeth>;

}  // namespace mx
