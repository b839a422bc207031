// Kills while the program exports: the temporary crown's STL, the calibration guide with its
// report, and the guide with its marker model and drill report. After each kill every file under
// its name is whole, old or new; a new file beside an older report is told by that report, which
// names other files; the hidden folders a kill leaves hold only partial files, and the next export
// into the folder removes them.
#include <gtest/gtest.h>

#include "platform/BoxedValues.h"
#include "platform/Log.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/teeth/TeethCrown.h"
#include "tests/plugin/models/KilledWritesFixture.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/ModelsImport.h"

using namespace mx;

namespace killedexports_test {

using namespace killedwrites;

class KilledExports : public KilledWritesTest {};

// The temporary crown's STL over an older one: the older file or the new one, whole, under its
// name; the hidden folders a kill leaves hold only partial files, and the next export clears them.
TEST_F(KilledExports, TheTemporaryCrownIsWrittenWholeOrNotAtAll) {
    mx::teeth::Crown(view).addTemporaryCrownActorFromPolydata(mxtest::denseBoxMesh(-6, 6, -4, 4, 0, 7, 0.5));
    ASSERT_TRUE(mx::teeth::Crown(view).mxte_isTemporaryCrownActor());
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("crowns"));
    const QString crown = QDir(folder).filePath(QStringLiteral("crown.stl"));
    const QByteArray older = "solid older\nendsolid older\n";
    ASSERT_TRUE(mxtest::writeFile(crown, older));
    QByteArray written;
    const auto run = [this, &crown] {
        mxtest::expectSavePanel().choose(crown);
        mx::teeth::Crown(view).mxte_exportCrown();
        return true;
    };
    const auto learn = [&] { written = mxtest::readFile(crown); };
    const auto judge = [&](std::string* why) {
        const QByteArray bytes = mxtest::readFile(crown);
        const QStringList results = killpoints::resultNamesInTemporaryFolders(folder);
        *why = std::to_string(bytes.size()) + " bytes; files under result names in hidden folders: " +
               results.join(QLatin1Char(' ')).toStdString();
        if (!results.isEmpty()) return Found::Broken;
        if (bytes == older) return Found::Old;
        if (bytes == written && written != older) return Found::New;
        return Found::Broken;
    };
    killRepeatedly("temporary-crown", 8111u, {folder}, run, learn, judge);

