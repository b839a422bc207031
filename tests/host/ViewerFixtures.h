#pragma once
// Series in memory for the 2D viewer tests: the jaw phantom, or a small volume with chosen values,
// laid out as the DICOM reader lays out a loaded series (one pixel block, slices in order, one file
// record per slice).
#include <QString>

#include <functional>
#include <memory>

#include "host/dicom/DicomSeriesReader.h"
#include "host/imaging/N3Geometry.h"
#include "tools/phantom/Phantom.h"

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

inline DicomSeries makeSeries(const SeriesSpec& spec) {
    DicomSeries series;
    const size_t sliceSize = size_t(spec.columns) * size_t(spec.rows);
    series.volumeData = PixelData::allocate(sliceSize * size_t(spec.slices));
    for (int k = 0; k < spec.slices; ++k) {
        auto pix = std::make_shared<DCMPix>();
        pix->setPwidth(spec.columns);
        pix->setPheight(spec.rows);
        pix->setfImage(series.volumeData, sliceSize * size_t(k));
        float* values = pix->fImage();
        for (int y = 0; y < spec.rows; ++y)
            for (int x = 0; x < spec.columns; ++x)
                values[size_t(y) * size_t(spec.columns) + size_t(x)] =
                    spec.value ? spec.value(x, y, k) : float(100 * k + 10 * y + x);
        pix->setPixelSpacingX(spec.pixelSpacingX);
        pix->setPixelSpacingY(spec.pixelSpacingY);
        pix->setPixelRatio(float(spec.pixelSpacingY / spec.pixelSpacingX));
        const double origin[3] = {spec.origin[0], spec.origin[1], spec.origin[2] + k * spec.sliceSpacing};
        pix->setOriginDouble(origin);
        pix->setSliceThickness(spec.sliceSpacing);
        pix->setSliceInterval(spec.slices > 1 ? spec.sliceSpacing : 0.0);
        pix->setSliceLocation(origin[2]);
        pix->setTot(spec.slices);
        pix->setFrameNo(k);
        pix->setID(k);
        pix->setArrayPix(series.pixList, short(k));
        series.pixList->push_back(pix);
        auto file = std::make_shared<DicomImageFile>();
        file->sopInstanceUID = spec.uidStem + QStringLiteral(".%1").arg(k + 1);
        file->uniqueFilename = file->sopInstanceUID;
        file->path = QStringLiteral("/nowhere/IM%1.dcm").arg(k + 1);
        file->patientName = spec.patientName;
        series.fileList.push_back(file);
    }
    return series;
}

// The phantom as a loaded series (HU values, the phantom's geometry and identifiers).
inline DicomSeries phantomSeries(const mx::phantom::Parameters& parameters, mx::phantom::Volume* volumeOut = nullptr) {
    std::string error;
    std::optional<mx::phantom::Volume> volume = mx::phantom::generate(parameters, &error);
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
    const mx::phantom::Volume* v = &*volume;
    spec.value = [v](int x, int y, int k) { return v->at(x, y, k); };
    DicomSeries series = makeSeries(spec);
    if (volumeOut) *volumeOut = std::move(*volume);
    return series;
}

// The phantom of the curved-reformation tests: 160 x 160 x 70 voxels at 0.5 mm, generated once per
// test program (generating it is the slow part).
inline mx::phantom::Parameters cprPhantomParameters() {
    mx::phantom::Parameters p;
    p.columns = 160;
    p.rows = 160;
    p.slices = 70;
    p.pixelSpacing = 0.5;
    p.sliceSpacing = 0.5;
    return p;
}

struct SharedPhantom {
    DicomSeries series;
    mx::phantom::Volume volume;
};

inline const SharedPhantom& cprPhantom() {
    static const SharedPhantom p = [] {
        SharedPhantom out;
        out.series = phantomSeries(cprPhantomParameters(), &out.volume);
        return out;
    }();
    return p;
}

inline N3Vector toN3(const mx::phantom::Point3& p) { return N3VectorMake(p.x, p.y, p.z); }

}  // namespace viewerfx
