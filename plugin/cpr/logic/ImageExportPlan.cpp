/*
 * Decides which sections a series of exported pictures takes, names the files and writes each
 * JPEG. Two methods work as a pair: takes() answers for one step and nextStep() gives the
 * following one, until the step passes kLastStep. No state is kept between calls; what the records
 * hold comes in through the Sections callbacks. Names are sanitized before they are joined to the
 * folder.
 */
#include "plugin/cpr/logic/ImageExportPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStringList>

#include "platform/AtomicFile.h"
#include "platform/QtLog.h"

namespace mx::cpr {

ImageExportPlan::Filters ImageExportPlan::availableFilters(const TransverseViewDataDic& records) {
    Filters filters;
    if (records.isEmpty()) return filters;
    filters.records = true;
    for (const TransverseViewDataPtr& record : records)
        if (record && record->containsImplant()) {
            filters.implants = true;
            break;
        }
    return filters;
}

bool ImageExportPlan::takes(int step, bool single, const Filter& filter, const Sections& sections) {
    if (single || !filter.any()) return true;
    return sections.hasRecord(step) && (!filter.implants || sections.hasImplant(step));
}

int ImageExportPlan::nextStep(int step, const Filter& filter, const Sections& sections) {
    int next = step + 1;
    if (next > kLastStep) return next;
    // With records at steps 10 and 40 only, the step after 10 is 40. The loop stops at 98 whether
    // or not a record is there, so 98, 99 and 100 are reached in turn and takes() must still be
    // asked about each.
    if (filter.any())
        while (next < kLastSkippedStep && !sections.hasRecord(next)) ++next;
    return next;
}

QString ImageExportPlan::sanitizedName(const QString& name) {
    QString out;
    for (const QChar c : name)
        if (!QStringLiteral("/\\?%*|\"<>").contains(c)) out.append(c);
    // Dots go so that the rest of a name such as "1.2" cannot pass for an extension.
    out.replace(QLatin1Char('.'), QLatin1Char('-'));
    return out;
}

QString ImageExportPlan::panoramicFile(const QString& folder, const QString& name) {
    return QDir(folder).filePath(sanitizedName(name)) + QStringLiteral("-CPRView.jpg");
}

QString ImageExportPlan::sectionFile(const QString& folder, const QString& name, std::size_t index) {
    return QDir(folder).filePath(sanitizedName(name)) + QStringLiteral("-%1.jpg").arg(qulonglong(index), 3, 10, QLatin1Char('0'));
}

QString ImageExportPlan::jpegPath(const QString& chosen) {
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty()) return chosen + QStringLiteral(".jpg");
    // The comparison is case-sensitive, so "a.JPG" becomes "a.jpg". Only the last extension is
    // replaced: "a.b.png" becomes "a.b.jpg".
    if (suffix != QLatin1String("jpg")) return chosen.left(chosen.size() - suffix.size() - 1) + QStringLiteral(".jpg");
    return chosen;
}

bool ImageExportPlan::writeJpeg(const QImage& image, const QString& path, int quality) {
    if (image.isNull()) return false;
    // Through a temporary file that replaces an older image only once it is complete.
    const auto write = [&image, quality](const QStringList& temporary, QString* why) {
        QFile file(temporary.first());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = file.errorString();
            return false;
        }
        QImageWriter writer(&file, "jpg");
        writer.setQuality(quality);
        if (!writer.write(image)) {
            *why = writer.errorString();
            return false;
        }
        // The file's last buffer, whose failure the image writer does not see.
        if (!file.flush()) {
            *why = file.errorString();
            return false;
        }
        return true;
    };
    QString why;
    if (!platform::writeFilesThroughTemporaryFolder({path}, write, &why)) {
        platform::logError(QStringLiteral("Image Export - %1: %2").arg(path, why));
        return false;
    }
    return true;
}

}  // namespace mx::cpr
