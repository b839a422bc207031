// The drill report: its text and its one-page PDF.
#include "plugin/models/logic/MXDrillReport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QXmlStreamReader>

#include <mutex>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Formatting.h"
#include "platform/UserDefaults.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace mx {

namespace {

constexpr double pageWidth = 595.2;   // A4 portrait in points
constexpr double pageHeight = 841.8;
constexpr double fontSize = 11.0;
const QString indent = QStringLiteral("       ");
// Counted into the bold length, so text() has to begin with exactly this and title(): 4 line
// breaks + 7 spaces + 23 letters = 34 bold characters.
const QString titleLead = QStringLiteral("\n\n\n\n");

// The namespace of the report's own entries in its document metadata.
const QString kReportNamespace = QStringLiteral("urn:maxillon:report:1");
// The reports written lately (user defaults), the most recent first.
const QString kRecentReportsKey = QStringLiteral("MXRecentReports");
constexpr int kRecentReportsKept = 20;
// Held over the whole read, change and write of the stored list, so that two threads remembering
// reports do not drop each other's entry.
std::mutex recentReportsMutex;
// A report larger than this is none of ours.
constexpr qint64 kLargestReport = 16 * 1024 * 1024;

// The document metadata (XMP) of a report: its title, the program, and the files it names.
QByteArray metadataFor(const QString& documentTitle, const MXDrillReport::NamedFiles& files) {
    // The title is escaped because filesNamedIn parses this packet as XML: a bare "&" or "<" would
    // make it malformed, and the reader then returns no files at all.
    QString xmp = QStringLiteral(
                      "<?xpacket begin=\"\xFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:mxr=\"%1\">\n"
                      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:title>\n"
                      "   <xmp:CreatorTool>Maxillon</xmp:CreatorTool>\n"
                      "   <mxr:files><rdf:Seq>\n")
                      .arg(kReportNamespace, documentTitle.toHtmlEscaped());
    // One li per file, holding its name and digest. filesNamedIn closes a pair at the end of each
    // such li, so both elements have to stay inside it.
    for (const auto& [name, digest] : files)
        xmp += QStringLiteral("    <rdf:li rdf:parseType=\"Resource\"><mxr:name>%1</mxr:name><mxr:sha256>%2</mxr:sha256></rdf:li>\n")
                   .arg(name.toHtmlEscaped(), digest.toHtmlEscaped());
    xmp += QStringLiteral(
        "   </rdf:Seq></mxr:files>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end=\"w\"?>");
    return xmp.toUtf8();
}

// Where each character of the text is set: 0 regular, 1 bold, 2 fixed-width (the files' names and
// digests, wherever they stand).
std::vector<int> styles(const QString& text, int boldLength, const MXDrillReport::NamedFiles& files) {
    std::vector<int> style(std::size_t(text.size()), 0);
    // Clamped to the text, so a negative length sets nothing bold and one that is too long sets
    // the whole text bold. The words below are marked afterwards and win over bold.
    const int titleEnd = qBound(0, boldLength, int(text.size()));
    for (int i = 0; i < titleEnd; ++i) style[std::size_t(i)] = 1;
    for (const auto& [name, digest] : files) {
        for (const QString& word : {name, digest}) {
            // fileDigest gives an empty digest for an unreadable file. An empty word is found at
            // every position and advances the search by nothing, so the loop below would never
            // end.
            if (word.isEmpty()) continue;
            for (int at = int(text.indexOf(word)); at >= 0; at = int(text.indexOf(word, at + word.size())))
                for (int i = at; i < at + int(word.size()); ++i) style[std::size_t(i)] = 2;
        }
    }
    return style;
}

QString decimal(double value, const char* pattern) {
    return platform::formatNumber(value, QString::fromLatin1(pattern), platform::NumberLocale::User);
}
QString decimal(float value, const char* pattern) {
    return platform::formatNumber(value, QString::fromLatin1(pattern), platform::NumberLocale::User);
}

}  // namespace

