#pragma once
// The 3D tooth shapes: shape numbers, their STL resources in the plug-in bundle's folder "teeth",
// the standard mesio-distal widths, and a cache that reads each shape once.
//
// A shape number is a string of two or three characters: the FDI tooth number (quadrant 1 to 4,
// 1 and 2 upper; position 1 central incisor ... 8 third molar), then an optional shape digit:
//   none wax-up shell "nn", "1" crown "nnp", "2" pontic "nnb", "3" denture "nna",
//   "8" extractor "ExtractorAntSup" / "ExtractorAntInf" (positions 1 to 3, upper / lower) or
//       "ExtractorPostSup" / "ExtractorPostInf" (positions 4 to 8),
//   "9" wedge "wedgeAnt" (positions 1 to 3) or "wedge" (positions 4 to 8),
//   any other character: "nn", as the shell.
// A number shorter than two or longer than three characters, or whose first two characters are
// no FDI tooth number, has no shape.
//
// Widths: position 8 has no standard width of its own; it takes the width of position 7, so that
// an extractor at position 8 is scaled to a usable size and never to nothing.
//
// Meshes are in millimetres in the tooth's frame (x mesio-distal, z along the long axis).
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx::teeth {

struct Shapes {
    // Quadrant (1 to 4) and position (1 to 8) of a shape number; 0 when its first two characters
    // are no FDI tooth number.
    static int quadrant(const QString& shapeNumber);
    static int position(const QString& shapeNumber);
    // Upper jaw: quadrant 1 or 2.
    static bool isMaxillary(const QString& shapeNumber);
    // Two or three characters, the first two an FDI tooth number.
    static bool isValidShapeNumber(const QString& shapeNumber);
    // Three or more characters ending in "8", resp. "9".
    static bool isExtractorShapeNumber(const QString& shapeNumber);
    static bool isWedgeShapeNumber(const QString& shapeNumber);

    // The STL resource name of a shape number (type "stl", folder "teeth"); empty when none.
    static QString fileNameForShapeNumber(const QString& shapeNumber);
    // The extractor and wedge resource names of a two-digit tooth number; empty when it is none.
    static QString fileNameForExtractor(const QString& toothNumber);
    static QString fileNameForWedge(const QString& toothNumber);

    // The standard width (mm) of a tooth index (position - 1) in a jaw; index 7 (position 8)
    // takes the width of index 6; 0 for any other index.
    static double widthForToothIndex(int index, bool maxillary);
    // The sum of the widths of the indices first to last, both included (0 when first > last).
    static double widthFromToothIndex(int first, int last, bool maxillary);
    // The width of the number's position in its jaw; 0 for a number without a tooth.
    static double widthForToothShapeNumber(const QString& shapeNumber);
    // The x extent an extractor of the number's position is scaled to: that width with the
    // extractor's clearance on each side (extractorWidth); 0 for a number without a tooth.
    static double extractorWidthForShapeNumber(const QString& shapeNumber);

    // A new mesh: `mesh` scaled uniformly (about the origin) so that its x extent is `width`.
    // Null, with a log line, when the mesh is null, has no x extent or the width is not positive.
    static vtkSmartPointer<vtkPolyData> scaledToWidth(vtkPolyData* mesh, double width);
};

// Reads the tooth shapes of a bundle, each resource once, and hands out the mesh read: shared by
// every caller and never to be modified (copy or transform it into a mesh of your own). Any thread.
class ShapeCache {
public:
    // The path of a tooth shape resource of the folder "teeth" by its name; empty when missing.
    using Resolver = std::function<QString(const QString& name)>;

    explicit ShapeCache(Resolver pathForResource);
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // The shape of a shape number; null when it has none (logged as a missing resource).
    vtkSmartPointer<vtkPolyData> shapeForShapeNumber(const QString& shapeNumber);
    // The shape of a resource of the folder "teeth". Null, with the error line "missing STL
    // ressource" at every call, when the resource is missing or unreadable; null, with an error
    // line at every call, when its mesh has no x extent (it could never be scaled to a tooth's
    // width). A refused or missing resource is not looked for again.
    vtkSmartPointer<vtkPolyData> shapeForResource(const QString& name);

    // How many files have been read so far.
    std::size_t filesRead() const;

    // The resources that could not be read or were refused and that no one has been told of yet,
    // in name order; each is answered once (the caller tells the user).
    QStringList takeUnreportedFailures();

    // Far more triangles than any tooth shape has; a count above it is a damaged file.
    static constexpr std::uint32_t kMaximumTriangles = 1'000'000;
    // A tooth, roots included, is at most about 30 mm long: every point of a tooth shape lies
    // within 50 mm of the shape's origin on each axis (mm).
    static constexpr float kMaximumCoordinate = 50.0f;

    // Reads a binary STL tooth shape after checking its size against its triangle count: the
    // merged mesh, or null when the file is missing, not such a file, holds no triangle, more than
    // `maximumTriangles` or a coordinate that is not finite or beyond kMaximumCoordinate (a shape
    // outside a tooth's size). No log line.
    static vtkSmartPointer<vtkPolyData> readShapeFile(const QString& path,
                                                      std::uint32_t maximumTriangles = kMaximumTriangles);

private:
    const Resolver pathForResource_;
    mutable std::mutex mutex_;
    struct Entry {
        vtkSmartPointer<vtkPolyData> mesh;
        std::string failure;  // the error line logged at every call when there is no mesh
    };
    std::map<QString, Entry> shapes_;
    std::size_t filesRead_ = 0;
    std::set<QString> unreported_;
};

}  // namespace mx::teeth
