// The calibration guide: entry reading, geometry, voxel build and report.
#include "plugin/guide/logic/CalibrationGuide.h"

#include <QRegularExpression>

#include <vtkCellArray.h>
#include <vtkGeometryFilter.h>
#include <vtkHexahedron.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>
#include <vtkUnstructuredGrid.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/AtomicFile.h"
#include "platform/Formatting.h"
#include "platform/QtLog.h"
#include "plugin/models/logic/MXDrillReport.h"
#include "plugin/models/logic/MXMeshUtilities.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/volume/MXGridMemory.h"
#include "plugin/volume/MXVolumeToolkit.h"

namespace mx::guide {

namespace {

// Builds a printable test block from a sleeve's inner radius and writes up the result. The radius
// first becomes pure numbers (hole positions, block size, pocket centres), and the mesh functions
// turn those into closed surfaces. The build then writes the block into a voxel grid, subtracts
// the holes and the two pockets, and extracts one mesh from what is left. Cancellation is polled
// through the volume context between these steps, and exceptions end as a failed result instead of
// leaving the build. The list and size texts made from the geometry and the mesh feed both the
// report and the information message.
const QString indent = QStringLiteral("       ");

// The smart pointer takes its own reference to the output, so the mesh outlives the filter, which
// is destroyed on return.
vtkSmartPointer<vtkPolyData> triangulated(vtkPolyData* mesh) {
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputData(mesh);
    triangles->Update();
    vtkSmartPointer<vtkPolyData> out = triangles->GetOutput();
    return out;
}

}  // namespace

// ---- Geometry ----

CalibrationGeometry CalibrationGeometry::forInnerRadius(double radius, int count) {
    // For radius 2.5 the five fits run from 0.04 to 0.06 and the hole radii from 2.6 to 2.65. The
    // length comes to 44.25: one starting wall, then a diameter and a wall per hole.
    CalibrationGeometry g;
    g.radius = radius;
    g.length = kWall;
    for (int i = 0; i < count; ++i) {
        CalibrationHole hole;
        hole.fit = kBaseFit + kFitStep * i;
        hole.radius = radius + radius * hole.fit;
        // The first centre is one wall plus its own radius from x = 0. Later ones add the previous
        // centre, its radius, a wall and the new radius: with 2.6 and 2.6125 the centres are 5.6
        // and 13.8125. The test on i also keeps back() from being called on an empty vector.
        hole.x = i == 0 ? kWall + hole.radius : g.holes.back().x + g.holes.back().radius + kWall + hole.radius;
        g.length += 2.0 * hole.radius + kWall;
        g.holes.push_back(hole);
    }
    // A radius one step beyond the last sets the depth.
    const double beyond = radius + radius * (kBaseFit + kFitStep * count);
    // With radius 2.5 and five holes the fit beyond the last is 0.065, so the radius is 2.6625 and
    // the depth 11.325. Even the widest hole thus keeps slightly more than a wall to the front and
    // back faces.
    g.depth = 2.0 * (beyond + kWall);
    const double factor = double(MXDefaultDrillSleeveInnerFitFactor);
    g.smallPocketRadius = 2.0 * factor;
    g.largePocketRadius = 2.5 * factor;
    // The pointers lead into g itself, so the loop writes both centres in place. It needs the
    // depth, which is why it comes after that is set; x differs per pocket and follows below.
    for (double* centre : {g.smallPocketCentre, g.largePocketCentre}) {
        centre[1] = g.depth / 2.0;
        centre[2] = g.height / 2.0;
    }
    g.smallPocketCentre[0] = 0.0;
    g.largePocketCentre[0] = g.length;
    return g;
}

vtkSmartPointer<vtkPolyData> CalibrationGeometry::blockMesh() const {
    const double L = length, D = depth, H = height;
    // VTK's hexahedron order: the four bottom corners around the face, then the four top corners
    // in the same sequence. Another order would twist the cell and its faces.
    const double corners[8][3] = {{0, 0, 0}, {L, 0, 0}, {L, D, 0}, {0, D, 0}, {0, 0, H}, {L, 0, H}, {L, D, H}, {0, D, H}};
    vtkNew<vtkPoints> points;
    vtkNew<vtkHexahedron> hexahedron;
    for (int i = 0; i < 8; ++i) {
        points->InsertNextPoint(corners[i]);
        hexahedron->GetPointIds()->SetId(i, i);
    }
    vtkNew<vtkUnstructuredGrid> grid;
    grid->SetPoints(points);
    grid->InsertNextCell(hexahedron->GetCellType(), hexahedron->GetPointIds());
    vtkNew<vtkGeometryFilter> surface;
    surface->SetInputData(grid);
    surface->Update();
    return triangulated(surface->GetOutput());
}

vtkSmartPointer<vtkPolyData> CalibrationGeometry::holeMesh(int i) const {
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
    // caught too.
    const CalibrationHole& hole = holes.at(size_t(i));
    // The tube overshoots the block by 1 mm at top and bottom, so its caps lie outside the
    // material and the cut goes right through instead of ending on a face.
    const double p1[3] = {hole.x, depth / 2.0, -1.0};
    const double p2[3] = {hole.x, depth / 2.0, height + 1.0};
    return MXMeshUtilities::tubeLight(hole.radius, 55, p1, p2);
}

// The centres passed by the build lie on the end faces, so only the half of the sphere inside the
// block removes material, leaving a hemispherical recess.
vtkSmartPointer<vtkPolyData> CalibrationGeometry::pocketMesh(const double centre[3], double radius) {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetCenter(centre[0], centre[1], centre[2]);
    sphere->SetRadius(radius);
    sphere->SetThetaResolution(45);
    sphere->SetPhiResolution(45);
    sphere->Update();
    return triangulated(sphere->GetOutput());
}

// ---- Texts ----

std::optional<double> CalibrationGuide::parseInnerDiameter(const QString& text) {
    // Digits with an optional fraction after "." or ",", then blanks and a unit at most.
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d*)(?:[.,](\\d*))?\\s*(?:[A-Za-z]+\\s*)?$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QString whole = match.captured(1), fraction = match.captured(2);
    // Both groups may be empty in a match, so a blank entry, a lone "." or just "mm" reaches this
    // point and is turned down here.
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = ((whole.isEmpty() ? QStringLiteral("0") : whole) + QStringLiteral(".") +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction))
                             .toDouble(&ok);
    if (!ok || !(value > 0.0 && value < 10.0)) return std::nullopt;
    return value;
}

