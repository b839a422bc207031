// The JPEG export of the workspace: the settings window's choices, the series along the curve (all
// sections including 1.00, or only those with records or implants), the panoramic view, the files
// and their names (a name with nothing left after sanitising refused), a failed write that keeps
// the older file, the end of a run when the workspace closes, the wait for the models' section
// outlines before the first section, the views given back as they were, and the single-section save.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <csignal>
#include <functional>
#include <numeric>
#include <set>
#include <sys/resource.h>
#include <vector>

#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/WorkspaceFixture.h"
#include "host/cpr/CPRTransverseView.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/logic/ImageExportPlan.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXModelOutlines.h"
#include "plugin/cpr/ImageExportHolder.h"

namespace {

using mx::ImageExport;

TEST(ImageExportNames, Sanitising) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"a.b/c", "a-bc"}, {"???", ""}, {"scan 1:2", "scan 1:2"}, {"x\\y%z*|\"<>", "xyz"}, {"v1.2.3", "v1-2-3"}};
    for (const auto& c : cases) EXPECT_EQ(mx::cpr::ImageExportPlan::sanitizedName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
}

// The sections of a series: every step from 0 to 100 without a filter; under a filter the steps
// without a record are skipped up to 98 (98, 99 and 100 are visited whatever they hold), and a
// visited section is taken when it passes the filter. The single section is always taken.
TEST(ImageExportSeries, TheStepsVisitedAndTaken) {
    using mx::cpr::ImageExportPlan;
    std::vector<int> everyStep(101);
    std::iota(everyStep.begin(), everyStep.end(), 0);
    const struct {
        const char* name;
        ImageExportPlan::Filter filter;
        std::set<int> records, implants;
        std::vector<int> visited, taken;
    } cases[] = {
        {"no filter", {false, false}, {25}, {}, everyStep, everyStep},
        {"records", {true, false}, {25, 40, 100}, {}, {0, 25, 40, 98, 99, 100}, {25, 40, 100}},
        {"records at both ends", {true, false}, {0, 97, 99}, {}, {0, 97, 98, 99, 100}, {0, 97, 99}},
        {"implants", {false, true}, {30, 50}, {50}, {0, 30, 50, 98, 99, 100}, {50}},
        {"both filters", {true, true}, {30, 50}, {30}, {0, 30, 50, 98, 99, 100}, {30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageExportPlan::Sections sections{[&c](int step) { return c.records.count(step) > 0; },
                                                 [&c](int step) { return c.implants.count(step) > 0; }};
        std::vector<int> visited, taken;
        for (int step = 0; step <= ImageExportPlan::kLastStep; step = ImageExportPlan::nextStep(step, c.filter, sections)) {
            visited.push_back(step);
            if (ImageExportPlan::takes(step, false, c.filter, sections)) taken.push_back(step);
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(taken, c.taken);
        EXPECT_TRUE(ImageExportPlan::takes(7, true, c.filter, sections));
    }
    EXPECT_DOUBLE_EQ(ImageExportPlan::position(25), 0.25);
}

// The filters the settings window offers: none without a record, the implants filter only with a
// record that has an implant.
TEST(ImageExportSeries, TheFiltersTheRecordsAllow) {
    using mx::cpr::ImageExportPlan;
    mx::TransverseViewDataDic records;
    ImageExportPlan::Filters filters = ImageExportPlan::availableFilters(records);
    EXPECT_FALSE(filters.records);
    EXPECT_FALSE(filters.implants);
    records.insert(QStringLiteral("0.300000"), std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(), 0.3f));
    filters = ImageExportPlan::availableFilters(records);
    EXPECT_TRUE(filters.records);
    EXPECT_FALSE(filters.implants);
    auto implant = std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(), 0.5f);
    implant->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{1.0, 6.0}};
    records.insert(QStringLiteral("0.500000"), implant);
    filters = ImageExportPlan::availableFilters(records);
    EXPECT_TRUE(filters.records);
    EXPECT_TRUE(filters.implants);
}

