// The 2D viewer: a bare instance, the series it shows (file records, replacing the series), saved
// regions, the front-most viewer, its window on a phantom series and the gantry-tilt warning.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>

#include <cmath>
#include <memory>

#include "HostFixtures.h"
#include "TestSupport.h"
#include "ViewerFixtures.h"
#include "host/view2d/DCMView.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/viewer/ViewerController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {

// Plug-ins registered for this program, recording how they were started.
struct StartRecorder : PluginFilter {
    // Nothing clears this list, and the recorders are shared by the whole program, so starts from
    // several tests would add up here.
    QStringList started;
    ViewerController* startedFrom = nullptr;
    long filterImage(const QString& menuName) override {
        started << menuName;
        // The inherited viewer pointer is noted at the moment of the start, so a test can tell
        // which viewer started the plug-in.
        startedFrom = viewerController;
        return 0;
    }
};

// The static initialiser runs once, so a second call returns the same pair and does not register
// the plug-ins again. The recorders belong to the plug-in manager, and the returned pointers are
// plain references for looking at what was recorded.
std::pair<StartRecorder*, StartRecorder*> registeredPlugins() {
    static std::pair<StartRecorder*, StartRecorder*> plugins = [] {
        auto first = std::make_unique<StartRecorder>();
        auto second = std::make_unique<StartRecorder>();
        // The addresses have to be taken before the moves below, which leave both unique pointers
        // empty.
        std::pair<StartRecorder*, StartRecorder*> raw{first.get(), second.get()};
        PluginManager::shared().registerFilter(std::move(first), {QStringLiteral("Alpha Tool")});
        PluginManager::shared().registerFilter(std::move(second), {QStringLiteral("Beta Tool"), QStringLiteral("Beta Extra")});
        return raw;
    }();
    return plugins;
}

// Compares two regions by content, since a region read from an archive is a different object from
// the one saved. The image a region belongs to is left out, so callers that care about it check it
// separately.
bool sameRegion(const ROI& a, const ROI& b) {
    if (a.type() != b.type() || a.name() != b.name() || a.comments() != b.comments() || a.rect() != b.rect() ||
        a.ovalAngle() != b.ovalAngle() || a.points().size() != b.points().size() || a.rgbcolor() != b.rgbcolor())
        return false;
    // The point counts were found equal above, so one index is valid for both lists.
    for (size_t i = 0; i < a.points().size(); ++i)
        if (a.points()[i]->point() != b.points()[i]->point()) return false;
    return true;
}

}  // namespace

TEST(ViewerControllerBare, MakesRegionsAndPointsWithoutWindowOrImages) {
    ViewerController bare;
    const ROIPtr oval = bare.newROI(ROITypeOval);
    ASSERT_TRUE(oval);
    EXPECT_EQ(oval->type(), ROITypeOval);
    EXPECT_EQ(oval->pixelSpacingX(), 1.0);
    EXPECT_EQ(oval->pixelSpacingY(), 1.0);
    EXPECT_EQ(oval->imageOrigin(), QPointF(0, 0));
    // Without an image there is no geometry to take over, hence the unit spacing and zero origin
    // checked above.
    EXPECT_EQ(oval->pix(), nullptr);
    const MyPointPtr point = bare.newPoint(2.5f, -3.0f);
    EXPECT_EQ(point->point(), QPointF(2.5, -3.0));
    EXPECT_NE(bare.newPoint(2.5f, -3.0f), point);  // a new point each time

    // Everything else answers "nothing" without harm.
    platform::LogCapture log;
    EXPECT_EQ(bare.window(), nullptr);
    EXPECT_EQ(bare.imageView(), nullptr);
    EXPECT_EQ(bare.getNumberOfImages(), 0);
    EXPECT_EQ(bare.maxMovieIndex(), 0);
    EXPECT_TRUE(bare.roiList().empty());
    EXPECT_TRUE(bare.fileList(0).empty());
    bare.setImageIndex(3);
    bare.selectROI(oval, true);
    bare.deleteROI(oval);
    bare.needsDisplayUpdate();
    EXPECT_FALSE(bare.saveROI(0));
    EXPECT_FALSE(bare.loadROI(0));
    EXPECT_EQ(bare.roiVolume(1), 0.0);
    EXPECT_FALSE(bare.roiSetPixels(oval, 0, false, false, -1000, 4000, 1900, false));
    bare.showWindow();
    // Asking a viewer without a window to show itself must not make it the front-most one.
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), nullptr);
    // The test sets no value for this key, so the true comes from a default.
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(QStringLiteral("syncZoomLevelMPR")));
}

