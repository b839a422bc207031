#pragma once
// The one-page drill report written beside an exported guide: the patient's name, the date and, for
// every planned implant in section-key order, its number, system and size, the drilling length
// through its sleeve and the sleeve's inner diameter. An implant excluded from the guide is listed
// as such, without sleeve figures. The text is laid out on an A4 page (bold title, regular body,
// 11 points) and printed to PDF.
#include <functional>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXDrillReport {
public:
    // The implant system's label for a catalogue id ("maker - system").
    using SystemLabel = std::function<QString(qint64 implantId)>;

    // The title line as it stands in the text (after four empty lines).
    static QString title();
    // Files a report belongs to: each file's name and the SHA-256 of its contents (lower-case
    // hexadecimal, as sha256sum prints it).
    using NamedFiles = QList<QPair<QString, QString>>;

    // The report's whole text; the title ends at the first character of the body (title().size()
    // plus the four leading line breaks). Only records that hold an implant are listed, ascending by
    // key. Numbers use the user's locale. After the date the report names the files it belongs to
    // (the guide first), so that it can be told from a report of other files.
    static QString text(const TransverseViewDataDic& sections, const SystemLabel& systemLabel, const QString& patientName,
                        const QDateTime& date, const NamedFiles& files = {});
    // The SHA-256 of a file's contents in lower-case hexadecimal; empty when it cannot be read.
    static QString fileDigest(const QString& path);
    // Lays the text out on one A4 page and writes it as PDF to `path`, replacing an older file only
    // when the whole document was written. False on failure (logged; an older file is kept;
    // `error` says why). `files` are the files the text names (see writePagePDF).
    static bool writePDF(const QString& text, const QString& path, QString* error = nullptr, const NamedFiles& files = {});
    // One A4 page of text in the system font of 11 points, its first `boldLength` characters bold,
    // written as PDF to `path` the same way (the drill report and the calibration report use it).
    // The names and digests of `files` are set wherever the text holds them in a fixed-width font
    // without ligatures (so that a text extracted from the page reads them character for
    // character), and the document's metadata lists them for filesNamedIn.
    static bool writePagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                             QString* error = nullptr, const NamedFiles& files = {});
    // The same page written straight to `path` (a temporary file of a set written together); false
    // with `error` on failure.
    static bool renderPagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                              QString* error, const NamedFiles& files = {});
    // The drill report's page written straight to `path`.
    static bool renderPDF(const QString& text, const QString& path, QString* error, const NamedFiles& files = {});

    // The files a report written by writePagePDF names, with their digests, as its metadata lists
    // them; empty for a file that is no such report (or names nothing).
    static NamedFiles filesNamedIn(const QString& pdfPath);
    // The files beside a report whose contents are not those it names: each such file's name (a
    // file named but missing is not counted; it may have been moved on purpose). Empty when all
    // match or the report names nothing.
    static QStringList filesDifferingFrom(const QString& pdfPath);
    // The reports written lately (the most recent first, at most 20), remembered before each is
    // written so that an export killed half way is still known at the next start.
    static void rememberReport(const QString& pdfPath);
    static QStringList rememberedReports();
    static void forgetReport(const QString& pdfPath);
    // The report's path from the guide's STL path: ".pdf" appended when there is no extension, a
    // ".pdf" path unchanged, any other extension replaced.
    static QString pdfPathForPath(const QString& path);
    // Whether the sections hold an implant (no report is written otherwise).
    static bool holdsImplant(const TransverseViewDataDic& sections);
};

}  // namespace mx