class ImageExportRun : public workspacefx::WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        startOnCurve(7);
        folder = mxtest::homeDir() + QStringLiteral("/jpeg");
        QDir().mkpath(folder);
    }
    mx::ImageExportWindowController* settings() const {
        return mx::cpr::ImageExportHolder::current() ? mx::cpr::ImageExportHolder::current()->settingsWindow() : nullptr;
    }
    // Opens the settings window, chooses a mode (0 current section, 1 panoramic, 2 all) and a filter
    // row (0 records, 1 implants, 2 all), and presses Export.
    void exportWith(const QString& name, int mode, int filterRow = 2, bool withPanoramic = false) {
        mx::cpr::ImageExportHolder::launch(*filter);
        ASSERT_NE(settings(), nullptr);
        settings()->imageNameTextField()->setText(name);
        settings()->sequenceRow(mode)->setChecked(true);
        if (mode == 2) {
            settings()->tvRow(filterRow)->setChecked(true);
            settings()->includeCPRViewButton()->setChecked(withPanoramic);
        }
        settings()->exportButton()->click();
    }
    // The folder panel and the closing message, answered once the steps have run.
    void expectFinish(const QString& message = QStringLiteral("Export successful.")) {
        mxtest::expectOpenPanel().choose(folder);
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(message);
    }
    void finishInto() {
        for (int i = 0; i < 120 && mx::cpr::ImageExportHolder::current(); ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
        mxtest::clock().drain();
    }
    QStringList files() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
    void addRecord(float position, bool implant) {
        auto record = std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(), position);
        if (implant) record->parentROIRelativePoints() = {platform::Point2D{0.0, -5.0}, platform::Point2D{1.0, 6.0}};
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(position), record);
    }
    QString folder;
};

TEST_F(ImageExportRun, AllSectionsFromZeroToOneWithThePanoramicView) {
    const float before = controller()->curvedPath()->transverseSectionPosition();
    expectFinish();
    exportWith(QStringLiteral("a.b/c"), 2, 2, true);
    finishInto();
    const QStringList written = files();
    ASSERT_EQ(written.size(), 102) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(written.front(), QStringLiteral("a-bc-000.jpg"));
    EXPECT_TRUE(written.contains(QStringLiteral("a-bc-100.jpg")));  // the section at 1.00 too
    EXPECT_TRUE(written.contains(QStringLiteral("a-bc-CPRView.jpg")));
    // The files decode to the pictures' size.
    const QImage first(QDir(folder).filePath(QStringLiteral("a-bc-000.jpg")));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), filter->cprRecords().transverseView.data()->size());
    EXPECT_FALSE(QImage(QDir(folder).filePath(QStringLiteral("a-bc-CPRView.jpg"))).isNull());
    EXPECT_FLOAT_EQ(controller()->curvedPath()->transverseSectionPosition(), before);
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
}

TEST_F(ImageExportRun, FiltersChooseTheSections) {
    addRecord(0.25f, false);
    addRecord(0.40f, false);
    addRecord(1.00f, false);
    expectFinish();
    exportWith(QStringLiteral("roi"), 2, 0);
    finishInto();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("roi-000.jpg"), QStringLiteral("roi-001.jpg"), QStringLiteral("roi-002.jpg")}));

    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    filter->implantRecords().transverseViewDataDic.clear();
    addRecord(0.30f, false);
    addRecord(0.50f, true);
    expectFinish();
    exportWith(QStringLiteral("imp"), 2, 1);
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("imp-000.jpg")});
}