    // A kill in the middle of the file leaves a hidden folder; the next export into the folder
    // removes it.
    ASSERT_TRUE(killpoints::runChild(run, KillPoint{0, written.size() / 2}).killed);
    EXPECT_EQ(mxtest::readFile(crown), older);
    ASSERT_EQ(QDir(folder).entryList({QStringLiteral(".maxillon-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
    mxtest::expectSavePanel().choose(crown);
    mx::teeth::Crown(view).mxte_exportCrown();
    EXPECT_EQ(mxtest::readFile(crown), written);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".maxillon-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

// The calibration guide's STL and its report over an older pair: the report goes in place last,
// so that a new STL beside the older report is told by the digest that report names.
TEST_F(KilledExports, TheCalibrationGuideAndItsReportAreReplacedTogether) {
    mx::guide::Calibration::stateOf(view).tune = [](mx::MXVolumeContext&, double spacing[3]) { spacing[0] = spacing[1] = spacing[2] = 0.25; };
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("calibration"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stl = QDir(folder).filePath(QStringLiteral("Guide.stl"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("Guide.pdf"));
    // An older pair, written by an earlier calibration export of another diameter.
    mxtest::expectSavePanel().choose(stl);
    mxtest::expectAlert().message(QStringLiteral("Calibration Drill Guide Information"));
    ASSERT_TRUE(mx::guide::Calibration(view).start(2.0));
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    ASSERT_TRUE(QFile::exists(stl));
    const QByteArray olderSTL = mxtest::readFile(stl), olderPDF = mxtest::readFile(pdf);
    ASSERT_EQ(filesNamedIn(pdf), (QList<QPair<QString, QString>>{{QStringLiteral("Guide.stl"), sha256(olderSTL)}}));

    // The new build waits on the main queue for the child to save it.
    ASSERT_TRUE(mx::guide::Calibration(view).start(2.5));
    ASSERT_TRUE(killpoints::waitForIdleWorkers());
    mx::guide::Calibration::stateOf(view).wait.reset();
    const auto run = [&stl] {
        mxtest::expectSavePanel().choose(stl);
        mxtest::expectAlert().message(QStringLiteral("Calibration Drill Guide Information"));
        mxtest::clock().drain();
        return true;
    };
    QByteArray newSTL;
    const auto learn = [&] { newSTL = mxtest::readFile(stl); };
    const auto judge = [&](std::string* why) {
        const QByteArray s = mxtest::readFile(stl), p = mxtest::readFile(pdf);
        const QStringList results = killpoints::resultNamesInTemporaryFolders(folder);
        const bool stlOld = s == olderSTL, stlNew = s == newSTL && newSTL != olderSTL;
        const bool pdfOld = p == olderPDF, pdfNew = !pdfOld && isWholePDF(p);
        *why = "STL " + std::string(stlOld ? "older" : stlNew ? "new" : "other") + ", report " +
               std::string(pdfOld ? "older" : pdfNew ? "new" : "other") + "; result names in hidden folders: " +
               results.join(QLatin1Char(' ')).toStdString();
        if (!results.isEmpty() || !(stlOld || stlNew) || !(pdfOld || pdfNew)) return Found::Broken;
        if (stlOld && pdfOld) return Found::Old;
        if (stlNew && pdfNew) return reportOn(pdf, stl) == Named::Same ? Found::New : Found::Broken;
        // A new report beside the older STL never happens: the report goes last. The new STL beside
        // the older report is told: by the other digest the report names, and by the program's check.
        if (stlNew && pdfOld)
            return reportOn(pdf, stl) == Named::Other && MXDrillReport::filesDifferingFrom(pdf) == QStringList{QStringLiteral("Guide.stl")}
                       ? Found::MixTold
                       : Found::Broken;
        return Found::Broken;
    };
    killRepeatedly("calibration-guide", 7215u, {folder}, run, learn, judge);
    // The build the parent holds: its save panel cancelled.
    mxtest::expectSavePanel().cancel();
    mxtest::clock().drain();
}

// The guide, its marker model and its drill report over an older export: any mix the kills leave
// is told by the older report beside it, which names other files; once the new report is there,
// everything beside it is new.
TEST_F(KilledExports, TheGuideItsMarkerModelAndItsReportAreReplacedTogether) {
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    ASSERT_TRUE(mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorStudyModel, mxtest::denseBoxMesh(-14, 14, -6, 6, -6, 0), false,
                                                 QStringLiteral("/scans/Jaw.stl")));
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    if (!state.actors) state.actors = std::make_unique<mx::MXSRViewActors>();
    const auto showGuide = [&](double height) {
        mx::SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(mx::MXSRDrillGuideActor),
                                                                mxtest::denseBoxMesh(-10, 10, -5, 5, 0, height, 0.5));
    };
    // The guide and the markers of the older export, then those of the new one.
    const auto placeMarkers = [this](double y) {
        mx::SRViewMXGlassBall(view).restoreGlassBall3DPositionArrayWithArray(
            {platform::boxed(platform::Point3D(-12, y, 2)), platform::boxed(platform::Point3D(12, y, 2))});
    };
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("guides"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString guide = QDir(folder).filePath(QStringLiteral("guide.stl"));
    const QString report = QDir(folder).filePath(QStringLiteral("guide.pdf"));
    const QString marked = QDir(folder).filePath(QStringLiteral("guide_studymodel.stl"));
    // The older export, of a lower guide.
    showGuide(3);
    placeMarkers(0);
    mxtest::expectSavePanel().choose(guide);
    models::Export(view).exportSTL();
    const QByteArray olderGuide = mxtest::readFile(guide), olderReport = mxtest::readFile(report), olderMarked = mxtest::readFile(marked);
    ASSERT_TRUE(isWholePDF(olderReport));
    ASSERT_EQ(filesNamedIn(report), (QList<QPair<QString, QString>>{{QStringLiteral("guide.stl"), sha256(olderGuide)},
                                                                     {QStringLiteral("guide_studymodel.stl"), sha256(olderMarked)}}));

    showGuide(4);
    placeMarkers(1);
    const auto run = [this, &guide] {
        mxtest::expectSavePanel().choose(guide);
        mxtest::expectAlert().message(QStringLiteral("File Exists")).informative(QStringLiteral("guide.pdf already exists. Do you want to replace it?")).press(QStringLiteral("Replace"));
        mxtest::expectAlert().message(QStringLiteral("File Exists")).informative(QStringLiteral("guide_studymodel.stl already exists. Do you want to replace it?")).press(QStringLiteral("Replace"));
        models::Export(view).exportSTL();
        return true;
    };
    QByteArray newGuide, newMarked;
    const auto learn = [&] {
        newGuide = mxtest::readFile(guide);
        newMarked = mxtest::readFile(marked);
    };
    const auto judge = [&](std::string* why) {
        const QByteArray g = mxtest::readFile(guide), r = mxtest::readFile(report), m = mxtest::readFile(marked);
        const QStringList results = killpoints::resultNamesInTemporaryFolders(folder);
        const bool guideOld = g == olderGuide, guideNew = g == newGuide && newGuide != olderGuide;
        const bool markedOld = m == olderMarked, markedNew = m == newMarked && newMarked != olderMarked;
        const bool reportOld = r == olderReport, reportNew = !reportOld && isWholePDF(r);
        *why = "guide " + std::string(guideOld ? "older" : guideNew ? "new" : "other") + ", marker model " +
               std::string(markedOld ? "older" : markedNew ? "new" : "other") + ", report " +
               std::string(reportOld ? "older" : reportNew ? "new" : "other") + "; result names in hidden folders: " +
               results.join(QLatin1Char(' ')).toStdString();
        if (!results.isEmpty() || !(guideOld || guideNew) || !(markedOld || markedNew) || !(reportOld || reportNew))
            return Found::Broken;
        if (guideOld && markedOld && reportOld) return Found::Old;
        // The files beside a report are its own exactly when it names their digests; a mix is told
        // when the report names another digest for each new file (never nothing), and the program's
        // check finds exactly those.
        const Named onGuide = reportOn(report, guide), onMarked = reportOn(report, marked);
        if (reportNew) return onGuide == Named::Same && onMarked == Named::Same && guideNew && markedNew ? Found::New : Found::Broken;
        if (onGuide != (guideNew ? Named::Other : Named::Same) || onMarked != (markedNew ? Named::Other : Named::Same)) return Found::Broken;
        QStringList differing;
        if (guideNew) differing << QStringLiteral("guide.stl");
        if (markedNew) differing << QStringLiteral("guide_studymodel.stl");
        return MXDrillReport::filesDifferingFrom(report) == differing ? Found::MixTold : Found::Broken;
    };
    killRepeatedly("guide-export", 6105u, {folder}, run, learn, judge);
}

// What exports killed in the middle left in the folders written to lately goes at the next start.
TEST_F(KilledExports, TheNextStartRemovesWhatKilledExportsLeft) {
    mx::teeth::Crown(view).addTemporaryCrownActorFromPolydata(mxtest::denseBoxMesh(-6, 6, -4, 4, 0, 7, 0.5));
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("crowns"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString crown = QDir(folder).filePath(QStringLiteral("crown.stl"));
    mxtest::expectSavePanel().choose(crown);
    mx::teeth::Crown(view).mxte_exportCrown();
    const QByteArray written = mxtest::readFile(crown);
    ASSERT_FALSE(written.isEmpty());
    const auto run = [this, &crown] {
        mxtest::expectSavePanel().choose(crown);
        mx::teeth::Crown(view).mxte_exportCrown();
        return true;
    };
    ASSERT_TRUE(killpoints::runChild(run, KillPoint{0, written.size() / 3}).killed);
    ASSERT_EQ(QDir(folder).entryList({QStringLiteral(".maxillon-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
    EXPECT_EQ(mxtest::readFile(crown), written);
    stop();
    // Without a start the folder stays; the start removes it.
    ASSERT_EQ(QDir(folder).entryList({QStringLiteral(".maxillon-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
    platform::LogCapture log;
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".maxillon-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    EXPECT_TRUE(log.contains("1 temporary folders of interrupted exports removed"));
    EXPECT_EQ(mxtest::readFile(crown), written);
    view = filter->getSRView();
}

// A guide beside a report that names another digest (what a kill between the renames leaves) is told
// at the next start, once; a pair that matches is not.
TEST_F(KilledExports, TheNextStartTellsOfAGuideWhoseReportNamesAnother) {
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), implantRecord(0.25f, 0));
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    if (!state.actors) state.actors = std::make_unique<mx::MXSRViewActors>();
    mx::SRViewMXPolydata(view).actorFromOsirixForDictionary(state.actors->actorDictionary, QString::fromLatin1(mx::MXSRDrillGuideActor),
                                                            mxtest::denseBoxMesh(-10, 10, -5, 5, 0, 3, 0.5));
    const QString folder = QDir(mxtest::homeDir()).filePath(QStringLiteral("told"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString guide = QDir(folder).filePath(QStringLiteral("guide.stl"));
    const QString report = QDir(folder).filePath(QStringLiteral("guide.pdf"));
    mxtest::expectSavePanel().choose(guide);
    models::Export(view).exportSTL();
    ASSERT_TRUE(QFile::exists(report));
    const QByteArray exported = mxtest::readFile(guide);

    // The pair as exported: nothing to tell.
    stop();
    size_t before = mxtest::responder().shown().size();
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_EQ(mxtest::responder().shown().size(), before);

    // Another guide under the name, the report left as it was: told at the next start, once.
    ASSERT_TRUE(mxtest::writeFile(guide, exported + "\n"));
    ASSERT_EQ(reportOn(report, guide), Named::Other);
    stop();
    mxtest::expectAlert().message(QStringLiteral("Report Does Not Match"));
    before = mxtest::responder().shown().size();
    start();
    ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
    ASSERT_EQ(mxtest::responder().shown().size(), before + 1);
    const QString told = mxtest::responder().shown().back().request.alert.informativeText;
    EXPECT_TRUE(told.contains(guide + QStringLiteral(": its report guide.pdf names another file"))) << told.toStdString();
    stop();
    before = mxtest::responder().shown().size();
    start();
    EXPECT_EQ(mxtest::responder().shown().size(), before);
    view = filter->getSRView();
}

}  // namespace killedexports_test