QString CalibrationGuide::twoDigits(double value) {
    return platform::formatNumber(value, QStringLiteral("#0.00"), platform::NumberLocale::User, platform::Rounding::HalfDown);
}

QString CalibrationGuide::oneDigit(double value) {
    return platform::formatNumber(value, QStringLiteral("#0.0"), platform::NumberLocale::User, platform::Rounding::HalfDown);
}

QString CalibrationGuide::listLine(const CalibrationHole& hole, bool indented) {
    // Both values go into a single arg call. The "%" before the blank is no placeholder and stays
    // as text: radius 2.6 and fit 0.04 give 5.20 and 4.0 in a locale with a decimal point.
    return (indented ? indent : QString()) +
           QStringLiteral("%1mm - %2% \n").arg(twoDigits(2.0 * hole.radius), oneDigit(hole.fit * 100.0));
}

CalibrationTexts CalibrationGuide::texts(const CalibrationGeometry& geometry, vtkPolyData* mesh) {
    CalibrationTexts texts;
    texts.innerDiameter = twoDigits(2.0 * geometry.radius);
    for (const CalibrationHole& hole : geometry.holes) {
        texts.list += listLine(hole, false);
        texts.indentedList += listLine(hole, true);
    }
    // An empty mesh has no meaningful bounds, so the size stays empty. Otherwise it is measured on
    // the voxel-built mesh and can differ slightly from the computed geometry. Width is the x
    // extent, Length y and Height z.
    if (mesh && mesh->GetNumberOfPoints() > 0) {
        double b[6];
        mesh->GetBounds(b);
        texts.size = QStringLiteral("Width:%1mm Length:%2mm Height:%3mm")
                         .arg(oneDigit(b[1] - b[0]), oneDigit(b[3] - b[2]), oneDigit(b[5] - b[4]));
    }
    return texts;
}

// ---- Build ----