QString MXDrillReport::title() { return indent + QStringLiteral("MAXILLON - DRILL REPORT"); }

bool MXDrillReport::holdsImplant(const TransverseViewDataDic& sections) {
    // The same test as in text(), null records included, so true means that the report will list
    // at least one implant.
    for (const TransverseViewDataPtr& record : sections)
        if (record && record->containsImplant()) return true;
    return false;
}

QString MXDrillReport::text(const TransverseViewDataDic& sections, const SystemLabel& systemLabel, const QString& patientName,
                            const QDateTime& date, const NamedFiles& files) {
    QString report = titleLead + title();
    // The values go into one arg call, which replaces all places in a single pass; a patient name
    // that contains "%1" therefore stays as it is. The same holds for the file names below.
    report += QStringLiteral(" \n\n%1Patient name: %2\n%1Date of report: %3\n")
                  .arg(indent, patientName, platform::localizedDateTimeString(date));
    for (const auto& [name, digest] : files) report += QStringLiteral("%1File: %2\n%1SHA-256: %3\n").arg(indent, name, digest);
    report += QStringLiteral("\n\n");
    // QMap keeps its keys in ascending string order: along the arch for the "%f" section keys.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record || !record->containsImplant()) continue;
        // A missing number prints as "--". The label callback may be unset, and the system then
        // stays blank.
        const QString number = record->implantNumber().isEmpty() ? QStringLiteral("--") : record->implantNumber();
        const QString system = systemLabel ? systemLabel(record->implantId()) : QString();
        // Width and length are printed at ten times their stored value with one decimal: a stored
        // 0.4 by 1.15 gives 4.0 x 11.5, with the decimal sign of the user's locale.
        report += QStringLiteral("%1%2 %3 (%4 x %5)\n")
                      .arg(indent, number, system, decimal(record->implantWidth() * 10.0f, "#0.0"),
                           decimal(record->implantLength() * 10.0f, "#0.0"));
        if (record->discardFromDrillguide()) {
            // No sleeve of the guide guides this implant: no drilling length is given for it.
            report += QStringLiteral("%1Excluded from the drill guide\n\n").arg(indent);
            continue;
        }
        // An implant that has no sleeve still gets both lines, with zeros. Otherwise the diameter
        // is twice the inner radius: 1.1 prints as 2.20.
        const MXDrillSleevePtr& sleeve = record->drillSleeve();
        const double drillLength = sleeve ? sleeve->drillLength() : 0.0;
        const double innerDiameter = sleeve ? 2.0 * sleeve->innerRadius() : 0.0;
        report += QStringLiteral("%1Drill Length: %2 mm\n%1Inner Drill Sleeve Diameter: %3 mm\n\n")
                      .arg(indent, decimal(drillLength, "#0.0"), decimal(innerDiameter, "#0.00"));
    }
    return report;
}

bool MXDrillReport::writePDF(const QString& text, const QString& path, QString* error, const NamedFiles& files) {
    // The title, from the leading line breaks to its end, in bold.
    return writePagePDF(text, int(titleLead.size() + title().size()), QStringLiteral("Drill Report"), path, error, files);
}

QString MXDrillReport::fileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end in pieces, so a large model is not loaded whole. When it
    // fails, the result is empty, not the digest of the part that was read.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool MXDrillReport::renderPDF(const QString& text, const QString& path, QString* error, const NamedFiles& files) {
    return renderPagePDF(text, int(titleLead.size() + title().size()), QStringLiteral("Drill Report"), path, error, files);
}

bool MXDrillReport::writePagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                                 QString* error, const NamedFiles& files) {
    // Written through a temporary file that replaces an older report only once it is complete.
    const auto write = [&text, boldLength, &documentTitle, &files](const QStringList& temporary, QString* why) {
        // Only one file is produced, so just the first temporary path is used. The result and the
        // reason are passed back through the helper to the caller.
        return renderPagePDF(text, boldLength, documentTitle, temporary.first(), why, files);
    };
    return platform::writeFileThroughTemporaryFolder(path, write, error);
}

