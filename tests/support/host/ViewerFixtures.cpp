/*
 * Builds image series in memory, without files, from a formula or from the generated jaw phantom,
 * and places curve nodes along the phantom's arch. In each series the slices share a single pixel
 * block, and each slice refers to its own offset in it. phantomSeries feeds the generated volume
 * through makeSeries, and cprPhantom keeps one such result for the whole program.
 */
#include "tests/support/host/ViewerFixtures.h"

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>

#include <algorithm>
#include <string>

namespace viewerfx {

DicomSeries makeSeries(const SeriesSpec& spec) {
    DicomSeries series;
    const size_t sliceSize = size_t(spec.columns) * size_t(spec.rows);
    series.volumeData = PixelData::allocate(sliceSize * size_t(spec.slices));
    for (int k = 0; k < spec.slices; ++k) {
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(spec.columns);
        pix->setPheight(spec.rows);
        // Slice k starts k whole planes into the common block, so writing through fImage below
        // fills the volume itself.
        pix->setfImage(series.volumeData, sliceSize * size_t(k));
        float* values = pix->fImage();
        // Without a value function the digits give the position: slice 2, row 3, column 4 holds
        // 234, as long as x and y stay below 10.
        for (int y = 0; y < spec.rows; ++y)
            for (int x = 0; x < spec.columns; ++x)
                values[size_t(y) * size_t(spec.columns) + size_t(x)] =
                    spec.value ? spec.value(x, y, k) : float(100 * k + 10 * y + x);
        pix->setPixelSpacingX(spec.pixelSpacingX);
        pix->setPixelSpacingY(spec.pixelSpacingY);
        pix->setPixelRatio(float(spec.pixelSpacingY / spec.pixelSpacingX));
        // Slices stack along z: from z = 5 with a spacing of 0.5, slice 4 lies at 7.
        const double origin[3] = {spec.origin[0], spec.origin[1], spec.origin[2] + k * spec.sliceSpacing};
        pix->setOriginDouble(origin);
        pix->setSliceThickness(spec.sliceSpacing);
        // A single slice has no neighbour, hence no interval.
        pix->setSliceInterval(spec.slices > 1 ? spec.sliceSpacing : 0.0);
        pix->setSliceLocation(origin[2]);
        pix->setTot(spec.slices);
        pix->setFrameNo(k);
        pix->setID(k);
        pix->setArrayPix(series.pixList, short(k));
        series.pixList->push_back(pix);
        auto file = std::make_shared<DicomImageFile>();
        // Slice indexes start at 0 but the UIDs and file names at 1, so slice 0 gets the suffix
        // .1.
        file->sopInstanceUID = spec.uidStem + QStringLiteral(".%1").arg(k + 1);
        file->uniqueFilename = file->sopInstanceUID;
        file->path = QStringLiteral("/nowhere/IM%1.dcm").arg(k + 1);
        file->patientName = spec.patientName;
        series.fileList.push_back(file);
    }
    return series;
}

// Copies the chosen slices in the given order, or all of them when the order is empty. An order of
// 2, 0 gives two slices: frame 0 with the pixels and z of slice 2, then frame 1 with those of
// slice 0. Entries are used as indexes unchecked, so they must lie within the volume.
std::shared_ptr<DCMPixList> phantomPixList(const mx::phantom::Volume& volume, std::vector<int> order) {
    if (order.empty())
        for (int k = 0; k < volume.slices; ++k) order.push_back(k);
    const size_t plane = size_t(volume.columns) * size_t(volume.rows);
    auto list = std::make_shared<DCMPixList>();
    auto block = PixelData::allocate(plane * order.size());
    for (size_t n = 0; n < order.size(); ++n) {
        std::copy_n(volume.hu.begin() + ptrdiff_t(size_t(order[n]) * plane), plane, block->data() + n * plane);
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(volume.columns);
        pix->setPheight(volume.rows);
        pix->setfImage(block, n * plane);
        pix->setPixelSpacingX(volume.pixelSpacing);
        pix->setPixelSpacingY(volume.pixelSpacing);
        const double origin[3] = {volume.origin.x, volume.origin.y, volume.sliceZ[size_t(order[n])]};
        pix->setOriginDouble(origin);
        pix->setSliceThickness(volume.sliceSpacing);
        pix->setTot(long(order.size()));
        pix->setFrameNo(long(n));
        list->push_back(pix);
    }
    // Runs once the list is complete, so each slice is handed the full list and its own index.
    for (size_t n = 0; n < list->size(); ++n) (*list)[n]->setArrayPix(list, short(n));
    return list;
}

DicomSeries phantomSeries(const mx::phantom::Parameters& parameters, mx::phantom::Volume* volumeOut) {
    std::string error;
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters, &error);
    // On failure the series is empty and volumeOut keeps what it had.
    if (!volume) return DicomSeries();
    SeriesSpec spec;
    spec.columns = volume->columns;
    spec.rows = volume->rows;
    spec.slices = volume->slices;
    spec.pixelSpacingX = spec.pixelSpacingY = volume->pixelSpacing;
    spec.sliceSpacing = volume->sliceSpacing;
    spec.origin[0] = volume->origin.x;
    spec.origin[1] = volume->origin.y;
    spec.origin[2] = volume->origin.z;
    spec.uidStem = QString::fromStdString(volume->instanceUidStem);
    spec.patientName = QString::fromStdString(parameters.patientName);
    // The value function reads the local volume through this pointer. makeSeries calls it only
    // while it runs, so the volume may be moved out afterwards, but not before.
    const mx::phantom::Volume* v = &*volume;
    spec.value = [v](int x, int y, int k) { return v->at(x, y, k); };
    DicomSeries series = makeSeries(spec);
    if (volumeOut) *volumeOut = std::move(*volume);
    return series;
}