TEST(ViewerControllerSeries, NewRegionsTakeTheCurrentImageGeometry) {
    viewerfx::SeriesSpec spec;
    // The two spacings differ so that swapping x and y would be noticed.
    spec.pixelSpacingX = 0.4;
    spec.pixelSpacingY = 0.5;
    ViewerController viewer(viewerfx::makeSeries(spec));
    EXPECT_EQ(viewer.getNumberOfImages(), 6);
    EXPECT_EQ(viewer.maxMovieIndex(), 1);
    EXPECT_EQ(viewer.imageIndex(), 3);  // the middle image
    EXPECT_EQ(viewer.roiList().size(), 6u);
    const ROIPtr line = viewer.newROI(ROITypeLength);
    EXPECT_EQ(line->pixelSpacingX(), 0.4);
    EXPECT_EQ(line->pixelSpacingY(), 0.5);
    // These are the first two values of the default origin in the series specification.
    EXPECT_EQ(line->imageOrigin(), QPointF(-4.0, -3.0));
    EXPECT_TRUE(viewer.roiList()[3].empty());  // not added anywhere
}

TEST(ViewerControllerSeries, FileListGivesTheUniqueFileNameOfEachImage) {
    const QString folder = mxtest::homeDir() + QStringLiteral("/series");
    QDir().mkpath(folder);
    // Slice k = 0 lies at z = 2 and has a name ending in 1, while k = 2 lies at z = 0 and has one
    // ending in 3. Ordering by rising position therefore gives the endings 3, 2, 1, the opposite
    // of both the file names and the instance numbers.
    for (int k = 0; k < 3; ++k) {
        hostfx::SliceSpec slice;
        slice.stored = hostfx::rampValues(slice.rows, slice.columns, 10 * k);
        slice.origin[2] = 2.0 - k;  // files in the reverse order of their positions
        slice.instanceNumber = k + 1;
        slice.sopUID = QStringLiteral("1.2.826.0.1.3680043.9.7003.%1").arg(k + 1);
        ASSERT_TRUE(hostfx::writeSlice(folder + QStringLiteral("/IM%1.dcm").arg(k), slice));
    }
    ViewerController viewer(DicomSeriesReader::readFolder(folder));
    const ViewerController::FileList& files = viewer.fileList(0);
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(viewer.pixList()->size(), 3u);
    // Sorted by position: the last file written comes first.
    EXPECT_EQ(files[0]->valueForKey(QStringLiteral("uniqueFilename")).toString(), QStringLiteral("1.2.826.0.1.3680043.9.7003.3"));
    EXPECT_EQ(files[1]->valueForKey(QStringLiteral("uniqueFilename")).toString(), QStringLiteral("1.2.826.0.1.3680043.9.7003.2"));
    EXPECT_EQ(files[2]->valueForKey(QStringLiteral("uniqueFilename")).toString(), QStringLiteral("1.2.826.0.1.3680043.9.7003.1"));
    // The addresses are compared, so the call without an argument must give the very list of movie
    // frame 0 and not a copy.
    EXPECT_EQ(&viewer.fileList(), &files);
    EXPECT_TRUE(viewer.fileList(1).empty());
    // The archive takes its name from the first image in sorted order, so it ends in 3 although
    // that file was written last.
    EXPECT_EQ(QFileInfo(viewer.roiArchivePath(0)).fileName(), QStringLiteral("1.2.826.0.1.3680043.9.7003.3.rois"));
}

