/*
 * Turns tooth shape numbers into mesh file names and standard widths, and loads, checks and caches
 * the meshes. The first digit of a number is the quadrant, the second the position, and an
 * optional third character the kind of shape. shapeForShapeNumber() derives the name and
 * shapeForResource() resolves and reads it on the first request, keeping failures as well as
 * meshes, so a name is not tried twice by one cache. The cached mesh is shared; scaledToWidth()
 * produces a separate scaled one.
 */
#include "plugin/teeth/logic/TeethShapes.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include <vtkSTLReader.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "platform/Log.h"
#include "plugin/teeth/logic/ToothShapeKinds.h"

namespace mx::teeth {

namespace {

// Standard mesio-distal widths (mm) by tooth index (position - 1), positions 1 to 7.
constexpr std::array<double, 7> kMaxillaryWidths = {6.61, 5.91, 7.3, 6.32, 6.27, 9.67, 9.0};
constexpr std::array<double, 7> kMandibularWidths = {4.87, 5.48, 6.48, 6.26, 6.98, 11.63, 9.33};

// Binary STL: an 80-byte header, a 32-bit triangle count, then 50 bytes per triangle (normal,
// three vertices of three 32-bit floats each, two attribute bytes).
constexpr qint64 kHeaderBytes = 84;
constexpr qint64 kTriangleBytes = 50;

// Gives -1 past the end or for a non-digit, which fails the range tests in quadrant(). The
// explicit '0' to '9' test keeps out other Unicode digits that digitValue() would convert.
int digitAt(const QString& text, int index) {
    if (index >= text.size()) return -1;
    const QChar c = text.at(index);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.digitValue() : -1;
}

std::uint32_t readUInt32(const char* bytes) {
    std::uint32_t value = 0;
    // Little-endian on any host: bytes 0C 00 00 00 give 12. The unsigned char cast stops bytes
    // from 0x80 up from being sign-extended over the others.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

float readFloat(const char* bytes) {
    const std::uint32_t bits = readUInt32(bytes);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The binary file's size matches its count, the count is at most `maximumTriangles`, the header
// cannot be taken for an ASCII file and every vertex coordinate is finite. The triangles are read
// only once the size matches the count.
bool passesPreCheck(const QString& path, quint32 maximumTriangles) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() < kHeaderBytes) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() != kHeaderBytes || header.startsWith("solid")) return false;
    const quint32 count = readUInt32(header.constData() + 80);
    if (count == 0 || count > maximumTriangles) return false;
    // 12 triangles need exactly 84 + 50 * 12 = 684 bytes; a longer file is refused like a shorter
    // one.
    if (info.size() != kHeaderBytes + kTriangleBytes * static_cast<qint64>(count)) return false;
    const QByteArray triangles = file.readAll();
    // The file may have changed since its size was taken, and the loop below indexes this buffer
    // by `count`.
    if (triangles.size() != kTriangleBytes * static_cast<qint64>(count)) return false;
    for (quint32 t = 0; t < count; ++t) {
        const char* record = triangles.constData() + kTriangleBytes * t;
        // Floats 0 to 2 are the normal, which is not checked; 3 to 11 are the three vertices, at
        // bytes 12 to 47 of the record.
        for (int v = 3; v < 12; ++v) {
            // Not finite, or beyond any tooth (NaN fails the comparison as well).
            const float coordinate = readFloat(record + 4 * v);
            if (!(std::fabs(coordinate) <= ShapeCache::kMaximumCoordinate)) return false;
        }
    }
    return true;
}

}  // namespace

// Also serves as the test for a real tooth: "18" gives 1, while "19" and "51" give 0. Characters
// after the second are ignored; isValidShapeNumber() checks the length.
int Shapes::quadrant(const QString& shapeNumber) {
    const int q = digitAt(shapeNumber, 0);
    const int p = digitAt(shapeNumber, 1);
    return (q >= 1 && q <= 4 && p >= 1 && p <= 8) ? q : 0;
}

