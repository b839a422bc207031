#pragma once
// cpr::ImageExportPlan — what the JPEG export of the workspace takes and where it writes it (was part
// of ImageExport): which filters the settings window offers for the run's section records, which
// sections a series along the arch curve takes and in which order, the files' names, and the
// writing of one JPEG. ImageExport runs the export (the settings window, the captures of the views,
// the folder panel and the messages) and asks it.
//
// A series of sections steps the curve's section position in hundredths, 0.00 to 1.00 (steps 0 to
// 100, counted as whole steps so that 1.00 is reached). Under a filter (sections with a record, or
// with an implant) a section without a record is skipped up to step 98; a section that does not
// pass the filter is not taken.
//
// Main thread only.
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>

#include "plugin/plan/TransverseViewData.h"

namespace mx::cpr {

class ImageExportPlan {
public:
    // The last step of a series (the section at 1.00).
    static constexpr int kLastStep = 100;
    // A filtered series skips sections without a record up to this step.
    static constexpr int kLastSkippedStep = 98;

    // The filters of the settings window a run's records allow: none without a record, the
    // implants filter only with a record that has an implant.
    struct Filters {
        bool records = false;
        bool implants = false;
    };
    static Filters availableFilters(const TransverseViewDataDic& records);

    // The series' filter.
    struct Filter {
        bool records = false;   // sections with a record
        bool implants = false;  // sections whose record has an implant
        bool any() const { return records || implants; }
    };
    // What the run's records say of the section of a step.
    struct Sections {
        std::function<bool(int step)> hasRecord;
        std::function<bool(int step)> hasImplant;
    };
    // Whether the section of `step` is taken: the single section always; a section of a series
    // when it passes the filter.
    static bool takes(int step, bool single, const Filter& filter, const Sections& sections);
    // The step after `step` in a series; past kLastStep the series is over.
    static int nextStep(int step, const Filter& filter, const Sections& sections);
    // The section position of a step.
    static double position(int step) { return double(step) / 100.0; }

    // A file name without the characters / \ ? % * | " < >, its dots made dashes.
    static QString sanitizedName(const QString& name);
    // "<folder>/<sanitized name>-CPRView.jpg" and "<folder>/<sanitized name>-000.jpg" ... (the
    // index of the picture in three digits).
    static QString panoramicFile(const QString& folder, const QString& name);
    static QString sectionFile(const QString& folder, const QString& name, std::size_t index);
    // The path a single picture is saved to from the one a save panel chose: with the extension
    // ".jpg" (added, or in place of another one).
    static QString jpegPath(const QString& chosen);
    // Writes one JPEG of `quality`, replacing an existing file only once the new one is complete;
    // false (with an error line) when it was not written.
    static bool writeJpeg(const QImage& image, const QString& path, int quality = 100);
};

}  // namespace mx::cpr