TEST(ViewerControllerSeries, ChangeImageDataReplacesTheSeriesAndKeepsIt) {
    viewerfx::SeriesSpec spec;
    spec.slices = 4;
    // A weak pointer watches the old pixels without keeping them alive, which makes their release
    // visible later.
    std::weak_ptr<PixelData> oldBlock;
    // The series is local to this lambda and moved into the viewer, so the test holds no reference
    // of its own that would keep the old block alive.
    auto viewer = [&] {
        DicomSeries series = viewerfx::makeSeries(spec);
        oldBlock = series.volumeData;
        return std::make_unique<ViewerController>(std::move(series));
    }();
    ROIPtr r1 = viewer->newROI(ROITypeOval);
    r1->setROIRect({QPointF(5, 5), QSizeF(2, 2)});
    ROIPtr r3 = viewer->newROI(ROITypePoint2D);
    r3->setROIRect({QPointF(3, 3), QSizeF()});
    viewer->roiList()[1].push_back(r1);
    viewer->roiList()[3].push_back(r3);
    // Burning the oval into the pixels gives the viewer something to revert, which the replacement
    // of the series below has to deal with.
    ASSERT_TRUE(viewer->roiSetPixels(r1, 0, false, false, -1000, 4000, 1900, false));

    // A rebuilt series of six images: the images of records 1 and 3 twice, in one new block.
    const std::vector<size_t> source = {0, 1, 1, 2, 3, 3};
    const size_t sliceSize = size_t(spec.columns * spec.rows);
    auto block = PixelData::allocate(sliceSize * source.size());
    auto pixList = std::make_shared<DCMPixList>();
    ViewerController::FileList files;
    for (size_t k = 0; k < source.size(); ++k) {
        auto pix = (*viewer->pixList())[source[k]]->copy();
        // The pixels are read from the viewer's own image, because the copy is about to be pointed
        // at its slot in the new block.
        const float* from = (*viewer->pixList())[source[k]]->fImage();
        // Offsets count floats, not bytes: with 16 x 12 images, slice 2 starts at 384.
        pix->setfImage(block, k * sliceSize);
        std::copy(from, from + sliceSize, pix->fImage());
        pix->setArrayPix(pixList, short(k));
        pixList->push_back(pix);
        // Repeated images share one file record, and this list must stay as long as the image
        // list.
        files.push_back(viewer->fileList()[source[k]]);
    }
    std::weak_ptr<PixelData> newBlock = block;

    // Lists that are not parallel are refused.
    platform::LogCapture log;
    // Five records for six images. The refusal has to leave the old series in place, as the image
    // count of 4 shows.
    ViewerController::FileList tooFew(files.begin(), files.end() - 1);
    EXPECT_FALSE(viewer->changeImageData(pixList, tooFew, block, true));
    EXPECT_EQ(viewer->getNumberOfImages(), 4);

    ASSERT_TRUE(viewer->changeImageData(pixList, files, block, true));
    // Gives up the test's direct reference, so that the block now depends on the viewer and the
    // images that use it.
    block.reset();
    EXPECT_EQ(viewer->getNumberOfImages(), 6);
    EXPECT_EQ(viewer->pixList(), pixList);
    EXPECT_EQ(viewer->imageView()->dcmPixList(), pixList);
    EXPECT_EQ(viewer->fileList().size(), 6u);
    // The view must point into the new list, since an image of the old one would be left dangling
    // once the old series is released.
    EXPECT_EQ(viewer->imageView()->curDCM(), (*pixList)[size_t(viewer->imageIndex())].get());
    EXPECT_FALSE(newBlock.expired());  // the viewer keeps the data
    // This also shows that neither the view, the moved regions nor the burn record still holds an
    // old image.
    EXPECT_TRUE(oldBlock.expired());   // and released the old series
    // Regions went with their images: the first image of each record takes them.
    ASSERT_EQ(viewer->roiList().size(), 6u);
    EXPECT_EQ(viewer->roiList()[1], ROIList{r1});
    EXPECT_TRUE(viewer->roiList()[2].empty());
    EXPECT_EQ(viewer->roiList()[4], ROIList{r3});
    // The regions are the same objects as before, but their image has been switched to the new
    // copy. Had they kept the old one, the old block could not have expired.
    EXPECT_EQ(r1->pix(), (*pixList)[1].get());
    EXPECT_EQ(r3->pix(), (*pixList)[4].get());
    // The burn of the old series cannot be undone in the new one, and says so.
    EXPECT_TRUE(log.contains("can no longer be reverted"));
    // The last argument asks for the earlier burn to be reverted, and the answer must be false
    // because its pixels are gone.
    EXPECT_FALSE(viewer->roiSetPixels(r1, 0, false, false, 0, 0, 0, true));

    // The local lists own the new images too, so they are dropped here to prove that the viewer
    // alone keeps the data.
    pixList.reset();
    files.clear();
    EXPECT_FALSE(newBlock.expired());
    viewer.reset();
    // The regions kept here keep their images, and so the data, alive; then it goes.
    EXPECT_FALSE(newBlock.expired());
    // Reading through the region's image after the viewer is gone shows that the pointer is still
    // valid.
    EXPECT_EQ(r1->pix()->pwidth(), spec.columns);
    // These two regions are the last owners of images in the new block, so it must go with them.
    r1.reset();
    r3.reset();
    EXPECT_TRUE(newBlock.expired());
}

