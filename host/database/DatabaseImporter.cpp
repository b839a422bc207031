/*
 * Turns a list of paths into records for the index and, when the job asks for it, into copies in
 * the images folder. Control runs from run: collectFiles expands the paths, readInstance parses
 * each file into a DatabaseInstance, destinationFor picks the place of the copy and copyFile puts
 * it there. A problem with one file does not end the run; it is noted in the report, and only
 * unreadable entries set the report's error. Nothing is kept between calls except the hook held by
 * fileStep.
 */
#include "host/database/DatabaseImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>

#include "host/dicom/DicomImageFile.h"
#include "platform/FolderFiles.h"
#include "platform/QtLog.h"

namespace {

// Makes an identifier usable as a single folder name: separators become underscores, so the result
// cannot add a path level. For example "1.2/3" gives "1.2_3", and ".." gives "_.".
QString safeName(const QString& text) {
    QString name;
    name.reserve(text.size());
    for (QChar c : text) {
        const bool safe = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') || c == QLatin1Char('-');
        name.append(safe ? c : QLatin1Char('_'));
    }
    // Never ".", ".." (a folder outside the images folder) nor a hidden folder (which the
    // rebuild of the index does not walk), never empty.
    if (name.startsWith(QLatin1Char('.'))) name[0] = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// Text of an attribute, decoded by the data set's character set: UTF-8 when it declares
// ISO_IR 192, ISO 8859-1 otherwise (which also reads plain ASCII).
struct TextReader {
    // Not owned: the reader must not outlive the data set it was built on.
    DcmItem* item;
    bool utf8 = false;

    explicit TextReader(DcmItem* i) : item(i) {
        // The attribute may hold several values, so the whole array is fetched and searched, not
        // just the first value.
        OFString charset;
        if (item->findAndGetOFStringArray(DCM_SpecificCharacterSet, charset).good())
            utf8 = QString::fromLatin1(charset.c_str()).contains(QLatin1String("ISO_IR 192"));
    }
    // Gives the first value of the attribute, untrimmed; an absent attribute reads as an empty
    // string, so callers need no separate check for it.
    QString raw(const DcmTagKey& key) const {
        OFString value;
        if (item->findAndGetOFString(key, value).bad()) return {};
        return utf8 ? QString::fromUtf8(value.c_str(), int(value.length()))
                    : QString::fromLatin1(value.c_str(), int(value.length()));
    }
    QString text(const DcmTagKey& key) const { return raw(key).trimmed(); }
    // An absent or non-numeric value gives 0, which cannot be told from a stored 0.
    int integer(const DcmTagKey& key) const {
        bool ok = false;
        const int v = text(key).toInt(&ok);
        return ok ? v : 0;
    }
};

// "Family^Given^Middle^Prefix^Suffix" (first component group) as "Family Given Middle ...".
QString displayName(const QString& personName) {
    // An equals sign separates the component groups (alphabetic, ideographic, phonetic) and a
    // caret the parts within one. Empty parts are dropped so that no double spaces appear:
    // "Family^Given^^Prefix=..." gives "Family Given Prefix".
    const QString alphabetic = personName.section(QLatin1Char('='), 0, 0);
    QStringList parts;
    for (const QString& p : alphabetic.split(QLatin1Char('^')))
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts.join(QLatin1Char(' '));
}

// Both "20240315" and "2024.03.15" give 15 March 2024. Text that is empty, too short or no real
// date gives an invalid QDate, which callers have to test.
QDate dicomDate(const QString& da) {
    QString digits = da;
    digits.remove(QLatin1Char('.'));  // the old "YYYY.MM.DD" form
    return QDate::fromString(digits.left(8), QStringLiteral("yyyyMMdd"));
}

// Accepts shortened times, with the absent parts taken as 0: "1430" gives 14:30:00 and
// "14:30:05.250" gives 14:30:05, the fraction being cut off. Whatever does not form a time, such
// as "2500", gives midnight, so the result is always valid.
QTime dicomTime(const QString& tm) {
    QString digits = tm;
    digits.remove(QLatin1Char(':'));  // the old "HH:MM:SS" form
    digits = digits.section(QLatin1Char('.'), 0, 0);
    if (digits.isEmpty()) return QTime(0, 0);
    const int h = digits.mid(0, 2).toInt();
    const int m = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    const int s = digits.size() >= 6 ? digits.mid(4, 2).toInt() : 0;
    // A leap second (60) is a legal DICOM value that QTime rejects; capping it at 59 keeps the
    // hour and minute from being lost to midnight.
    const QTime t(h, m, std::min(s, 59));
    return t.isValid() ? t : QTime(0, 0);
}

// Compares the paths with links resolved. The canonical path of a file that does not exist is
// empty, so the emptiness test keeps two missing files from counting as the same one.
bool sameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// True when the file at `path` is a DICOM file of the image `sopInstanceUID`.
bool holdsInstance(const QString& path, const QString& sopInstanceUID) {
    DatabaseInstance there;
    QString reason;
    return DatabaseImporter::readInstance(path, there, reason) && there.sopInstanceUID == sopInstanceUID;
}

// Copies `source` (the image `sopInstanceUID`) to `destination` through a temporary file in the
// destination's folder, so that a copy is either complete or absent.
bool copyFile(const QString& source, const QString& destination, const QString& sopInstanceUID, QString& error) {
    if (!QDir().mkpath(QFileInfo(destination).absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(QFileInfo(destination).absolutePath());
        return false;
    }
    // The random suffix keeps two copies of the same image from writing to one temporary file. The
    // ".part-" after the destination's ".dcm" is also what run looks for to pass over unfinished
    // copies.
    const QString part = destination + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128);
    QFile in(source);
    if (!in.copy(part)) {
        error = QStringLiteral("cannot copy: %1").arg(in.errorString());
        QFile::remove(part);
        return false;
    }
    // QFile::rename does not overwrite an existing file: it fails when the destination has
    // appeared since the caller looked, and the check below then decides whether that file will
    // do.
    if (!QFile::rename(part, destination)) {
        QFile::remove(part);
        // Another import may have copied the same image meanwhile.
        if (QFileInfo::exists(destination) && holdsInstance(destination, sopInstanceUID)) return true;
        error = QStringLiteral("cannot move the copy into place");
        return false;
    }
    return true;
}

// Why an import that met unreadable folders or files failed: the first, with its path, and how
// many more.
QString unreadableText(const std::vector<DatabaseSkippedFile>& unreadable) {
    // Needs a non-empty list. With three entries the text describes the first and ends with "and 2
    // more folders or files could not be read".
    const DatabaseSkippedFile& first = unreadable.front();
    QString text = QStringLiteral("%1 (%2)").arg(first.reason, first.path);
    if (unreadable.size() > 1) text += QStringLiteral(", and %1 more folders or files could not be read").arg(unreadable.size() - 1);
    return text;
}

}  // namespace

// Sorts each path into exactly one case. A path given twice, or a file given along with its
// folder, is listed twice; nothing here removes duplicates.
DatabaseImporter::Collected DatabaseImporter::collectFiles(const QStringList& paths) {
    Collected out;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile()) {
            out.files << info.absoluteFilePath();
        } else if (info.isDir()) {
            const platform::FolderFiles listing = platform::listFolderFiles(info.absoluteFilePath());
            out.files << listing.files;
            for (const platform::PathProblem& p : listing.unreadable) out.unreadable.push_back({p.path, platform::unreadableFolderText(p.reason)});
            for (const platform::PathProblem& p : listing.notRegular) out.notRegular.push_back({p.path, p.reason});
        } else if (info.exists()) {
            out.notRegular.push_back({info.absoluteFilePath(), QStringLiteral("not a regular file (%1)").arg(platform::notRegularKind(path))});
        } else {
            out.missing.push_back({path, QStringLiteral("does not exist")});
        }
    }
    return out;
}