mx::phantom::Parameters cprPhantomParameters() {
    mx::phantom::Parameters p;
    // 160 pixels of 0.5 mm make 80 mm each way, and 70 slices make 35 mm in height.
    p.columns = 160;
    p.rows = 160;
    p.slices = 70;
    p.pixelSpacing = 0.5;
    p.sliceSpacing = 0.5;
    return p;
}

const SharedPhantom& cprPhantom() {
    // Generated on first use and then shared by every test in the process. The slices are held by
    // pointer, so a change to their pixels would be seen by later tests.
    static const SharedPhantom p = [] {
        SharedPhantom out;
        out.series = phantomSeries(cprPhantomParameters(), &out.volume);
        return out;
    }();
    return p;
}

std::vector<N3Vector> archNodes(const mx::phantom::Geometry& g, int count, double buccal, double zOffset) {
    const double z = (g.boneBottomZ + g.boneTopZ) / 2.0 + zOffset;
    // Stops the curve a tenth short of each end of the arch.
    const double half = g.halfLength * 0.9;
    std::vector<N3Vector> nodes;
    for (int i = 0; i < count; ++i) {
        // Spreads the nodes evenly from -half to half: with a half length of 50 and 7 nodes, s
        // runs -45, -30, -15, 0, 15, 30, 45. A single node sits in the middle, which also avoids
        // dividing by zero.
        const double s = count == 1 ? 0.0 : -half + 2.0 * half * i / (count - 1);
        nodes.push_back(toN3(g.archPoint(s, buccal, z)));
    }
    return nodes;
}

std::vector<N3Vector> benchCurveNodes(const mx::phantom::Geometry& g) {
    const double z = (g.boneBottomZ + g.boneTopZ) / 2;
    std::vector<N3Vector> nodes;
    // Thirteen nodes at fixed 10 mm steps from -60 to 60, whatever the length of the arch.
    for (int i = -6; i <= 6; ++i) {
        const auto p = g.archPoint(10.0 * i, 0, z);
        nodes.push_back({p.x, p.y, p.z});
    }
    return nodes;
}

vtkSmartPointer<vtkImageData> phantomImage(const mx::phantom::Volume& v) {
    auto image = vtkSmartPointer<vtkImageData>::New();
    image->SetDimensions(v.columns, v.rows, v.slices);
    image->SetOrigin(v.origin.x, v.origin.y, v.origin.z);
    image->SetSpacing(v.pixelSpacing, v.pixelSpacing, v.sliceSpacing);
    vtkNew<vtkFloatArray> scalars;
    // The last argument tells VTK not to free the array. The image uses the volume's own values
    // without a copy, so the volume must outlive it and keep its buffer.
    scalars->SetArray(const_cast<float*>(v.hu.data()), vtkIdType(v.hu.size()), 1);
    image->GetPointData()->SetScalars(scalars);
    return image;
}

}  // namespace viewerfx