namespace {
CalibrationBuild buildGuide(double radius, MXVolumeContext& context, const double* spacing);
}  // namespace

CalibrationBuild CalibrationGuide::build(double radius, MXVolumeContext& context, const double* spacing) {
    try {
        return buildGuide(radius, context, spacing);
    } catch (...) {
        // A fresh result is returned, so no mesh, spacing or texts from the interrupted build
        // reach the caller.
        CalibrationBuild failed;
        failed.outcome = CalibrationBuild::Outcome::Failed;
        failed.error = platform::describeException(std::current_exception());
        platform::logError("Calibration Drill Guide not built: " + failed.error);
        return failed;
    }
}

namespace {

CalibrationBuild buildGuide(double radius, MXVolumeContext& context, const double* spacing) {
    using CG = CalibrationGuide;
    CalibrationBuild result;
    const CalibrationGeometry geometry = CalibrationGeometry::forInnerRadius(radius);
    // Sets the outcome as a side effect, so a true answer must be followed by returning the
    // result. The cutting steps below query the context directly and merely skip their work; the
    // outcome is settled once after them.
    const auto cancelled = [&] {
        if (!context.drillGuideCancelled()) return false;
        result.outcome = CalibrationBuild::Outcome::Cancelled;
        platform::log("Calibration Drill Guide cancelled");
        return true;
    };
    vtkSmartPointer<vtkPolyData> block = geometry.blockMesh();
    MXVolumeToolkit toolkit(context);
    double bounds[6], maxSpacing[3];
    double used[3] = {CG::kSpacing, CG::kSpacing, CG::kSpacing};
    // A given spacing must point to three doubles, one per axis.
    if (spacing) std::memcpy(used, spacing, sizeof used);
    // The size is in bytes, hence the division by the float size below. At 0.03 mm the block for a
    // 5 mm diameter alone spans about 130 million voxels, some 520 MB.
    const uint64_t size = toolkit.dataSizeAndBounds(bounds, maxSpacing, block, used, 1.0);
    // The grid is freed on every path, a throw included, until the mesher takes it.
    std::unique_ptr<float, void (*)(void*)> grid(size ? allocateZeroedGrid(size / sizeof(float)) : nullptr, std::free);
    // Reached both for a size of zero, where nothing is allocated, and for a failed allocation.
    if (!grid) {
        if (context.alert) context.alert("Not Enough Memory", "The Model Size is out of range.");
        platform::logError("Unable to build data volume");
        result.outcome = CalibrationBuild::Outcome::TooBig;
        return result;
    }
    std::memcpy(result.spacing, used, sizeof used);
    // The block has to be in the grid before any cut, since the holes and pockets are taken out of
    // it. All steps share the same bounds and spacing so that they address the same voxels.
    toolkit.addToBlankVolumeData(grid.get(), block, bounds, used);
    if (context.stageReached) context.stageReached("Calibration block written");
    for (int i = 0; i < int(geometry.holes.size()) && !context.drillGuideCancelled(); ++i) {
        const CalibrationHole& hole = geometry.holes[size_t(i)];
        platform::log(QStringLiteral("current fit : %1").arg(platform::formatCFloat(hole.fit)));
        platform::log(QStringLiteral("current realInnerDiameter : %1").arg(platform::formatCFloat(2.0 * hole.radius)));
        toolkit.substractToVolumeData(grid.get(), geometry.holeMesh(i), bounds, used);
    }
    if (!context.drillGuideCancelled()) {
        toolkit.substractToVolumeData(grid.get(), CalibrationGeometry::pocketMesh(geometry.smallPocketCentre, geometry.smallPocketRadius),
                                      bounds, used);
    }
    if (!context.drillGuideCancelled()) {
        toolkit.substractToVolumeData(grid.get(), CalibrationGeometry::pocketMesh(geometry.largePocketCentre, geometry.largePocketRadius),
                                      bounds, used);
    }
    if (context.stageReached) context.stageReached("Calibration pockets cut");
    if (cancelled()) return result;
    // The mesher takes the grid and frees it on every path. The calibration block fits no scan:
    // a large grid may be meshed from every second voxel (the hole walls stay on the fine surface).
    toolkit.setMeshFromEverySecondVoxel(true);
    // release() empties the unique_ptr, so the grid is not freed a second time; it must not be
    // touched after this call.
    vtkSmartPointer<vtkPolyData> mesh = toolkit.polydataFromVolumeData2(grid.release(), bounds, used, 1000.0f, true);
    // Asked again because meshing may take long, and before the mesh is tested, so that a
    // cancelled run without a mesh counts as Cancelled and not as Failed.
    if (cancelled()) return result;
    if (!mesh || mesh->GetNumberOfPoints() == 0) {
        platform::logError("Calibration Drill Guide : no mesh");
        // Here the error text stays empty, which tells this case from a build that threw.
        result.outcome = CalibrationBuild::Outcome::Failed;
        return result;
    }
    platform::log(QStringLiteral("Calibration polydata before volume generation : Width:%1mm Length:%2mm Height:%3mm")
                      .arg(CG::twoDigits(geometry.length), CG::twoDigits(geometry.depth), CG::twoDigits(geometry.height)));
    result.mesh = mesh;
    result.texts = CG::texts(geometry, mesh);
    result.outcome = CalibrationBuild::Outcome::Made;
    return result;
}

}  // namespace

