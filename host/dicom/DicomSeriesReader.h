#pragma once
// Reads a CT or cone-beam CT series from DICOM files into float slices (DCMPix).
//
// - Pixel values are the stored values with the rescale slope and intercept applied (HU for CT).
//   Uncompressed and compressed transfer syntaxes load alike: JPEG (baseline, extended, lossless),
//   JPEG-LS and RLE are decoded.
// - The slices are sorted by their position along the slice normal (row x column), ascending,
//   whatever the instance numbers say.
// - Every slice gets origin, orientation, pixel spacings, pixel ratio, slice thickness (the
//   file's; the slice interval when the file has none), slice location (origin . normal) and
//   slice interval (distance along the normal to the next slice; the last slice repeats the one
//   before; 0 for a lone slice), so that an unevenly spaced series shows in the intervals.
// - All slices share one pixel block (slice k at k * width * height), the series' volume data.
// - Files that cannot be part of the series are skipped and reported, never fatal: unreadable or
//   damaged files, files without an image, images the reader does not handle (colour,
//   multi-frame, more than 16 bits), images whose bits stored are none or more than the bits
//   allocated, paths that are no regular file (a device, a pipe: "not a regular file (a character
//   device)"), images at the position of an image kept before them (two images at one position
//   are no two slices; the first by instance number, then path, is kept), images without
//   position, orientation or spacing, images of
//   another series (the series with most files wins), images whose size, orientation or pixel
//   spacing differs from the series' (the largest group wins), duplicates of an image already
//   read, and images whose pixel data cannot be decoded or is shorter than the image (checked
//   before the pixels are allocated). Each skipped file is logged as an error line and listed
//   with its reason.
// - Values that cannot be physical are refused with the file: a pixel spacing outside 0.001 to
//   100 mm, a position coordinate beyond 100000 mm, a rescale that takes stored values out of the
//   finite float range. Along the normal, a slice nearer than 0.001 mm to the one before it (but
//   not at its position) is skipped, and gaps of more than 100 mm split the slices into runs of
//   which the longest is the series.
// - A series whose pixels would take more than half of the machine's memory
//   (platform::PhysicalMemory) is refused as a whole, with the sizes in the reason.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "host/dicom/DicomImageFile.h"
#include "host/imaging/DCMPix.h"

struct DicomSkippedFile {
    QString path;
    QString reason;
};

struct DicomSeries {
    // The slices in order; each slice knows this list and its index (setArrayPix).
    std::shared_ptr<DCMPixList> pixList = std::make_shared<DCMPixList>();
    // One record per slice, parallel to pixList.
    std::vector<std::shared_ptr<DicomImageFile>> fileList;
    // The block that holds the pixels of all slices.
    std::shared_ptr<PixelData> volumeData;
    // Files that were not loaded, with the reason, in the order they were given.
    std::vector<DicomSkippedFile> skipped;

    bool isEmpty() const { return pixList->empty(); }
};

class DicomSeriesReader {
public:
    // Loads the series from these files.
    static DicomSeries readFiles(const QStringList& paths);
    // Loads the series from every file in the folder and its subfolders (hidden files excepted;
    // platform::listFolderFiles). A folder that is missing or could not be read ("the folder
    // could not be read: <reason>") and an entry that is no regular file are listed in `skipped`
    // before the files, with their reasons, so that an empty series always says why.
    static DicomSeries readFolder(const QString& folder);

    // Registers DCMTK's JPEG, JPEG-LS and RLE decoders once per process (the readers call it).
    static void registerDecoders();
};
