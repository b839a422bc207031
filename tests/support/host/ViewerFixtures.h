#pragma once
// Series in memory for the viewer, reformation and surface tests and benchmarks: the jaw phantom,
// or a small volume with chosen values, laid out as the DICOM reader lays out a loaded series (one
// pixel block, slices in order, each slice knowing its list and index).
#include <QString>
#include <vtkSmartPointer.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/dicom/DicomSeriesReader.h"
#include "host/imaging/N3Geometry.h"
#include "tools/phantom/Phantom.h"

class vtkImageData;

namespace viewerfx {

struct SeriesSpec {
    int columns = 16;
    int rows = 12;
    int slices = 6;
    double pixelSpacingX = 0.5;
    double pixelSpacingY = 0.5;
    double sliceSpacing = 1.0;
    double origin[3] = {-4.0, -3.0, 10.0};
    QString uidStem = QStringLiteral("1.2.826.0.1.3680043.9.7002.1");
    QString patientName = QStringLiteral("Viewer^Test");
    // Value of voxel (x, y, slice); default 100 * slice + 10 * y + x.
    std::function<float(int, int, int)> value;
};

// A series with one file record per slice (pixel ratio, slice thickness, interval and location
// set as the reader sets them).
DicomSeries makeSeries(const SeriesSpec& spec);

// The phantom's slices in patient space (axial) as one pixel block, in the order given by `order`
// (slice indexes; empty: every slice in order). Each slice has the phantom's pixel spacing, its own
// slice position as origin, the slice spacing as thickness, and knows its list and index.
std::shared_ptr<DCMPixList> phantomPixList(const mx::phantom::Volume& volume, std::vector<int> order = {});

// The phantom as a loaded series (HU values, the phantom's geometry and identifiers).
DicomSeries phantomSeries(const mx::phantom::Parameters& parameters, mx::phantom::Volume* volumeOut = nullptr);

// The phantom of the curved-reformation tests: 160 x 160 x 70 voxels at 0.5 mm, generated once per
// test program (generating it is the slow part).
mx::phantom::Parameters cprPhantomParameters();

struct SharedPhantom {
    DicomSeries series;
    mx::phantom::Volume volume;
};
const SharedPhantom& cprPhantom();

inline N3Vector toN3(const mx::phantom::Point3& p) { return N3VectorMake(p.x, p.y, p.z); }

// `count` nodes along the phantom's arch, `buccal` mm off its centre line (buccal side positive),
// at the bone's mid-height plus `zOffset`, from the right end to the left end over 90 % of the
// arch (one node: the arch's middle).
std::vector<N3Vector> archNodes(const mx::phantom::Geometry& geometry, int count, double buccal = 0.0,
                                double zOffset = 0.0);

// The benchmarks' arch curve of 120 mm centred on the arch's midline at the bone's mid-height: 13
// nodes, every 10 mm of arch coordinate (the arch continues straight beyond its ends).
std::vector<N3Vector> benchCurveNodes(const mx::phantom::Geometry& geometry);

// The phantom's HU values as a vtkImageData of its grid (origin, pixel and slice spacing), for
// comparisons with VTK's filters. The values are not copied: `volume` must outlive the image.
vtkSmartPointer<vtkImageData> phantomImage(const mx::phantom::Volume& volume);

}  // namespace viewerfx