int Shapes::position(const QString& shapeNumber) { return quadrant(shapeNumber) ? digitAt(shapeNumber, 1) : 0; }

bool Shapes::isMaxillary(const QString& shapeNumber) {
    const int q = quadrant(shapeNumber);
    return q == 1 || q == 2;
}

bool Shapes::isValidShapeNumber(const QString& shapeNumber) {
    return (shapeNumber.size() == 2 || shapeNumber.size() == 3) && quadrant(shapeNumber) != 0;
}

// Tests only the length and the last character, not whether the first two name a tooth.
bool Shapes::isExtractorShapeNumber(const QString& shapeNumber) {
    return shapeNumber.size() >= 3 && shapeNumber.endsWith(QLatin1Char(shapeKindRow(ShapeKind::Extractor).digit));
}

bool Shapes::isWedgeShapeNumber(const QString& shapeNumber) {
    return shapeNumber.size() >= 3 && shapeNumber.endsWith(QLatin1Char(shapeKindRow(ShapeKind::Wedge).digit));
}

QString Shapes::fileNameForExtractor(const QString& toothNumber) {
    // Needed before the `<= 3` test below, because position() is 0 for an invalid number and would
    // pass as a front tooth. "13" counts as front, "14" does not.
    if (quadrant(toothNumber) == 0) return {};
    return QString::fromLatin1(extractorName(position(toothNumber) <= 3, isMaxillary(toothNumber)));
}

QString Shapes::fileNameForWedge(const QString& toothNumber) {
    if (quadrant(toothNumber) == 0) return {};
    return QString::fromLatin1(wedgeName(position(toothNumber) <= 3));
}

QString Shapes::fileNameForShapeNumber(const QString& shapeNumber) {
    if (!isValidShapeNumber(shapeNumber)) return {};
    const QString tooth = shapeNumber.left(2);
    if (shapeNumber.size() == 2) return tooth;
    // A character that is no kind's digit (none beyond Latin-1 is) gives the shell.
    const ShapeKindRow& row = shapeKindOfDigit(shapeNumber.at(2).toLatin1());
    // Extractors and wedges share meshes between groups of teeth, so their names do not contain
    // the tooth number as the other kinds' names do.
    if (row.kind == ShapeKind::Extractor) return fileNameForExtractor(tooth);
    if (row.kind == ShapeKind::Wedge) return fileNameForWedge(tooth);
    return tooth + QLatin1String(row.fileSuffix);
}

double Shapes::widthForToothIndex(int index, bool maxillary) {
    // The third molar has no standard width of its own: it takes the second molar's.
    if (index == 7) index = 6;
    if (index < 0 || index > 6) return 0.0;
    return maxillary ? kMaxillaryWidths[static_cast<std::size_t>(index)]
                     : kMandibularWidths[static_cast<std::size_t>(index)];
}

// Both ends are included: 0 to 2 in the upper jaw gives 6.61 + 5.91 + 7.3 = 19.82. The sum is 0
// when `first` is greater than `last`.
double Shapes::widthFromToothIndex(int first, int last, bool maxillary) {
    double sum = 0.0;
    for (int index = first; index <= last; ++index) sum += widthForToothIndex(index, maxillary);
    return sum;
}

double Shapes::widthForToothShapeNumber(const QString& shapeNumber) {
    // Positions count from 1 and the tables from 0: "26" reads index 5, 9.67 mm, and "46" gives
    // 11.63 mm.
    const int p = position(shapeNumber);
    return p ? widthForToothIndex(p - 1, isMaxillary(shapeNumber)) : 0.0;
}

double Shapes::extractorWidthForShapeNumber(const QString& shapeNumber) { return extractorWidth(widthForToothShapeNumber(shapeNumber)); }