bool MXDrillReport::renderPagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                                  QString* error, const NamedFiles& files) {
    QString ignored;
    // Gives the error text a place to go when the caller passes no string, so the failure branches
    // need no null test.
    QString* why = error ? error : &ignored;
    QFile file(path);
    // Opening empties the file at once, so whatever stood at this path is lost even if a later
    // step fails. That is why writePagePDF hands in a temporary path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = file.errorString();
        return false;
    }
    // The writer streams into the file, which has to outlive it; declared later, the writer is
    // destroyed first.
    QPdfWriter writer(&file);
    writer.setResolution(72);  // one unit a point
    // ExactMatch keeps the size from being snapped to a nearby standard one. With no margins, the
    // page's drawing area starts at its corner, as the rectangle for drawContents expects.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QStringLiteral("Maxillon"));
    writer.setTitle(documentTitle);
    // This packet replaces the metadata the writer would make itself, which is why it repeats
    // title and creator. Without files the default stays, and filesNamedIn finds no entries.
    if (!files.isEmpty()) writer.setDocumentXmpMetadata(metadataFor(documentTitle, files));

    QFont regular = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    regular.setPointSizeF(fontSize);
    QFont bold = regular;
    bold.setBold(true);

    QTextDocument document;
    // Set before any text goes in, so that fonts are measured for the PDF's 72 units an inch and
    // not for the screen; otherwise lines would wrap at the wrong width.
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(5);
    document.setPageSize(QSizeF(pageWidth, pageHeight));
    document.setDefaultFont(regular);
    QTextCursor cursor(&document);
    QTextCharFormat boldFormat;
    boldFormat.setFont(bold);
    QTextCharFormat regularFormat;
    regularFormat.setFont(regular);
    // Names and digests character for character: a fixed-width font, no ligature ("ff" stays two
    // letters) and no kerning.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    fixed.setPointSizeF(fontSize);
    fixed.setKerning(false);
    fixed.setStyleStrategy(QFont::PreferNoShaping);
    QTextCharFormat fixedFormat;
    fixedFormat.setFont(fixed);
    fixedFormat.setFontKerning(false);
    // The first characters in bold, the names and digests fixed-width, the rest regular; text that
    // runs past the page's end is cut there.
    const std::vector<int> style = styles(text, boldLength, files);
    // The order must match the numbers that styles() gives: 0 regular, 1 bold, 2 fixed-width.
    const QTextCharFormat* formats[] = {&regularFormat, &boldFormat, &fixedFormat};
    for (int start = 0; start < int(text.size());) {
        // Collects the longest run of one style, at least one character, so the loop always moves
        // on. In a drill report the first run is normally characters 0 to 33, the bold title.
        // Empty text gives a blank page.
        int end = start + 1;
        while (end < int(text.size()) && style[std::size_t(end)] == style[std::size_t(start)]) ++end;
        cursor.insertText(text.mid(start, end - start), *formats[style[std::size_t(start)]]);
        start = end;
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        *why = QStringLiteral("the PDF could not be started");
        return false;
    }
    // Draws once, clipped to one page; no new page is ever started.
    document.drawContents(&painter, QRectF(0, 0, pageWidth, pageHeight));
    // Ending the painter writes the closing part of the PDF, so it has to come before the flush.
    // The check after it also catches write errors met while drawing, such as a full disk.
    painter.end();
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return false;
    }
    return true;
}