bool DatabaseImporter::readInstance(const QString& path, DatabaseInstance& instance, QString& reason, bool* unreadable) {
    if (unreadable) *unreadable = false;
    // A file that cannot be opened or read for want of memory is not known to be no image.
    if (const QString why = platform::checkReadable(path); !why.isEmpty()) {
        reason = QStringLiteral("the file could not be opened: %1").arg(why);
        if (unreadable) *unreadable = true;
        return false;
    }
    DcmFileFormat file;
    const OFCondition status = file.loadFile(QFile::encodeName(path).constData());
    // Tested before the general failure below, which would otherwise report a lack of memory as
    // "not a DICOM file" and let the import pass as successful.
    if (status == EC_MemoryExhausted) {
        reason = QStringLiteral("the file could not be read: not enough memory");
        if (unreadable) *unreadable = true;
        return false;
    }
    if (status.bad()) {
        reason = QStringLiteral("not a DICOM file (%1)").arg(QString::fromLatin1(status.text()));
        return false;
    }
    DcmDataset* data = file.getDataset();
    if (!data) {
        reason = QStringLiteral("not a DICOM file (no data set)");
        return false;
    }
    const TextReader r(data);
    // Clears whatever the caller's object held, so that attributes absent from this file do not
    // keep earlier values.
    instance = DatabaseInstance();
    instance.path = QFileInfo(path).absoluteFilePath();
    instance.sopInstanceUID = r.text(DCM_SOPInstanceUID);
    instance.seriesInstanceUID = r.text(DCM_SeriesInstanceUID);
    instance.studyInstanceUID = r.text(DCM_StudyInstanceUID);
    if (instance.sopInstanceUID.isEmpty() || instance.seriesInstanceUID.isEmpty() || instance.studyInstanceUID.isEmpty()) {
        reason = QStringLiteral("not a DICOM image (no study, series or SOP instance identifier)");
        return false;
    }
    instance.patientName = displayName(r.raw(DCM_PatientName));
    instance.patientID = r.text(DCM_PatientID);
    instance.patientBirthDate = dicomDate(r.text(DCM_PatientBirthDate));
    instance.studyDescription = r.text(DCM_StudyDescription);
    const QDate studyDate = dicomDate(r.text(DCM_StudyDate));
    // Without a valid study date the date and time stay null, even when the file has a study time.
    if (studyDate.isValid()) instance.studyDateTime = QDateTime(studyDate, dicomTime(r.text(DCM_StudyTime)));
    instance.seriesDescription = r.text(DCM_SeriesDescription);
    instance.modality = r.text(DCM_Modality);
    instance.seriesNumber = r.integer(DCM_SeriesNumber);
    instance.instanceNumber = r.integer(DCM_InstanceNumber);
    return true;
}