TEST(ViewerControllerRegions, SavedRegionsComeBackWithTheSeries) {
    viewerfx::SeriesSpec spec;
    ViewerController first(viewerfx::makeSeries(spec));
    const ROIPtr line = first.newROI(ROITypeLength);
    line->setPoints({MyPoint::point({1.5, 2}), MyPoint::point({10.25, 7})});
    line->setName(QStringLiteral("Axis"));
    line->setComments(QStringLiteral("Maxillon Implant Guide"));
    const ROIPtr oval = first.newROI(ROITypeOval);
    oval->setROIRect({QPointF(6, 5), QSizeF(3, 1.5)});
    // The rotation gives the oval an angle other than zero, so that losing the angle in the
    // archive would show up in the comparison.
    oval->rotate(30, QPointF(6, 5));
    oval->setColor({0, 65535, 0});
    const ROIPtr text = first.newROI(ROITypeText);
    text->setROIRect({QPointF(2, 9), QSizeF()});
    text->setName(QStringLiteral("L"));
    // The regions go on the first, a middle and the last image, leaving empty images between them
    // to catch a shift of the index.
    first.roiList()[0].push_back(line);
    first.roiList()[2].push_back(oval);
    first.roiList()[5].push_back(text);
    ASSERT_TRUE(first.saveROI(0));
    const QString path = first.roiArchivePath(0);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(mxtest::databaseDir()).absoluteFilePath(QStringLiteral("ROIs")));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(first.saveROI(1));  // no such movie frame

    // The same specification yields the same file identifiers, which is how this viewer finds the
    // archive the first one saved.
    ViewerController second(viewerfx::makeSeries(spec));
    const std::vector<std::pair<size_t, ROIPtr>> expected = {{0, line}, {2, oval}, {5, text}};
    for (size_t k = 0; k < 6; ++k) {
        const ROIList& list = second.roiList()[k];
        // Looks up the region expected on image k; images without an entry must have come back
        // empty.
        const auto it = std::find_if(expected.begin(), expected.end(), [k](const auto& e) { return e.first == k; });
        if (it == expected.end()) {
            EXPECT_TRUE(list.empty()) << k;
            continue;
        }
        // The check stops the test on failure, because the next lines read the first element.
        ASSERT_EQ(list.size(), 1u) << k;
        EXPECT_TRUE(sameRegion(*list[0], *it->second)) << k;
        EXPECT_EQ(list[0]->pix(), (*second.pixList())[k].get());
    }

    // Removing every region and saving keeps them removed.
    for (ROIList& list : second.roiList()) list.clear();
    // Saving empty lists has to replace the earlier archive, or the third viewer would load the
    // three old regions again.
    ASSERT_TRUE(second.saveROI(0));
    ViewerController third(viewerfx::makeSeries(spec));
    for (const ROIList& list : third.roiList()) EXPECT_TRUE(list.empty());

    // Closing the window saves its regions.
    third.roiList()[4].push_back(line->copy());
    third.showWindow();
    // No explicit save comes before this, so the region found by the fourth viewer can only have
    // been written on closing.
    third.window()->close();
    ViewerController fourth(viewerfx::makeSeries(spec));
    ASSERT_EQ(fourth.roiList()[4].size(), 1u);
    EXPECT_TRUE(sameRegion(*fourth.roiList()[4][0], *line));

    // A damaged file is reported and skipped.
    QFile file(path);
    // Truncating replaces the good archive with JSON that breaks off in the middle. The file is
    // closed before the next viewer is built, so that the damaged text is on disk when it is read.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"archive\": \"Maxillon keyed archive\", \"version\": 1, \"top\": {\"root\": {\"record\": \"Nope\"");
    file.close();
    platform::LogCapture log;
    ViewerController fifth(viewerfx::makeSeries(spec));
    // The error must be logged during construction, and the viewer must still come up with empty
    // region lists.
    EXPECT_GT(log.errorCount(), 0u);
    for (const ROIList& list : fifth.roiList()) EXPECT_TRUE(list.empty());
}