MXDrillReport::NamedFiles MXDrillReport::filesNamedIn(const QString& pdfPath) {
    QFile file(pdfPath);
    // The size is checked before readAll, which bounds the memory used for a file that is no
    // report.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestReport) return {};
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-")) return {};
    const QByteArray open = "<x:xmpmeta", close = "</x:xmpmeta>";
    // The packet is found by a plain byte search, so it has to stand uncompressed in the PDF. The
    // closing tag is searched from the opening one onwards; if either is missing, end is -1.
    const int begin = int(bytes.indexOf(open));
    const int end = begin < 0 ? -1 : int(bytes.indexOf(close, begin));
    if (end < 0) return {};
    // The closing tag is included: with begin 100 and end 500, the 12 characters of the tag make a
    // piece of 412 bytes. The xpacket lines around it are left out.
    QXmlStreamReader xml(bytes.mid(begin, end + close.size() - begin));
    NamedFiles files;
    QString name, digest;
    bool inEntry = false;
    while (!xml.atEnd()) {
        xml.readNext();
        // Compares the namespace, not the prefix, so other elements called "name" are passed over.
        if (xml.isStartElement() && xml.namespaceUri() == kReportNamespace) {
            if (xml.name() == QLatin1String("name")) {
                // Reads on past the element's own end tag, so the next end tag met is normally
                // that of the enclosing li.
                name = xml.readElementText();
                inEntry = true;
            } else if (xml.name() == QLatin1String("sha256")) {
                digest = xml.readElementText();
                inEntry = true;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("li") && inEntry) {
            // An entry lacking its name or digest is dropped. The title's li never gets here,
            // because inEntry is still false there.
            if (!name.isEmpty() && !digest.isEmpty()) files.append({name, digest});
            name.clear();
            digest.clear();
            inEntry = false;
        }
    }
    // Malformed XML discards the pairs already collected too, so a caller never works with a
    // partial list.
    if (xml.hasError()) return {};
    return files;
}

QStringList MXDrillReport::filesDifferingFrom(const QString& pdfPath) {
    QStringList differing;
    const QDir folder = QFileInfo(pdfPath).absoluteDir();
    for (const auto& [name, digest] : filesNamedIn(pdfPath)) {
        // A file beside the report only.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) continue;
        const QString path = folder.filePath(name);
        if (!QFileInfo(path).isFile()) continue;
        // A file that exists but cannot be read gives an empty digest, which never equals a listed
        // one, so it counts as differing.
        if (fileDigest(path) != digest) differing << name;
    }
    return differing;
}

void MXDrillReport::rememberReport(const QString& pdfPath) {
    // Made absolute so that a relative and a full path to one report compare equal; forgetReport
    // does the same.
    const QString path = QFileInfo(pdfPath).absoluteFilePath();
    std::lock_guard<std::mutex> lock(recentReportsMutex);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QStringList reports = defaults.objectForKey(kRecentReportsKey).toStringList();
    // Already in front: the stored list would not change, so nothing is written.
    if (!reports.isEmpty() && reports.front() == path) return;
    // Removing the path before putting it in front keeps it from being listed twice. A new path on
    // a full list of 20 makes 21, and the oldest goes.
    reports.removeAll(path);
    reports.prepend(path);
    while (reports.size() > kRecentReportsKept) reports.removeLast();
    defaults.setObject(reports, kRecentReportsKey);
}

QStringList MXDrillReport::rememberedReports() {
    std::lock_guard<std::mutex> lock(recentReportsMutex);
    return platform::UserDefaults::standard().objectForKey(kRecentReportsKey).toStringList();
}

void MXDrillReport::forgetReport(const QString& pdfPath) {
    const QString path = QFileInfo(pdfPath).absoluteFilePath();
    std::lock_guard<std::mutex> lock(recentReportsMutex);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QStringList reports = defaults.objectForKey(kRecentReportsKey).toStringList();
    if (reports.removeAll(path) == 0) return;
    // The last entry leaves a null value instead of an empty list; toStringList turns a null value
    // into an empty list.
    defaults.setObject(reports.isEmpty() ? QVariant() : QVariant(reports), kRecentReportsKey);
}

QString MXDrillReport::pdfPathForPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return path + QStringLiteral(".pdf");
    if (suffix == QLatin1String("pdf")) return path;
    // Cuts just the suffix and keeps its dot: "guide.stl" becomes "guide." and then "guide.pdf",
    // and "a.b.stl" becomes "a.b.pdf". The test above is case-sensitive, so "guide.PDF" also ends
    // up as "guide.pdf".
    return path.left(path.size() - suffix.size()) + QStringLiteral("pdf");
}

}  // namespace mx
