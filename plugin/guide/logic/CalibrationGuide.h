#pragma once
// The calibration guide: a printable block with five through-holes whose diameters grow in steps of
// 0.5 % above a drill sleeve's inner diameter, and a pocket for each radiographic marker ball size
// in the middle of its two end faces. The dentist prints it, tries the sleeve (or the drill) in each
// hole and learns which widening suits the printer.
//
// Everything here is widget-free and runs on any thread: the diameter entry's reading, the block's
// geometry, the voxel build of its mesh (cancellable through the volume context's guide-build flag)
// and the one-page A4 report.
#include <QDateTime>
#include <QString>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <optional>
#include <string>
#include <vector>

#include "plugin/volume/MXVolumeContext.h"

class vtkPolyData;

namespace mx::guide {

struct CalibrationHole {
    double fit = 0.0;     // widening over the nominal radius (0.04 is 4 %)
    double radius = 0.0;  // mm
    double x = 0.0;       // centre line at (x, depth / 2), parallel to z
};

// The block and its holes for a nominal inner radius (all lengths in mm). The block spans
// (0, 0, 0) to (length, depth, height); every hole has a 3 mm wall to its neighbours and to both
// ends of the block.
struct CalibrationGeometry {
    static constexpr double kBaseFit = 0.04;
    static constexpr double kFitStep = 0.005;
    static constexpr double kWall = 3.0;
    static constexpr double kHeight = 7.0;
    static constexpr int kHoles = 5;

    double radius = 0.0;
    std::vector<CalibrationHole> holes;
    double length = 0.0;
    double depth = 0.0;
    double height = kHeight;
    // The marker pockets: the small ball's at the middle of the face x = 0, the large one's at the
    // middle of the face x = length; both radii widened by the sleeves' default fit factor.
    double smallPocketRadius = 0.0;
    double largePocketRadius = 0.0;
    double smallPocketCentre[3] = {0, 0, 0};
    double largePocketCentre[3] = {0, 0, 0};

    static CalibrationGeometry forInnerRadius(double radius, int holes = kHoles);
    // The block as a closed triangulated surface.
    vtkSmartPointer<vtkPolyData> blockMesh() const;
    // The capped tube cut for hole i, from z = -1 to z = height + 1 (55 sides).
    vtkSmartPointer<vtkPolyData> holeMesh(int i) const;
    // A pocket's sphere (45 x 45).
    static vtkSmartPointer<vtkPolyData> pocketMesh(const double centre[3], double radius);
};

// The texts of a calibration build, as the report and the information alert show them.
struct CalibrationTexts {
    QString innerDiameter;  // "5.00"
    QString list;           // "5.20mm - 4.0% \n" per hole
    QString indentedList;   // the same, each line after seven spaces
    QString size;           // "Width:44.3mm Length:11.3mm Height:7.0mm" (the mesh's extents)
};

struct CalibrationBuild {
    enum class Outcome { Made, TooBig, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    vtkSmartPointer<vtkPolyData> mesh;
    double spacing[3] = {0, 0, 0};  // the grid spacing in use
    CalibrationTexts texts;
    // A build that stopped on an error it threw (Failed): what stopped it ("not enough memory").
    // Empty otherwise.
    std::string error;
};

class CalibrationGuide {
public:
    // The grid spacing asked for; the memory budget may make it coarser (down to 1 mm).
    static constexpr double kSpacing = 0.03;

    // The inner diameter typed by the dentist, in mm: digits, optionally a "." or "," and more
    // digits, optionally followed by blanks and a unit ("5.25mm", "5.5 ", "4,5"). Nothing for any
    // other text or for a value outside (0, 10).
    static std::optional<double> parseInnerDiameter(const QString& text);

    // Formatter A (two fraction digits) and B (one), both rounding ties down, in the user's locale.
    static QString twoDigits(double value);
    static QString oneDigit(double value);
    // One list line: "5.20mm - 4.0% \n" (indented: after seven spaces).
    static QString listLine(const CalibrationHole& hole, bool indented);
    // The texts of a geometry; the size from the mesh's bounds (empty without a mesh).
    static CalibrationTexts texts(const CalibrationGeometry& geometry, vtkPolyData* mesh);

    // Builds the guide's mesh for an inner radius on a voxel grid of `spacing` (kSpacing on every
    // axis unless given). TooBig after the context's "Not Enough Memory" alert; Cancelled as soon
    // as the context's guide-build flag is seen; Failed without a mesh, or with `error` when the work
    // threw (nothing of it is left behind).
    static CalibrationBuild build(double radius, MXVolumeContext& context, const double* spacing = nullptr);

    // ---- The report ----
    // Its title ("\n\n\n\n       MAXILLON - CALIBRATION REPORT\n\n\n"), set in bold.
    static QString reportTitle();
    // The whole text: title, "       Date:", the date in the user's locale, the inner diameter,
    // the indented list and the size; with a guide file, then the STL file it belongs to and the
    // SHA-256 of its contents (lower-case hexadecimal).
    static QString reportText(const QString& innerDiameter, const QString& indentedList, const QString& size,
                              const QDateTime& date, const QString& guideFileName = QString(),
                              const QString& guideDigest = QString());
    // The report's path beside an STL path: ".pdf" appended without an extension, a ".pdf" path
    // unchanged, any other extension replaced.
    static QString reportPath(const QString& stlPath);
    // Lays the text out on one A4 page (the title bold, the rest regular, 11 points) and writes it
    // as PDF to `path`, replacing an older file only once the whole document is written. False on
    // failure (logged; `error` says why).
    // With a guide file, its name and digest (those the text holds) are set in a fixed-width font
    // and listed in the document's metadata.
    static bool writeReport(const QString& text, const QString& path, QString* error = nullptr, const QString& guideFileName = QString(),
                            const QString& guideDigest = QString());
    // The same page written straight to `path` (the temporary file of a set written together).
    static bool renderReport(const QString& text, const QString& path, QString* error, const QString& guideFileName = QString(),
                             const QString& guideDigest = QString());
    // The information alert's message after a build whose STL and report were written.
    static QString informationMessage(const CalibrationTexts& texts);
};

}  // namespace mx::guide