// ---- Report ----

QString CalibrationGuide::reportTitle() { return QStringLiteral("\n\n\n\n") + indent + QStringLiteral("MAXILLON - CALIBRATION REPORT\n\n\n"); }

QString CalibrationGuide::reportText(const QString& innerDiameter, const QString& indentedList, const QString& size,
                                     const QDateTime& date, const QString& guideFileName, const QString& guideDigest) {
    QString body = QStringLiteral(
                       "       Drill Sleeve Inner Diameter:\n%1mm\n\n       Generated Diameters / Engineering Fit:\n%2\n\n"
                       "       Calibration Drill Guide Size:\n%3\n")
                       .arg(innerDiameter, indentedList, size);
    if (!guideFileName.isEmpty())
        body += QStringLiteral("\n       Calibration Drill Guide File:\n%1\n       SHA-256:\n%2\n").arg(guideFileName, guideDigest);
    // One arg call fills all three places, so percent signs inside the body, from the fit list or
    // a file name, are not taken for placeholders. Chained calls would scan them again.
    return QStringLiteral("%1       Date:\n%2\n\n\n%3").arg(reportTitle(), platform::localizedDateTimeString(date), body);
}

QString CalibrationGuide::reportPath(const QString& stlPath) { return MXDrillReport::pdfPathForPath(stlPath); }

namespace {
MXDrillReport::NamedFiles guideFile(const QString& name, const QString& digest) {
    // Without a name the digest is ignored and no file is listed, matching the report text, which
    // then leaves out the file section.
    if (name.isEmpty()) return {};
    return MXDrillReport::NamedFiles{{name, digest}};
}
}  // namespace

bool CalibrationGuide::writeReport(const QString& text, const QString& path, QString* error, const QString& guideFileName,
                                   const QString& guideDigest) {
    // The title's characters bold, the rest regular.
    return MXDrillReport::writePagePDF(text, int(reportTitle().size()), QStringLiteral("Calibration Report"), path, error,
                                       guideFile(guideFileName, guideDigest));
}

bool CalibrationGuide::renderReport(const QString& text, const QString& path, QString* error, const QString& guideFileName,
                                    const QString& guideDigest) {
    // Takes the same title length, document title and file list as writeReport; keep the two alike
    // so both routes give the same page.
    return MXDrillReport::renderPagePDF(text, int(reportTitle().size()), QStringLiteral("Calibration Report"), path, error,
                                        guideFile(guideFileName, guideDigest));
}

QString CalibrationGuide::informationMessage(const CalibrationTexts& texts) {
    // Uses the list without indentation. Each of its lines already ends in a newline, so the one
    // after it in the pattern makes a blank line.
    return QStringLiteral(
               "Drill Sleeve Inner Diameter: \n%1mm \n\nGenerated Diameters / Engineering Fit:\n%2\nCalibration Drill Guide "
               "Size:\n%3\n\nA pdf file with these informations has been generated.\n")
        .arg(texts.innerDiameter, texts.list, texts.size);
}

}  // namespace mx::guide