// Each file shows the section it stands for: under the records filter the files 000, 001 and 002
// are the sections at 0.25, 0.40 and 1.00 (each with a mark of its own), each closer to a fresh
// picture of its own section than to those of the others.
TEST_F(ImageExportRun, EachFileShowsItsOwnSection) {
    const float positions[] = {0.25f, 0.40f, 1.00f};
    const DCMPix* image = filter->cprRecords().transverseView.data()->curDCM();
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 3; ++i) {
        // A mark at a place of its own on each section.
        auto mark = std::make_shared<ROI>(ROITypeOval, image->pixelSpacingX(), image->pixelSpacingY(), QPointF());
        mark->setROIRect({QPointF(image->pwidth() * (0.2 + 0.3 * i), image->pheight() * 0.25), QSizeF(6, 6)});
        filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(positions[i]),
                                               std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(ROIList{mark}), positions[i]));
    }
    controller()->curvedPath()->setTransverseSectionPosition(0.60f);
    expectFinish();
    exportWith(QStringLiteral("sec"), 2, 0);
    finishInto();
    ASSERT_EQ(files(), (QStringList{QStringLiteral("sec-000.jpg"), QStringLiteral("sec-001.jpg"), QStringLiteral("sec-002.jpg")}));
    // Pictures of the sections, the view moved there as the export moves it.
    std::vector<QImage> pictures;
    for (float position : positions) {
        panoramic()->curvedPath()->setTransverseSectionPosition(position);
        controller()->CPRViewWillEditCurvedPath(panoramic());
        controller()->CPRViewDidEditCurvedPath(panoramic());
        settle();
        pictures.push_back(ImageExport::imageCaptureForView(filter->cprRecords().transverseView.data()).convertToFormat(QImage::Format_Grayscale8));
    }
    // Mean absolute grey difference of two pictures of one size.
    auto difference = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return 255.0;
        double sum = 0.0;
        for (int y = 0; y < a.height(); ++y) {
            const uchar* ra = a.constScanLine(y);
            const uchar* rb = b.constScanLine(y);
            for (int x = 0; x < a.width(); ++x) sum += std::abs(int(ra[x]) - int(rb[x]));
        }
        return sum / (double(a.width()) * a.height());
    };
    for (size_t i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("sec-00%1.jpg").arg(i);
        SCOPED_TRACE(name.toStdString());
        const QImage file = QImage(QDir(folder).filePath(name)).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_EQ(file.size(), pictures[i].size());
        const double own = difference(file, pictures[i]);
        for (size_t j = 0; j < 3; ++j)
            if (j != i) { EXPECT_LT(2.0 * own, difference(file, pictures[j])) << "section " << positions[j]; }
    }
}

TEST_F(ImageExportRun, CurrentSectionPanoramicViewCancelAndNothingToSave) {
    controller()->curvedPath()->setTransverseSectionPosition(0.37f);
    expectFinish();
    exportWith(QStringLiteral("scan"), 0);
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("scan-000.jpg")});
    EXPECT_FLOAT_EQ(controller()->curvedPath()->transverseSectionPosition(), 0.37f);

    QFile::remove(QDir(folder).filePath(QStringLiteral("scan-000.jpg")));
    expectFinish();
    exportWith(QStringLiteral("scan"), 1);
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("scan-CPRView.jpg")});

    // Cancel: nothing, and the exporter is gone.
    mx::cpr::ImageExportHolder::launch(*filter);
    ASSERT_NE(settings(), nullptr);
    EXPECT_FALSE(settings()->tvRow(0)->isEnabled());  // no record at all
    settings()->window()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    mxtest::clock().drain();
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());

    // Filters that match nothing and no panoramic view.
    addRecord(0.30f, false);
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("No image to save!"));
    exportWith(QStringLiteral("none"), 2, 1);
    for (int i = 0; i < 120 && mx::cpr::ImageExportHolder::current(); ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
}

// The exporter takes the settings window's choice as a whole: the filter and the panoramic view
// count only for a series of sections.
TEST_F(ImageExportRun, TheChoicesFilterAndPanoramicViewCountOnlyForASeries) {
    addRecord(0.30f, false);
    controller()->curvedPath()->setTransverseSectionPosition(0.37f);
    expectFinish();
    mx::cpr::ImageExportHolder::launch(*filter);
    ASSERT_TRUE(mx::cpr::ImageExportHolder::current());
    ImageExport::Choice choice;
    choice.name = QStringLiteral("one");
    choice.subject = ImageExport::Subject::CurrentSection;
    choice.sectionsWithImplants = true;
    choice.withPanoramicView = true;
    mx::cpr::ImageExportHolder::current()->exportChoice(choice);
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("one-000.jpg")});
}

