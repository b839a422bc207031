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

#include "platform/AtomicFile.h"
#include "platform/Formatting.h"
#include "plugin/plan/MXDrillSleeve.h"

namespace mx {

namespace {

constexpr double pageWidth = 595.2;   // A4 portrait in points
constexpr double pageHeight = 841.8;
constexpr double fontSize = 11.0;
const QString indent = QStringLiteral("       ");
const QString titleLead = QStringLiteral("\n\n\n\n");

QString decimal(double value, const char* pattern) {
    return platform::formatNumber(value, QString::fromLatin1(pattern), platform::NumberLocale::User);
}
QString decimal(float value, const char* pattern) {
    return platform::formatNumber(value, QString::fromLatin1(pattern), platform::NumberLocale::User);
}

}  // namespace

QString MXDrillReport::title() { return indent + QStringLiteral("MAXILLON - DRILL REPORT"); }

bool MXDrillReport::holdsImplant(const TransverseViewDataDic& sections) {
    for (const TransverseViewDataPtr& record : sections)
        if (record && record->containsImplant()) return true;
    return false;
}

QString MXDrillReport::text(const TransverseViewDataDic& sections, const SystemLabel& systemLabel, const QString& patientName,
                            const QDateTime& date, const NamedFiles& files) {
    QString report = titleLead + title();
    report += QStringLiteral(" \n\n%1Patient name: %2\n%1Date of report: %3\n")
                  .arg(indent, patientName, platform::localizedDateTimeString(date));
    for (const auto& [name, digest] : files) report += QStringLiteral("%1File: %2\n%1SHA-256: %3\n").arg(indent, name, digest);
    report += QStringLiteral("\n\n");
    // QMap keeps its keys in ascending string order: along the arch for the "%f" section keys.
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record || !record->containsImplant()) continue;
        const QString number = record->implantNumber().isEmpty() ? QStringLiteral("--") : record->implantNumber();
        const QString system = systemLabel ? systemLabel(record->implantId()) : QString();
        report += QStringLiteral("%1%2 %3 (%4 x %5)\n")
                      .arg(indent, number, system, decimal(record->implantWidth() * 10.0f, "#0.0"),
                           decimal(record->implantLength() * 10.0f, "#0.0"));
        if (record->discardFromDrillguide()) {
            // No sleeve of the guide guides this implant: no drilling length is given for it.
            report += QStringLiteral("%1Excluded from the drill guide\n\n").arg(indent);
            continue;
        }
        const MXDrillSleevePtr& sleeve = record->drillSleeve();
        const double drillLength = sleeve ? sleeve->drillLength() : 0.0;
        const double innerDiameter = sleeve ? 2.0 * sleeve->innerRadius() : 0.0;
        report += QStringLiteral("%1Drill Length: %2 mm\n%1Inner Drill Sleeve Diameter: %3 mm\n\n")
                      .arg(indent, decimal(drillLength, "#0.0"), decimal(innerDiameter, "#0.00"));
    }
    return report;
}

bool MXDrillReport::writePDF(const QString& text, const QString& path, QString* error) {
    // The title, from the leading line breaks to its end, in bold.
    return writePagePDF(text, int(titleLead.size() + title().size()), QStringLiteral("Drill Report"), path, error);
}

QString MXDrillReport::fileDigest(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool MXDrillReport::renderPDF(const QString& text, const QString& path, QString* error) {
    return renderPagePDF(text, int(titleLead.size() + title().size()), QStringLiteral("Drill Report"), path, error);
}

bool MXDrillReport::writePagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                                 QString* error) {
    // Written through a temporary file that replaces an older report only once it is complete.
    const auto write = [&text, boldLength, &documentTitle](const QStringList& temporary, QString* why) {
        return renderPagePDF(text, boldLength, documentTitle, temporary.first(), why);
    };
    return platform::writeFileThroughTemporaryFolder(path, write, error);
}

bool MXDrillReport::renderPagePDF(const QString& text, int boldLength, const QString& documentTitle, const QString& path,
                                  QString* error) {
    QString ignored;
    QString* why = error ? error : &ignored;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = file.errorString();
        return false;
    }
    QPdfWriter writer(&file);
    writer.setResolution(72);  // one unit a point
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    writer.setCreator(QStringLiteral("Maxillon"));
    writer.setTitle(documentTitle);

    QFont regular = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    regular.setPointSizeF(fontSize);
    QFont bold = regular;
    bold.setBold(true);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(5);
    document.setPageSize(QSizeF(pageWidth, pageHeight));
    document.setDefaultFont(regular);
    QTextCursor cursor(&document);
    QTextCharFormat boldFormat;
    boldFormat.setFont(bold);
    QTextCharFormat regularFormat;
    regularFormat.setFont(regular);
    // The first characters in bold, the rest regular; text that runs past the page's end is cut
    // there.
    const int titleEnd = qBound(0, boldLength, int(text.size()));
    cursor.insertText(text.left(titleEnd), boldFormat);
    cursor.insertText(text.mid(titleEnd), regularFormat);

    QPainter painter;
    if (!painter.begin(&writer)) {
        *why = QStringLiteral("the PDF could not be started");
        return false;
    }
    document.drawContents(&painter, QRectF(0, 0, pageWidth, pageHeight));
    painter.end();
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        *why = file.errorString();
        return false;
    }
    return true;
}

QString MXDrillReport::pdfPathForPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return path + QStringLiteral(".pdf");
    if (suffix == QLatin1String("pdf")) return path;
    return path.left(path.size() - suffix.size()) + QStringLiteral("pdf");
}

}  // namespace mx
