// The drill report: its text (implants in section order, numbers in the user's locale, an implant
// without sleeve, one excluded from the guide) and its one-page A4 PDF read back with poppler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <functional>
#include <limits>

#include "TestSupport.h"
#include "platform/Formatting.h"
#include "platform/UserDefaults.h"
#include "plugin/models/logic/MXDrillReport.h"
#include "plugin/plan/MXDrillSleeve.h"

using namespace mx;

namespace {

using mxtest::homePath;

// Builds a section with an implant from figures in centimetres, while the report prints
// millimetres: 0.41 and 1.0 come out as "4.1 x 10.0". No sleeve is set here, so a caller that
// wants a given sleeve, or expressly none, sets it afterwards.
TransverseViewDataPtr implant(float position, const QString& number, float widthCm, float lengthCm) {
    auto record = std::make_shared<TransverseViewData>(std::make_shared<ROIList>(), position);
    record->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{1.0, 6.0}};
    // The id follows from the position, so the label in the report shows which section a line came
    // from: 0.25 gives 25 and prints "System25". The cast truncates; 0.25, 0.5 and 0.75 are exact
    // in binary and give whole ids.
    record->setImplantId(qint64(position * 100));
    record->setImplantNumber(number);
    record->setImplantWidth(widthCm);
    record->setImplantLength(lengthCm);
    return record;
}

// Stands in for the lookup of an implant's name. MXDrillReport::text gets it as a function, so the
// tests need no implant database and the printed number proves which id was passed.
QString systemLabel(qint64 id) { return QStringLiteral("Maker - System%1").arg(id); }