vtkSmartPointer<vtkPolyData> Shapes::scaledToWidth(vtkPolyData* mesh, double width) {
    if (!mesh || mesh->GetNumberOfPoints() == 0) {
        platform::logError("no tooth mesh to scale");
        return nullptr;
    }
    double bounds[6];
    mesh->GetBounds(bounds);
    const double extent = bounds[1] - bounds[0];
    // The negated comparisons also catch NaN, which would pass a plain `<= 0.0` test.
    if (!(extent > 0.0) || !std::isfinite(extent) || !(width > 0.0) || !std::isfinite(width)) {
        platform::logError("tooth mesh cannot be scaled to width " + std::to_string(width));
        return nullptr;
    }
    // One factor for all axes keeps the proportions: an extent of 5 and a width of 10 double the
    // whole mesh. Scaling is about the origin, so an off-centre mesh also moves.
    const double s = width / extent;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->Scale(s, s, s);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(mesh);
    filter->SetTransform(transform);
    filter->Update();
    auto scaled = vtkSmartPointer<vtkPolyData>::New();
    scaled->DeepCopy(filter->GetOutput());
    return scaled;
}

ShapeCache::ShapeCache(Resolver pathForResource) : pathForResource_(std::move(pathForResource)) {}

std::size_t ShapeCache::filesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filesRead_;
}

vtkSmartPointer<vtkPolyData> ShapeCache::readShapeFile(const QString& path, std::uint32_t maximumTriangles) {
    if (!passesPreCheck(path, maximumTriangles)) return nullptr;
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(QFile::encodeName(path).constData());
    reader->MergingOn();
    reader->Update();
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->ShallowCopy(reader->GetOutput());
    // Merging drops triangles whose corners coincide, so a file that passed the pre-check can
    // still end up without polygons.
    if (mesh->GetNumberOfPolys() == 0) return nullptr;
    return mesh;
}

vtkSmartPointer<vtkPolyData> ShapeCache::shapeForShapeNumber(const QString& shapeNumber) {
    const QString name = Shapes::fileNameForShapeNumber(shapeNumber);
    // An invalid number is only logged; it gets no cache entry and does not show up in
    // takeUnreportedFailures().
    if (name.isEmpty()) {
        platform::logError("missing STL ressource");
        return nullptr;
    }
    return shapeForResource(name);
}

vtkSmartPointer<vtkPolyData> ShapeCache::shapeForResource(const QString& name) {
    // Held through the read and the cell build, so threads asking for the same name cannot load it
    // twice. The resolver runs under this lock too and must not call back into the cache.
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = shapes_.find(name);
    if (found == shapes_.end()) {
        Entry entry;
        const QString path = pathForResource_ ? pathForResource_(name) : QString();
        if (!path.isEmpty()) {
            // Counts attempts, including files that are then refused, but not names without a
            // path.
            ++filesRead_;
            entry.mesh = readShapeFile(path);
        }
        if (!entry.mesh) {
            entry.failure = "missing STL ressource";
            unreported_.insert(name);
        } else {
            double bounds[6];
            entry.mesh->GetBounds(bounds);
            if (!(bounds[1] - bounds[0] > 0.0)) {
                // Scaling such a mesh to a tooth's width would divide by zero.
                entry.mesh = nullptr;
                entry.failure = "tooth shape " + name.toStdString() + " has no mesio-distal extent";
                unreported_.insert(name);
            } else {
                // Build the cell map now, on one thread, so that callers sharing the mesh on
                // several threads never start a lazy build of their own.
                entry.mesh->BuildCells();
            }
        }
        found = shapes_.emplace(name, std::move(entry)).first;
    }
    // Logged on every request for a failed name, whereas `unreported_` receives the name only
    // once, when its entry is made.
    if (!found->second.mesh) platform::logError(found->second.failure);
    return found->second.mesh;
}

// Copying and clearing under one lock hands out each failure once. The failed entry stays in
// `shapes_`, so the name is not retried.
QStringList ShapeCache::takeUnreportedFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList names(unreported_.begin(), unreported_.end());
    unreported_.clear();
    return names;
}

}  // namespace mx::teeth