TEST(ViewerControllerRegions, RepeatedImagesKeepTheirOwnRegions) {
    viewerfx::SeriesSpec spec;
    spec.slices = 3;
    DicomSeries series = viewerfx::makeSeries(spec);
    // The middle image twice (a rebuilt series repeats images).
    auto repeated = [&] {
        DicomSeries s = viewerfx::makeSeries(spec);
        // The images become 0, 1, 1, 2. Both lists get their extra entry at index 2, so they stay
        // parallel.
        s.pixList->insert(s.pixList->begin() + 2, (*s.pixList)[1]->copy());
        // The repeat shares the file record and with it the unique file name, so that name alone
        // cannot tell the two copies apart in the archive.
        s.fileList.insert(s.fileList.begin() + 2, s.fileList[1]);
        return s;
    };
    ViewerController first(repeated());
    for (size_t k = 0; k < 4; ++k) {
        const ROIPtr p = first.newROI(ROITypePoint2D);
        // The x coordinate carries the list index, so a region that returns on the wrong copy is
        // recognised by its position.
        p->setROIRect({QPointF(double(k), 1.0), QSizeF()});
        first.roiList()[k].push_back(p);
    }
    ASSERT_TRUE(first.saveROI(0));
    ViewerController second(repeated());
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(second.roiList()[k].size(), 1u);
        EXPECT_EQ(second.roiList()[k][0]->rect().origin, QPointF(double(k), 1.0));
    }
    // In the series without the repeat, the regions of the second copy have no image.
    platform::LogCapture log;
    // This series has three images, so the four saved regions do not all find a place.
    ViewerController plain(std::move(series));
    EXPECT_EQ(plain.roiList()[1][0]->rect().origin, QPointF(1.0, 1.0));
    // Index 2 is the last image here and was index 3 when saved, so its region has x = 3. The one
    // with x = 2 belonged to the second copy and is dropped with a log message.
    EXPECT_EQ(plain.roiList()[2][0]->rect().origin, QPointF(3.0, 1.0));
    EXPECT_TRUE(log.contains("images this series does not have"));
}

TEST(ViewerControllerRegions, SelectAndDeletePostTheirNotifications) {
    ViewerController viewer(viewerfx::makeSeries({}));
    // Holds the name and object address of each notification in the order of arrival, so the check
    // at the end covers order and number as well.
    std::vector<std::pair<QString, const void*>> posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {OsirixROISelectedNotification, OsirixROIRemovedFromArrayNotification})
        center.addObserver(QString::fromLatin1(name), nullptr, &posted,
                           [&posted](const platform::Notification& n) { posted.push_back({n.name, n.objectAddress()}); });
    const ROIPtr a = viewer.newROI(ROITypePoint2D);
    const ROIPtr b = viewer.newROI(ROITypePoint2D);
    // Starting from an editing mode makes the change to rest visible when the other region is
    // selected.
    b->setROIMode(ROIModeSelectedForEditing);
    viewer.imageView()->curRoiList() = {a, b};
    viewer.roiList()[0].push_back(a->copy());

    viewer.selectROI(a, true);
    EXPECT_EQ(a->ROImode(), ROIModeSelected);
    EXPECT_EQ(b->ROImode(), ROIModeRest);
    viewer.deleteROI(b);
    viewer.deleteROI(b);  // no longer there: nothing happens
    EXPECT_EQ(viewer.imageView()->curRoiList(), ROIList{a});
    // Exactly two entries are expected, so the repeated deletion must not have posted again. The
    // test still holds both regions, which keeps their addresses meaningful here.
    EXPECT_EQ(posted, (std::vector<std::pair<QString, const void*>>{
                          {QString::fromLatin1(OsirixROISelectedNotification), a.get()},
                          {QString::fromLatin1(OsirixROIRemovedFromArrayNotification), b.get()}}));
    // The callback refers to a local list, so it must be removed before the list goes out of
    // scope.
    center.removeObserversOf(&posted);
}