TEST_F(ImageExportRun, TheNameField) {
    mx::cpr::ImageExportHolder::launch(*filter);
    mx::ImageExportWindowController* w = settings();
    ASSERT_NE(w, nullptr);
    w->imageNameTextField()->setText(QString(50, QLatin1Char('x')));
    EXPECT_FALSE(w->textFieldShouldChangeCharacters(50, 0, QStringLiteral("y")));  // a 51st character
    EXPECT_TRUE(w->textFieldShouldChangeCharacters(0, 1, QStringLiteral("y")));
    EXPECT_FALSE(w->textFieldShouldChangeCharacters(49, 2, QString()));           // beyond the text
    EXPECT_TRUE(w->textFieldShouldChangeCharacters(0, 50, QString()));
    EXPECT_FALSE(w->exportButton()->isEnabled());
    w->imageNameTextField()->clear();
    EXPECT_FALSE(w->exportButton()->isEnabled());
    w->exportButton()->click();  // an empty name does nothing
    EXPECT_NE(settings(), nullptr);
    settings()->window()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    mxtest::clock().drain();
}

TEST_F(ImageExportRun, ANameOfRemovedCharactersOnlyIsRefused) {
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("This name cannot be used for the image files. Please type another name."));
    exportWith(QStringLiteral("???"), 1);
    mxtest::clock().drain();
    // The window stays for another name; nothing was written, in the folder or beside it.
    ASSERT_NE(settings(), nullptr);
    EXPECT_TRUE(settings()->window()->isVisible());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("-CPRView.jpg")));
    // A name with one character left goes on.
    expectFinish();
    settings()->imageNameTextField()->setText(QStringLiteral("?a?"));
    settings()->exportButton()->click();
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("a-CPRView.jpg")});
}

TEST_F(ImageExportRun, AFailedWriteKeepsTheOlderImage) {
    const QString older = QDir(folder).filePath(QStringLiteral("scan-CPRView.jpg"));
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("older image") == 11);
    }
    expectFinish(QStringLiteral("Export failure."));
    exportWith(QStringLiteral("scan"), 1);
    {
        // The disk is full while the images are written.
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = saved;
        limited.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        finishInto();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    QFile file(older);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("older image"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("scan-CPRView.jpg")});
}

// A second request while an export is open says so in the log and keeps the open one.
TEST_F(ImageExportRun, ASecondRequestIsLoggedAndIgnored) {
    mx::cpr::ImageExportHolder::launch(*filter);
    const std::shared_ptr<ImageExport> first = mx::cpr::ImageExportHolder::current();
    ASSERT_NE(first, nullptr);
    platform::LogCapture capture;
    mx::cpr::ImageExportHolder::launch(*filter);
    EXPECT_TRUE(capture.contains("Maxillon : *** Error : Image Export not nil"));
    EXPECT_EQ(mx::cpr::ImageExportHolder::current(), first);
    settings()->window()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    mxtest::clock().drain();
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
}