// The file name is derived from instance.path as well, so run calls this while that path still
// names the source.
QString DatabaseImporter::destinationFor(const DatabaseInstance& instance, const QString& imagesFolder) {
    return QDir(imagesFolder).filePath(safeName(instance.studyInstanceUID) + QLatin1Char('/') +
                                       DicomImageFile::makeUniqueFilename(instance.sopInstanceUID, instance.path) +
                                       QStringLiteral(".dcm"));
}

// Hands out a reference to one process-wide function, so a caller installs a hook by assigning to
// the result. No lock guards it: assign only while no import is running.
std::function<void(const QString& path)>& DatabaseImporter::fileStep() {
    static std::function<void(const QString&)> step;
    return step;
}

DatabaseImporter::Prepared DatabaseImporter::run(const Job& job, const std::atomic<bool>* cancelled) {
    Prepared out;
    out.report.requested = job.paths;
    out.report.copyFiles = job.copyFiles;
    const Collected collected = collectFiles(job.paths);
    const QStringList& files = collected.files;
    // A missing path counts as skipped and leaves the report's error empty, unlike an unreadable
    // folder.
    for (const DatabaseSkippedFile& m : collected.missing) {
        platform::logError(QStringLiteral("Database : %1 does not exist; nothing imported from it").arg(m.path));
        out.report.skipped.push_back(m);
    }
    for (const DatabaseSkippedFile& entry : collected.notRegular) {
        platform::log(QStringLiteral("Database : %1 skipped: %2").arg(entry.path, entry.reason));
        out.report.skipped.push_back(entry);
    }
    for (const DatabaseSkippedFile& folder : collected.unreadable) {
        platform::logError(QStringLiteral("Database : %1: %2").arg(folder.path, folder.reason));
        out.report.unreadable.push_back(folder);
    }
    out.report.filesFound = int(files.size());
    for (const QString& path : files) {
        // Cancelling takes effect between files: one already begun is finished, and its instance
        // is kept.
        if (cancelled && cancelled->load()) break;
        // The added slash limits the match to files inside the images folder; a sibling folder
        // whose name merely starts the same does not match.
        if (!job.imagesFolder.isEmpty() && path.startsWith(job.imagesFolder + QLatin1Char('/')) &&
            QFileInfo(path).fileName().contains(QStringLiteral(".dcm.part-")))
            continue;  // an unfinished copy of another import
        if (const auto& step = fileStep()) step(path);
        DatabaseInstance instance;
        QString reason;
        bool unreadable = false;
        if (!readInstance(path, instance, reason, &unreadable)) {
            if (unreadable) {
                platform::logError(QStringLiteral("Database : %1: %2").arg(path, reason));
                out.report.unreadable.push_back({path, reason});
            } else {
                platform::log(QStringLiteral("Database : %1 skipped: %2").arg(path, reason));
                out.report.skipped.push_back({path, reason});
            }
            continue;
        }
        // For an image the index already holds, no copy is made and instance.path stays the source
        // path.
        if (job.copyFiles && !job.knownInstances.contains(instance.sopInstanceUID)) {
            const QString destination = destinationFor(instance, job.imagesFolder);
            // A file that already is its own copy, as when the images folder itself is imported,
            // must not be copied onto itself.
            if (!sameFile(path, destination)) {
                QString error;
                if (QFileInfo::exists(destination) && !holdsInstance(destination, instance.sopInstanceUID)) {
                    // A file of the name that is not this image: never taken for its copy, and a
                    // readable image of another instance is never replaced.
                    DatabaseInstance other;
                    QString reason;
                    if (readInstance(destination, other, reason)) {
                        error = QStringLiteral("the file %1 of the database holds another image (%2)")
                                    .arg(destination, other.sopInstanceUID);
                    } else if (!QFile::remove(destination)) {
                        error = QStringLiteral("cannot replace the unreadable file %1").arg(destination);
                    }
                }
                // A destination that still exists here holds this very image, for instance from a
                // duplicate earlier in the same job; it is used as it is and not counted as
                // copied.
                if (error.isEmpty() && !QFileInfo::exists(destination)) {
                    if (copyFile(path, destination, instance.sopInstanceUID, error)) ++out.report.copied;
                }
                if (!error.isEmpty()) {
                    platform::logError(QStringLiteral("Database : %1 not imported: %2").arg(path, error));
                    out.report.skipped.push_back({path, error});
                    continue;
                }
            }
            // Reached only once the destination holds the image, so the index is never given the
            // path of a failed copy.
            instance.path = destination;
        }
        // Must come before the move below, which empties instance.path, and after the last
        // continue, so that dates and instances stay parallel.
        if (job.dateAddedFromFiles) out.fileDates.push_back(QFileInfo(instance.path).lastModified());
        out.instances.push_back(std::move(instance));
    }
    if (!out.report.unreadable.empty()) out.report.error = unreadableText(out.report.unreadable);
    return out;
}