TEST(ViewerControllerWindow, PlacesAnotherViewerWindowOverItsOwn) {
    ViewerController viewer(viewerfx::makeSeries({}));
    viewer.window()->setGeometry(40, 50, 640, 480);
    QWidget other;
    // The call gets a child widget and not the window itself, so it has to find the enclosing
    // window to move it.
    QWidget* inside = new QWidget(&other);
    viewer.place3DViewerWindow(inside);
    EXPECT_EQ(other.geometry(), viewer.window()->geometry());
}

TEST(ViewerControllerWindow, FrontMostDisplayedViewerFollowsActivation) {
    ViewerController bare;
    ViewerController a(viewerfx::makeSeries({}));
    ViewerController b(viewerfx::makeSeries({}));
    // Building viewers does not count as displaying them.
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), nullptr);
    a.showWindow();
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), &a);
    b.showWindow();
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), &b);
    // The window is already visible, so showing it again must bring it back to the front.
    a.showWindow();
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), &a);
    // Hiding the front viewer makes the answer fall back to the one used before it, not to null.
    a.window()->hide();
    EXPECT_EQ(ViewerController::frontMostDisplayed2DViewer(), &b);
}

TEST(ViewerControllerWindow, OpensOnAPhantomSeriesWithToolsPresetsAndPlugins) {
    const auto [alpha, beta] = registeredPlugins();
    mx::phantom::Parameters parameters;
    parameters.columns = 200;
    parameters.rows = 180;
    parameters.slices = 50;
    parameters.pixelSpacing = 0.35;
    parameters.sliceSpacing = 0.5;
    // Filled by the series builder and needed further down, where regions are placed from the
    // phantom's geometry.
    mx::phantom::Volume volume;
    ViewerController viewer(viewerfx::phantomSeries(parameters, &volume));
    ASSERT_EQ(viewer.getNumberOfImages(), 50);
    viewer.showWindow();
    QMainWindow* window = viewer.window();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("PHANTOM JAW")));
    DCMView* view = viewer.imageView();
    EXPECT_EQ(view->window(), window);
    // The middle of 50 images, 50 / 2 = 25, counted from zero.
    EXPECT_EQ(viewer.imageIndex(), 25);
    EXPECT_EQ(view->curWL(), 500.0f);
    EXPECT_EQ(view->curWW(), 2500.0f);
    auto* slider = window->findChild<QSlider*>(QStringLiteral("sliceSlider"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->maximum(), 49);
    EXPECT_EQ(slider->value(), 25);
    // Slider and viewer must follow each other: this line moves the slider and checks the viewer,
    // and the next step goes the opposite way.
    slider->setValue(10);
    EXPECT_EQ(viewer.imageIndex(), 10);
    viewer.setImageIndex(25);
    EXPECT_EQ(slider->value(), 25);
    auto* status = window->findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_TRUE(status);
    // The status text counts from one, so index 25 reads as image 26.
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Image 26 / 50")));

    auto* presets = window->findChild<QComboBox*>(QStringLiteral("windowLevelPresets"));
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->count(), 4);
    viewer.applyWindowLevelPreset(QStringLiteral("Soft Tissue"));
    EXPECT_EQ(view->curWW(), 400.0f);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Soft Tissue"));
    viewer.applyWindowLevelPreset(QStringLiteral("Bone"));

    // The toolbar selects the view's tools.
    auto* ovalTool = window->findChild<QAction*>(QStringLiteral("tool9"));
    ASSERT_TRUE(ovalTool);
    // The link between action and tool is tested in both directions: triggering the action changes
    // the view's tool, and changing the view's tool checks the matching action.
    ovalTool->trigger();
    EXPECT_EQ(view->currentTool(), DCMToolOval);
    view->setCurrentTool(DCMToolLength);
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("tool5"))->isChecked());

    // The Plugins menu lists the plug-ins' titles in load order and starts them from this viewer.
    auto* menu = window->findChild<QMenu*>(QStringLiteral("pluginsMenu"));
    ASSERT_TRUE(menu);
    // The menu is not opened on screen, so the signal is sent by hand before its entries are read.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction* action : menu->actions()) titles << action->text();
    const int alphaAt = int(titles.indexOf(QStringLiteral("Alpha Tool")));
    ASSERT_GE(alphaAt, 0);
    // Three titles in a row are compared, because the second plug-in contributes two entries and
    // both must follow the first plug-in's.
    EXPECT_EQ(titles.mid(alphaAt, 3),
              (QStringList{QStringLiteral("Alpha Tool"), QStringLiteral("Beta Tool"), QStringLiteral("Beta Extra")}));
    // The titles were collected from these same actions, so the offset of 2 reaches "Beta Extra".
    menu->actions()[alphaAt + 2]->trigger();
    // The plug-in receives the title of the chosen entry, which is how one filter with several
    // titles tells them apart.
    EXPECT_EQ(beta->started, QStringList{QStringLiteral("Beta Extra")});
    EXPECT_EQ(beta->startedFrom, &viewer);
    EXPECT_TRUE(alpha->started.isEmpty());

    // A few regions on the image (positions from the phantom's known geometry), then a picture.
    const DCMPix& pix = *view->curDCM();
    // Converts millimetres to pixel coordinates in the image plane: with a spacing of 0.35, a
    // point 7 mm right of the origin lies at x = 20.
    const auto toImage = [&](double x, double y) {
        return QPointF((x - pix.originX()) / pix.pixelSpacingX(), (y - pix.originY()) / pix.pixelSpacingY());
    };
    const auto& g = volume.geometry;
    // The two points lie at the same distance on either side of the arch's middle, each at 0.6 of
    // its half length.
    const mx::phantom::Point3 left = g.archPoint(-g.halfLength * 0.6, 0, 0);
    const mx::phantom::Point3 right = g.archPoint(g.halfLength * 0.6, 0, 0);
    const mx::phantom::Point3 front = g.archPoint(0, 0, 0);
    const ROIPtr width = viewer.newROI(ROITypeLength);
    // The points are stored in pixels, so the length measured below must multiply by the spacing
    // again. It comes out in centimetres, which is why the expected distance in millimetres is
    // divided by 10, about 4.0 for 40 mm.
    width->setPoints({MyPoint::point(toImage(left.x, left.y)), MyPoint::point(toImage(right.x, right.y))});
    width->setName(QStringLiteral("Arch width"));
    const ROIPtr bone = viewer.newROI(ROITypeOval);
    // The bone width is in millimetres and is converted with the spacing, while the 12 is already
    // in pixels.
    bone->setROIRect({toImage(front.x, front.y), QSizeF(g.boneWidth / 2 / pix.pixelSpacingX(), 12)});
    bone->setColor({0, 52000, 65535});
    const ROIPtr label = viewer.newROI(ROITypeText);
    label->setROIRect({toImage(right.x + g.boneWidth, right.y - 8), QSizeF()});
    label->setName(QStringLiteral("L"));
    label->setColor({65535, 65535, 0});
    view->curRoiList() = {width, bone, label};
    viewer.selectROI(bone, true);
    // The line spans the arch (about 40 mm for this phantom).
    EXPECT_NEAR(width->LengthFrom(width->points()[0]->point(), width->points()[1]->point(), false),
                std::hypot(right.x - left.x, right.y - left.y) / 10.0, 1e-6);
    const QString shot = QStringLiteral("/tmp/maxillon-viewer-phantom.png");
    // The picture is taken of the whole window, after the regions have been added and one
    // selected.
    ASSERT_TRUE(window->grab().save(shot));
    EXPECT_GT(QFileInfo(shot).size(), 1000);
}

TEST(ViewerControllerWindow, GantryTiltWarning) {
    ViewerController straight(viewerfx::makeSeries({}));
    straight.displayWarningIfGantryTitled();  // no alert: the harness fails on an unexpected one

    DicomSeries tilted = viewerfx::makeSeries({});
    // Each slice is moved 0.5 further in y while z grows by 1.0, so the line through the origins
    // leans by about 27 degrees from the slice normal. Over six slices y runs from -3.0 to -0.5.
    for (size_t k = 0; k < tilted.pixList->size(); ++k) {
        DCMPix& pix = *(*tilted.pixList)[k];
        const double origin[3] = {pix.originX(), pix.originY() + 0.5 * double(k), pix.originZ()};
        pix.setOriginDouble(origin);
    }
    ViewerController viewer(std::move(tilted));
    // The expectation has to be set before the call, since an alert nobody announced counts as a
    // failure.
    mxtest::expectAlert().message(QStringLiteral("Gantry Tilt"));
    viewer.displayWarningIfGantryTitled();
}