TEST_F(ImageExportRun, ARunStopsWhenTheWorkspaceCloses) {
    exportWith(QStringLiteral("closing"), 2);
    mxtest::clock().advance(ImageExport::kReloadDelay * 10);
    ASSERT_TRUE(mx::cpr::ImageExportHolder::current());
    ASSERT_TRUE(mx::cpr::ImageExportHolder::current()->isRunning());
    platform::LogCapture log;
    controller()->mprView2->setFocus();
    stop();
    for (int i = 0; i < 40; ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(log.contains("Image Export - stopped"));
}

// The sections are taken only once the models' outlines are complete: until the 3D view says so,
// the section does not move and nothing is taken; then the run goes as usual. A single section
// waits the same way; a workspace closed during the wait ends the run without a file.
TEST_F(ImageExportRun, TheSectionsWaitForTheModelOutlines) {
    mx::services::ModelOutlines::Scope scope;
    std::vector<mx::services::ModelOutlines::Ready> waiting;
    mx::services::ModelOutlines::setProvider([&waiting](mx::services::ModelOutlines::Ready ready) { waiting.push_back(std::move(ready)); });
    controller()->curvedPath()->setTransverseSectionPosition(0.37f);

    exportWith(QStringLiteral("wait"), 2);
    for (int i = 0; i < 40; ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
    ASSERT_EQ(waiting.size(), 1u);
    ASSERT_TRUE(mx::cpr::ImageExportHolder::current());
    EXPECT_FLOAT_EQ(controller()->curvedPath()->transverseSectionPosition(), 0.37f);
    expectFinish();
    waiting.front()();
    waiting.clear();
    finishInto();
    EXPECT_EQ(files().size(), 101);
    EXPECT_FLOAT_EQ(controller()->curvedPath()->transverseSectionPosition(), 0.37f);

    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    exportWith(QStringLiteral("one"), 0);
    mxtest::clock().advance(ImageExport::kReloadDelay * 10);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(files().isEmpty());
    expectFinish();
    waiting.front()();
    waiting.clear();
    finishInto();
    EXPECT_EQ(files(), QStringList{QStringLiteral("one-000.jpg")});

    exportWith(QStringLiteral("closing"), 2);
    ASSERT_EQ(waiting.size(), 1u);
    controller()->mprView2->setFocus();
    stop();
    waiting.front()();
    for (int i = 0; i < 40; ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
    EXPECT_TRUE(files() == QStringList{QStringLiteral("one-000.jpg")});
}

// What the workspace shows of its views: each view's place and size in the window, which view is
// enlarged, and the three MPR views' zoom.
QStringList viewsShown(CPRController* c, mx::cpr::SplitViews& split) {
    QStringList shown;
    const std::pair<const char*, QWidget*> views[] = {{"axial", c->mprView1},   {"coronal", c->mprView2},       {"third MPR", c->mprView3},
                                                      {"panoramic", c->cprView}, {"top", c->topTransverseView}, {"middle", c->middleTransverseView},
                                                      {"bottom", c->bottomTransverseView}};
    for (const auto& [name, view] : views) {
        const QRect r(view->mapTo(c->window(), QPoint(0, 0)), view->size());
        shown << QStringLiteral("%1 at %2,%3 %4 x %5").arg(QLatin1String(name)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    for (CPRMPRDCMView* view : {c->mprView1, c->mprView2, c->mprView3}) shown << QStringLiteral("scale %1").arg(double(view->scaleValue()));
    shown << QStringLiteral("enlarged: panoramic %1, transverse %2").arg(split.isCPRViewFrameZoomed()).arg(split.isMiddleTransverseViewZoomed());
    return shown;
}

// The export gives the workspace back as the user left it, whatever was enlarged and however the
// MPR views were zoomed: after a series of the sections with implants or the current section, chosen
// with the mouse in the settings window, and after its Cancel, every view is where it was, at its size
// and zoom.
TEST_F(ImageExportRun, TheViewsComeBackAsTheUserLeftThem) {
    addRecord(0.50f, true);
    using Enlarge = std::function<void(mx::cpr::SplitViews&)>;
    const struct {
        const char* name;
        Enlarge enlarge;
    } layouts[] = {
        {"the default layout", [](mx::cpr::SplitViews&) {}},
        {"the panoramic view enlarged", [](mx::cpr::SplitViews& s) { s.frameZoomCprView(); }},
        {"the middle transverse view enlarged", [](mx::cpr::SplitViews& s) { s.frameZoomMiddleTransverseView(); }},
        {"both enlarged", [](mx::cpr::SplitViews& s) {
             s.frameZoomCprView();
             s.frameZoomMiddleTransverseView();
         }},
    };
    mx::cpr::SplitViews& split = extensions()->splitViews();
    // What the user does in the settings window: a series of the sections with implants, the current
    // section, or Cancel.
    enum class Ending { Series, CurrentSection, Cancel };
    for (const auto& layout : layouts) {
        for (const Ending ending : {Ending::Series, Ending::CurrentSection, Ending::Cancel}) {
            SCOPED_TRACE(testing::Message() << layout.name << ", ending " << int(ending));
            split.defaultSplitView();
            settle();
            // Zooms of the user's own, not the layout's standard ones.
            controller()->mprView1->setScaleValue(1.7f);
            controller()->mprView2->setScaleValue(1.3f);
            controller()->mprView3->setScaleValue(0.8f);
            layout.enlarge(split);
            settle();
            const QStringList before = viewsShown(controller(), split);
            mx::cpr::ImageExportHolder::launch(*filter);
            ASSERT_NE(settings(), nullptr);
            if (ending == Ending::Cancel) {
                panelfx::click(settings()->window()->findChild<QPushButton*>(QStringLiteral("cancelButton")));
            } else {
                expectFinish();
                settings()->imageNameTextField()->setText(QStringLiteral("implants"));
                if (ending == Ending::Series) {
                    panelfx::click(settings()->sequenceRow(2));
                    panelfx::click(settings()->tvRow(1));
                    ASSERT_TRUE(settings()->tvRow(1)->isChecked());
                } else {
                    panelfx::click(settings()->sequenceRow(0));
                    ASSERT_TRUE(settings()->sequenceRow(0)->isChecked());
                }
                panelfx::click(settings()->exportButton());
            }
            finishInto();
            settle();
            EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
            EXPECT_EQ(viewsShown(controller(), split).join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
            if (ending != Ending::Cancel) EXPECT_TRUE(files().contains(QStringLiteral("implants-000.jpg"))) << files().join(QLatin1Char(' ')).toStdString();
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
        }
    }
}

TEST_F(ImageExportRun, TheSingleSectionSave) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    const QString x = QDir(folder).filePath(QStringLiteral("x"));
    for (const QString& chosen : {x + QStringLiteral(".JPG"), x, x + QStringLiteral(".jpg")}) {
        QFile::remove(x + QStringLiteral(".jpg"));
        mxtest::expectSavePanel().choose(chosen);
        ImageExport::saveImage(image, QStringLiteral("TransverseView-25.jpg"));
        EXPECT_EQ(files(), QStringList{QStringLiteral("x.jpg")}) << chosen.toStdString();
        EXPECT_EQ(QImage(x + QStringLiteral(".jpg")).size(), QSize(40, 30));
    }
    // "x.JPG" chosen while "x.jpg" exists: the panel confirmed another file, so the user is asked.
    QImage other(10, 10, QImage::Format_RGB32);
    other.fill(Qt::white);
    mxtest::expectSavePanel().choose(x + QStringLiteral(".JPG"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).press(1001);
    ImageExport::saveImage(other, QStringLiteral("TransverseView-25.jpg"));
    EXPECT_EQ(QImage(x + QStringLiteral(".jpg")).size(), QSize(40, 30));
    // A write that fails is reported.
    mxtest::expectSavePanel().choose(folder + QStringLiteral("/missing/folder/y.jpg"));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("Export failure."));
    ImageExport::saveImage(other, QStringLiteral("y.jpg"));
}

// Keys typed while the export's folder panel is up go to the panel, never to the window behind it:
// P, which opens the export from the workspace, opens no second export then. Once the panel is
// answered, P opens the export again.
TEST_F(ImageExportRun, KeysTypedWhileTheFolderPanelIsUpReachNoOtherWindow) {
    // The folder panel itself, as the user meets it (no scripted answer): the panoramic view alone
    // is taken at once, and the panel follows.
    platform::DialogResponder* responder = platform::Dialogs::responder();
    platform::Dialogs::setResponder(nullptr);
    exportWith(QStringLiteral("panel"), 1);
    finishInto();
    platform::Dialogs::setResponder(responder);
    QFileDialog* panel = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QFileDialog*>(window); shown && shown->isVisible()) panel = shown;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Select a folder"));
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current());
    filter->cprRecords().transverseView.data()->setFocus();
    QWindow* workspace = controller()->window()->windowHandle();
    ASSERT_NE(workspace, nullptr);
    QTest::keyClick(workspace, Qt::Key_P);
    mxtest::clock().drain();
    EXPECT_FALSE(mx::cpr::ImageExportHolder::current()) << "a second export opened behind the panel";
    panel->reject();
    mxtest::clock().drain();
    EXPECT_TRUE(files().isEmpty());

    QTest::keyClick(workspace, Qt::Key_P);
    mxtest::clock().drain();
    ASSERT_TRUE(mx::cpr::ImageExportHolder::current());
    ASSERT_NE(settings(), nullptr);
    settings()->cancelAction();
    mxtest::clock().drain();
}

}  // namespace