// Runs a poppler tool; its standard output, or a null string when it cannot run.
QString poppler(const QString& tool, const QStringList& arguments) {
    // A missing tool gives a null string rather than a failure; the callers test isNull() and skip
    // what needs poppler.
    if (QStandardPaths::findExecutable(tool).isEmpty()) return QString();
    QProcess process;
    process.start(tool, arguments);
    // waitForFinished is false both when the tool never started and when the guard time ran out,
    // so a hanging tool cannot block the test run.
    if (!process.waitForFinished(mxtest::kGuardMs) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The report writes its numbers in the default locale, which is shared by the whole process. Each
// test therefore starts in US English, so that the expected texts can use a decimal point, and the
// system's locale is put back afterwards.
class DrillReport : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // Two implants given out of order, one without sleeve, one excluded from the guide and a
    // section without implant.
    TransverseViewDataDic plan() {
        TransverseViewDataDic sections;
        // The empty number is printed as "--", and the section stands last in the text although it
        // is inserted first.
        auto second = implant(0.75f, QString(), 0.35f, 1.15f);  // no sleeve, no number
        second->setDrillSleeve(nullptr);
        sections.insert(QStringLiteral("0.750000"), second);
        auto first = implant(0.25f, QStringLiteral("36"), 0.41f, 1.0f);
        auto sleeve = std::make_shared<MXDrillSleeve>(10.0f);
        // The same 10 mm as the implant's length of 1.0 cm.
        sleeve->setInnerRadius(1.1);
        // The sleeve takes a radius, the report prints a diameter: 1.1 becomes "2.20 mm".
        first->setDrillSleeve(sleeve);
        // Kept for the expected text, so that the test does not repeat how a sleeve works out its
        // drill length. A test that reads firstDrillLength must call plan() first.
        firstDrillLength = sleeve->drillLength();
        sections.insert(QStringLiteral("0.250000"), first);
        auto excluded = implant(0.5f, QStringLiteral("45"), 0.5f, 0.8f);
        // The excluded implant has a sleeve all the same, so the missing drill length in its entry
        // can only come from the exclusion.
        excluded->setDrillSleeve(std::make_shared<MXDrillSleeve>(8.0f));
        excluded->setDiscardFromDrillguide(true);
        sections.insert(QStringLiteral("0.500000"), excluded);
        // This section gets no implant id, number or size and must leave no trace in the text.
        sections.insert(QStringLiteral("0.600000"), std::make_shared<TransverseViewData>(std::make_shared<ROIList>(), 0.6f));
        return sections;
    }
    // Set by plan(), in mm; zero until then.
    double firstDrillLength = 0.0;
    // A fixed date keeps the text the same on every run.
    const QDateTime date{QDate(2026, 3, 9), QTime(14, 5)};
};

// Compares the whole text, so indents and empty lines count as much as the words. An implant
// without sleeve still gets both its lines, with zeros, while an excluded one gets a single line
// in their place.
TEST_F(DrillReport, TextListsImplantsInSectionOrder) {
    const TransverseViewDataDic sections = plan();
    const QString text = MXDrillReport::text(sections, systemLabel, QStringLiteral("Doe^Jane"), date);
    ASSERT_GT(firstDrillLength, 0.0);
    const QString expected =
        QStringLiteral("\n\n\n\n       MAXILLON - DRILL REPORT \n\n"
                       "       Patient name: Doe^Jane\n"
                       "       Date of report: %1\n\n\n"
                       "       36 Maker - System25 (4.1 x 10.0)\n"
                       "       Drill Length: %2 mm\n"
                       "       Inner Drill Sleeve Diameter: 2.20 mm\n\n"
                       "       45 Maker - System50 (5.0 x 8.0)\n"
                       "       Excluded from the drill guide\n\n"
                       "       -- Maker - System75 (3.5 x 11.5)\n"
                       "       Drill Length: 0.0 mm\n"
                       "       Inner Drill Sleeve Diameter: 0.00 mm\n\n")
            .arg(platform::localizedDateTimeString(date), platform::formatNumber(firstDrillLength, QStringLiteral("#0.0")));
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(MXDrillReport::holdsImplant(sections));
    EXPECT_FALSE(MXDrillReport::holdsImplant(TransverseViewDataDic{}));
}

// The report names the files it belongs to after the date, each with the SHA-256 of its contents,
// so that it can be told from a report of other files.
TEST_F(DrillReport, TextNamesTheFilesItBelongsTo) {
    // Made-up digests: text() prints what it is given and needs no such files on disk. The
    // different letters would show two swapped digests.
    const MXDrillReport::NamedFiles files{{QStringLiteral("guide.stl"), QString(64, QLatin1Char('a'))},
                                          {QStringLiteral("guide_studymodel.stl"), QString(64, QLatin1Char('b'))}};
    const QString text = MXDrillReport::text(plan(), systemLabel, QStringLiteral("P"), date, files);
    // The excerpt runs from the date line into the first implant, which pins the files' place
    // between them, their order and the empty lines after them.
    const QString expected = QStringLiteral(
                                 "       Date of report: %1\n"
                                 "       File: guide.stl\n"
                                 "       SHA-256: %2\n"
                                 "       File: guide_studymodel.stl\n"
                                 "       SHA-256: %3\n\n\n"
                                 "       36 Maker")
                                 .arg(platform::localizedDateTimeString(date), QString(64, QLatin1Char('a')), QString(64, QLatin1Char('b')));
    EXPECT_TRUE(text.contains(expected)) << qPrintable(text);
    // The digest of a file as sha256sum prints it; none for a file that cannot be read.
    const QString path = homePath(QStringLiteral("digest.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("abc") == 3);
    // Closing writes out the buffered bytes; before that the digest could be taken of an empty
    // file.
    file.close();
    // The well-known SHA-256 test value for the three bytes "abc".
    EXPECT_EQ(MXDrillReport::fileDigest(path), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(MXDrillReport::fileDigest(homePath(QStringLiteral("missing.txt"))).isEmpty());
}

// A stored default inner diameter no sleeve can have never reaches the report: the new sleeve takes
// the built-in bore, and the user is told of the replaced preference.
TEST_F(DrillReport, APreferredBoreBeyondTheSleevesLimitsNeverReachesTheReport) {
    const QString key = QStringLiteral("MPRDrillSleeveDefaultInnerDiameter");
    // Values too small, too large, negative and not a number: a plain comparison with a limit is
    // false for NaN, so it needs a case of its own.
    for (const double stored : {0.0002, 1e-300, 1e300, -3.0, 50.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(stored);
        // Stored before the sleeve is made below; that sleeve is given no radius, so its bore
        // comes from the default.
        platform::UserDefaults::standard().setDouble(stored, key);
        TransverseViewDataDic sections;
        auto record = implant(0.25f, QStringLiteral("36"), 0.41f, 1.0f);
        record->setDrillSleeve(std::make_shared<MXDrillSleeve>(10.0f));
        sections.insert(QStringLiteral("0.250000"), record);
        const QString text = MXDrillReport::text(sections, systemLabel, QStringLiteral("P"), date);
        // The same text for every stored value: a bore of 1.50 mm.
        EXPECT_TRUE(text.contains(QStringLiteral("Drill Length: 17.0 mm\n       Inner Drill Sleeve Diameter: 1.50 mm\n"))) << qPrintable(text);
        // One alert is expected for each stored value, and the clock is drained before the next
        // value is stored.
        mxtest::expectAlert().message(QStringLiteral("Preferences Replaced"));
        mxtest::clock().drain();
    }
    // The preferences outlive this test; a bad value left behind would reach the sleeves of later
    // tests.
    platform::UserDefaults::standard().removeObjectForKey(key);
}

TEST_F(DrillReport, NumbersUseTheLocalesSeparator) {
    // Replaces the locale chosen in SetUp; TearDown restores the system's, so nothing needs
    // undoing here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = MXDrillReport::text(plan(), systemLabel, QStringLiteral("P"), date);
    EXPECT_TRUE(text.contains(QStringLiteral("36 Maker - System25 (4,1 x 10,0)\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Inner Drill Sleeve Diameter: 2,20 mm"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Drill Length: 0,0 mm"))) << qPrintable(text);
}

// Only the last suffix of the file name is replaced: "scan.v2.stl" keeps its ".v2", and the dot in
// the folder "/d.x" is not taken for a suffix. A name without suffix gets one, and a PDF path
// stays as it is.
TEST_F(DrillReport, PathBesideTheGuide) {
    const struct {
        const char* stl;
        const char* pdf;
    } cases[] = {{"/d/guide.stl", "/d/guide.pdf"}, {"/d/guide", "/d/guide.pdf"}, {"/d/guide.pdf", "/d/guide.pdf"},
                 {"/d.x/guide", "/d.x/guide.pdf"}, {"/d/scan.v2.stl", "/d/scan.v2.pdf"}};
    for (const auto& c : cases)
        EXPECT_EQ(MXDrillReport::pdfPathForPath(QString::fromLatin1(c.stl)), QString::fromLatin1(c.pdf)) << c.stl;
}

TEST_F(DrillReport, OneA4PageWithTheText) {
    const QString path = homePath(QStringLiteral("guide.pdf"));
    // Removes what an earlier run may have left, so that the file read below was written by this
    // call.
    QFile::remove(path);
    const QString text = MXDrillReport::text(plan(), systemLabel, QStringLiteral("Doe Jane"), date);
    ASSERT_TRUE(MXDrillReport::writePDF(text, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    file.close();

    const QString info = poppler(QStringLiteral("pdfinfo"), {path});
    const QString words = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The checks above need no poppler and have run by now; those below read the page through its
    // tools.
    if (words.isNull() || info.isNull()) GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) are not installed";
    // The line break after the 1 keeps a count such as 10 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << qPrintable(info);
    // A4 is 210 x 297 mm, or 595.28 x 841.89 points; the pattern accepts these rounded or with
    // decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")))) << qPrintable(info);
    // The lines in their order on the page.
    const QStringList lines = {QStringLiteral("MAXILLON - DRILL REPORT"), QStringLiteral("Patient name: Doe Jane"),
                               QStringLiteral("Date of report: ") + platform::localizedDateTimeString(date),
                               QStringLiteral("36 Maker - System25 (4.1 x 10.0)"), QStringLiteral("Inner Drill Sleeve Diameter: 2.20 mm"),
                               QStringLiteral("45 Maker - System50 (5.0 x 8.0)"), QStringLiteral("Excluded from the drill guide"),
                               QStringLiteral("-- Maker - System75 (3.5 x 11.5)"), QStringLiteral("Drill Length: 0.0 mm")};
    // The search for each line starts where the last one found ended, so a line that is present
    // but out of order fails too.
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = words.indexOf(line, at);
        EXPECT_GE(found, at) << qPrintable(line) << "\n" << qPrintable(words);
        // A missing line gives -1 and leaves the position alone, so the remaining lines are still
        // checked.
        if (found >= 0) at = found + line.size();
    }
    // The picture of the page: the title stands below four empty lines, not at the page's top.
    const QString picture = homePath(QStringLiteral("guide-page"));
    // At 72 dpi one pixel is one point, so the picture has the page's size in points. With
    // -singlefile the tool adds only ".png" to the name, without a page number. Its result is not
    // looked at here: a failure shows as a null image below.
    poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), path, picture});
    const QImage page(picture + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 595, 1);
    EXPECT_NEAR(page.height(), 842, 1);
    // Stays -1 on a blank page, which then fails the lower bound.
    int firstInk = -1;
    for (int y = 0; y < page.height() && firstInk < 0; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                // The first row from the top with a pixel darker than mid-grey; the outer loop
                // ends on it as well.
                firstInk = y;
                break;
            }
    // In points, so the title starts roughly 14 to 39 mm below the top edge.
    EXPECT_GT(firstInk, 40);
    EXPECT_LT(firstInk, 110);
}

// The files a report names read back letter for letter from its page (a fixed-width font without
// ligatures: "ff", "fi" and "ffl" stay their letters) and from its metadata, for the drill report and
// a page of another title alike.
TEST_F(DrillReport, NamedFilesReadBackLetterForLetter) {
    // Names and digests full of "ff", "fi" and "ffl", the letter groups a font with ligatures
    // would merge.
    const MXDrillReport::NamedFiles files = {
        {QStringLiteral("office-fit_ffl.stl"), QStringLiteral("31ff1703fe0a9b8cfd6e2f4a5b6c7d8e9f0aff1b2c3d4e5f60718293a4b5c6d7")},
        {QStringLiteral("guide_studymodel.stl"), QStringLiteral("fff1ff2ff3ff4ff5ff6ff7ff8ff9ffaffbffcffdffeffff00011122233344455")}};
    const struct {
        const char* name;
        std::function<bool(const QString& path)> write;
    } reports[] = {
        {"drill report",
         [this, &files](const QString& path) {
             // The files are passed twice: to text() for the printed lines and to writePDF for the
             // metadata that filesNamedIn reads back.
             return MXDrillReport::writePDF(MXDrillReport::text(plan(), systemLabel, QStringLiteral("Doe Jane"), date, files), path, nullptr,
                                            files);
         }},
        {"another page",
         [this, &files](const QString& path) {
             // All four values go into one arg() call, which replaces the markers in a single
             // pass.
             const QString text = QStringLiteral("\n\nTITLE\n       File:\n%1\n       SHA-256:\n%2\n%3 %4\n")
                                      .arg(files[0].first, files[0].second, files[1].first, files[1].second);
             return MXDrillReport::writePagePDF(text, 9, QStringLiteral("Other Report"), path, nullptr, files);
         }},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        const QString path = homePath(QStringLiteral("named.pdf"));
        // Both reports use the same path; without this the second round could read the first one's
        // file.
        QFile::remove(path);
        ASSERT_TRUE(r.write(path));
        // Compared with names, digests and order, and placed ahead of the skip because it needs no
        // poppler.
        EXPECT_EQ(MXDrillReport::filesNamedIn(path), files);
        const QString words = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        if (words.isNull()) GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
        for (const auto& [name, digest] : files) {
            EXPECT_TRUE(words.contains(name)) << qPrintable(name) << "\n" << qPrintable(words);
            EXPECT_TRUE(words.contains(digest)) << qPrintable(digest) << "\n" << qPrintable(words);
        }
        // U+FB00 to U+FB04 are the single characters for ff, fi, fl, ffi and ffl.
        for (const QChar ligature : {QChar(0xFB00), QChar(0xFB01), QChar(0xFB02), QChar(0xFB03), QChar(0xFB04)})
            EXPECT_FALSE(words.contains(ligature)) << qPrintable(words);
    }
    // A report without files, and what is no report, name nothing.
    const QString plain = homePath(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(MXDrillReport::writePDF(MXDrillReport::text(plan(), systemLabel, QStringLiteral("P"), date), plain));
    EXPECT_TRUE(MXDrillReport::filesNamedIn(plain).isEmpty());
    const QString notPdf = homePath(QStringLiteral("not.pdf"));
    // Text with name tags but no PDF around it: the tags alone do not make a report.
    ASSERT_TRUE(mxtest::writeFile(notPdf, "<x:xmpmeta><mxr:name>guide.stl</mxr:name></x:xmpmeta>"));
    EXPECT_TRUE(MXDrillReport::filesNamedIn(notPdf).isEmpty());
    EXPECT_TRUE(MXDrillReport::filesNamedIn(homePath(QStringLiteral("missing.pdf"))).isEmpty());
}

// The files beside a report that are not those it names: a changed file is one, the same file and a
// missing one are not; a report that names nothing finds none.
TEST_F(DrillReport, FilesBesideAReportThatDifferFromWhatItNames) {
    const QString folder = homePath(QStringLiteral("pair"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString guide = QDir(folder).filePath(QStringLiteral("guide.stl"));
    const QString model = QDir(folder).filePath(QStringLiteral("guide_studymodel.stl"));
    const QString report = QDir(folder).filePath(QStringLiteral("guide.pdf"));
    ASSERT_TRUE(mxtest::writeFile(guide, "solid guide\nendsolid guide\n"));
    ASSERT_TRUE(mxtest::writeFile(model, "solid model\nendsolid model\n"));
    // The digests are taken before either file changes and are what the report holds from here on.
    const MXDrillReport::NamedFiles files = {{QStringLiteral("guide.stl"), MXDrillReport::fileDigest(guide)},
                                             {QStringLiteral("guide_studymodel.stl"), MXDrillReport::fileDigest(model)}};
    ASSERT_TRUE(MXDrillReport::writePDF(MXDrillReport::text(plan(), systemLabel, QStringLiteral("P"), date, files), report, nullptr, files));
    EXPECT_TRUE(MXDrillReport::filesDifferingFrom(report).isEmpty());
    // One byte more in the guide.
    ASSERT_TRUE(mxtest::writeFile(guide, "solid guide\nendsolid guide\n\n"));
    // Only the guide is listed; the untouched model still matches its digest.
    EXPECT_EQ(MXDrillReport::filesDifferingFrom(report), QStringList{QStringLiteral("guide.stl")});
    ASSERT_TRUE(mxtest::writeFile(model, "solid other\nendsolid other\n"));
    // With both changed, they come in the order in which the report names them.
    EXPECT_EQ(MXDrillReport::filesDifferingFrom(report), (QStringList{QStringLiteral("guide.stl"), QStringLiteral("guide_studymodel.stl")}));
    ASSERT_TRUE(QFile::remove(guide));
    // The removed guide drops out of the list, while the changed model stays.
    EXPECT_EQ(MXDrillReport::filesDifferingFrom(report), QStringList{QStringLiteral("guide_studymodel.stl")});
    // Writes over the report without naming files. The changed model still lies beside it, but
    // there is no digest left to compare it with.
    ASSERT_TRUE(MXDrillReport::writePDF(QStringLiteral("text"), report));
    EXPECT_TRUE(MXDrillReport::filesDifferingFrom(report).isEmpty());
}

// The reports written lately: the most recent first, each once, at most 20; a forgotten one goes.
TEST_F(DrillReport, RememberedReportsMostRecentFirst) {
    // r0 to r21 are 22 paths, so the limit of 20 drops the oldest two, r0 and r1. None of these
    // files is written here; the list holds paths only.
    for (int i = 0; i < 22; ++i) MXDrillReport::rememberReport(homePath(QStringLiteral("r%1.pdf").arg(i)));
    // A path already in the list moves to the front instead of being added: r5, r21, r20 and so on
    // down to r2, still 20.
    MXDrillReport::rememberReport(homePath(QStringLiteral("r5.pdf")));
    QStringList reports = MXDrillReport::rememberedReports();
    ASSERT_EQ(reports.size(), 20);
    EXPECT_EQ(reports.front(), homePath(QStringLiteral("r5.pdf")));
    EXPECT_EQ(reports[1], homePath(QStringLiteral("r21.pdf")));
    EXPECT_EQ(reports.back(), homePath(QStringLiteral("r2.pdf")));
    EXPECT_EQ(reports.count(homePath(QStringLiteral("r5.pdf"))), 1);
    MXDrillReport::forgetReport(homePath(QStringLiteral("r21.pdf")));
    reports = MXDrillReport::rememberedReports();
    // One fewer: the paths dropped at the limit do not come back to fill the gap.
    EXPECT_EQ(reports.size(), 19);
    EXPECT_FALSE(reports.contains(homePath(QStringLiteral("r21.pdf"))));
}

// The folder in the path is not created by the test. Writing must report the failure by its result
// and leave nothing at the path, rather than make the folder itself.
TEST_F(DrillReport, FailedWriteLeavesNoFile) {
    const QString path = homePath(QStringLiteral("missing-folder/guide.pdf"));
    EXPECT_FALSE(MXDrillReport::writePDF(QStringLiteral("text"), path));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
