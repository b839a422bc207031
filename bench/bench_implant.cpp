// Implant planning on the sample (the 256 x 256 x 120 mandible phantom of 0.3 mm voxels with 20 HU
// of noise, as `./run` writes it), in a running planning workspace, with 8 implants planned:
// - place: an axis drawn on the middle transverse view becomes the section's implant (the region
//   selected notification and everything it runs: record, outline, label, panoramic mark);
// - redraw: the current section redrawn (its regions, axis, outline and label) and the panoramic
//   marks of all 8 implants drawn again;
// - drill volume: the drill volume of one implant built and burned into the voxels, and reverted
//   (each with its wait window and the refresh of the CPR window's images).
// Counters: the median and the best time per operation in ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/database/BrowserController.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantMarks.h"
#include "tools/phantom/Phantom.h"
#include "plugin/implant/ImplantEntries.h"

namespace {

using Clock = std::chrono::steady_clock;
double milliseconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void report(benchmark::State& state, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["best_ms"] = times.front();
}

// Every question is answered with its first button (none is expected).
class FirstButton : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest&) override { return {}; }
};

// A planning workspace on the sample with 8 implants along the arch.
struct Workspace {
    QTemporaryDir folder;
    FirstButton answers;
    std::unique_ptr<ViewerController> viewer;
    mx::MaxillonPluginFilter* filter = nullptr;
    CPRTransverseView* view = nullptr;
    mx::phantom::Volume volume;
    QStringList keys;

    Workspace() {
        platform::LogCapture quiet;
        for (const char* sub : {"home", "config", "database"}) QDir(folder.path()).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", (folder.path() + "/home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toLocal8Bit());
        qputenv("MX_DATABASE_DIR", (folder.path() + "/database").toLocal8Bit());
        platform::Dialogs::setResponder(&answers);
        PluginManager::shared().loadPlugin(QStringLiteral(MX_BINARY_DIR) + QStringLiteral("/plugins/libMaxillon.so"));
        QApplication::processEvents();
        filter = mx::MaxillonPluginFilter::plugin();

        mx::phantom::Parameters p;
        p.noiseSigma = 20.0;
        p.seed = 1;
        volume = *mx::phantom::generate(p);
        DicomSeries series;
        const size_t perSlice = size_t(volume.columns) * size_t(volume.rows);
        series.volumeData = PixelData::allocate(volume.hu.size());
        std::copy(volume.hu.begin(), volume.hu.end(), series.volumeData->data());
        for (int k = 0; k < volume.slices; ++k) {
            auto pix = std::make_shared<DCMPix>();
            pix->setPwidth(volume.columns);
            pix->setPheight(volume.rows);
            pix->setfImage(series.volumeData, size_t(k) * perSlice);
            pix->setPixelSpacingX(volume.pixelSpacing);
            pix->setPixelSpacingY(volume.pixelSpacing);
            const double origin[3] = {volume.origin.x, volume.origin.y, volume.sliceZ[size_t(k)]};
            pix->setOriginDouble(origin);
            pix->setSliceThickness(volume.sliceSpacing);
            pix->setSliceInterval(volume.sliceSpacing);
            pix->setSliceLocation(origin[2]);
            pix->setTot(volume.slices);
            pix->setFrameNo(k);
            pix->setArrayPix(series.pixList, short(k));
            series.pixList->push_back(pix);
            auto file = std::make_shared<DicomImageFile>();
            file->sopInstanceUID = QString::fromStdString(volume.instanceUid(k));
            file->uniqueFilename = file->sopInstanceUID;
            series.fileList.push_back(file);
        }
        viewer = std::make_unique<ViewerController>(std::move(series));
        // The curve through the arch, stored as a previous run would have.
        const auto& g = volume.geometry;
        std::vector<N3Vector> nodes;
        for (int i = 0; i < 9; ++i) {
            const auto q = g.archPoint(-0.9 * g.halfLength + 1.8 * g.halfLength * i / 8.0, 0.0, (g.boneBottomZ + g.boneTopZ) / 2.0);
            nodes.push_back(N3VectorMake(q.x, q.y, q.z));
        }
        const QString state = QDir(BrowserController::currentBrowser()->documentsDirectory()).filePath(QStringLiteral("3DSTATE"));
        QDir().mkpath(state);
        CPRCurvedPath::saveBezierPathToFile(CPRCurvedPath(nodes), QDir(state).filePath(QStringLiteral("DENTAL-CP-") + viewer->fileList().front()->uniqueFilename));
        PluginManager::shared().startPlugin(QStringLiteral("Maxillon"), viewer.get());
        for (int i = 0; i < 200 && !filter->cprRecords().transverseView.data(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
        view = filter->cprRecords().transverseView.data();
        // The transverse view draws the outline itself while there is no 3D window.
        if (filter->srController() && filter->srController()->window()) filter->srController()->window()->close();
        for (int i = 0; i < 8; ++i) keys << place(0.12f + 0.1f * float(i));
    }

    ~Workspace() {
        if (filter && filter->cprController() && filter->cprController()->window()) filter->cprController()->window()->close();
        QApplication::processEvents();
    }

    // The axis a click draws: from the crest straight down 14 mm at the section of `position`.
    ROIPtr axisAt(float position) {
        filter->curvedPath()->setTransverseSectionPosition(position);
        const DCMPix* pix = view->curDCM();
        const auto& g = volume.geometry;
        const double crestDown = (g.crestZ - (g.boneBottomZ + g.boneTopZ) / 2.0) / pix->pixelSpacingY();
        auto roi = std::make_shared<ROI>(ROITypeLength, pix->pixelSpacingX(), pix->pixelSpacingY(), originCorrectedAccordingToOrientation(*pix));
        const double x = pix->pwidth() / 2.0, y = pix->pheight() / 2.0 - crestDown;
        roi->setPoints({MyPoint::point(QPointF(x, y)), MyPoint::point(QPointF(x, y + 14.0 / pix->pixelSpacingY()))});
        roi->setPix(view->sharedCurDCM());
        roi->setCurView(view);
        return roi;
    }

    // What the view does once the user released the button: the line is the view's, and announced.
    QString place(float position) {
        const ROIPtr roi = axisAt(position);
        view->curRoiList().push_back(roi);
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification), static_cast<const void*>(roi.get()));
        return filter->implantRecords().ftspKey;
    }
};

// Made at the first benchmark, dropped before the application ends.
std::unique_ptr<Workspace> gWorkspace;

Workspace& workspace() {
    if (!gWorkspace) gWorkspace = std::make_unique<Workspace>();
    return *gWorkspace;
}

void BM_PlaceImplant(benchmark::State& state) {
    Workspace& w = workspace();
    platform::LogCapture quiet;
    const QString key = w.keys.front();
    const float position = w.filter->implantRecords().transverseViewDataDic.value(key)->transverseSectionPosition();
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        mx::implant::Entries(*w.filter).deleteImplant(key);
        const ROIPtr roi = w.axisAt(position);
        w.view->curRoiList().push_back(roi);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification), static_cast<const void*>(roi.get()));
        times.push_back(milliseconds(t0, Clock::now()));
    }
    const bool outlined = std::any_of(w.view->curRoiList().begin(), w.view->curRoiList().end(),
                                      [](const ROIPtr& r) { return r->comments() == QLatin1String("Maxillon Implant"); });
    if (!w.filter->implantRecords().transverseViewDataDic.value(key) || !w.filter->implantRecords().transverseViewDataDic.value(key)->containsImplant() || !outlined)
        state.SkipWithError("the implant was not placed and drawn");
    report(state, times);
}

void BM_RedrawSectionAndMarks(benchmark::State& state) {
    Workspace& w = workspace();
    platform::LogCapture quiet;
    w.filter->curvedPath()->setTransverseSectionPosition(w.filter->implantRecords().transverseViewDataDic.value(w.keys.front())->transverseSectionPosition());
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        mx::MXImplantDisplay(*w.filter).loadROIfromDIC();
        for (const QString& key : w.keys) mx::MXImplantMarks(*w.filter).displayImplantOnCPRViewForTspKey(key);
        times.push_back(milliseconds(t0, Clock::now()));
    }
    state.counters["implants"] = double(w.keys.size());
    report(state, times);
}

void BM_DrillVolume(benchmark::State& state) {
    Workspace& w = workspace();
    platform::LogCapture quiet;
    w.filter->curvedPath()->setTransverseSectionPosition(w.filter->implantRecords().transverseViewDataDic.value(w.keys[3])->transverseSectionPosition());
    const mx::TransverseViewDataPtr record = w.filter->implantRecords().transverseViewDataDic.value(w.filter->implantRecords().ftspKey);
    mx::CPRTransverseViewMD md(w.view);
    const QPointF entry = record->parentROI()->points()[0]->point();
    const QPointF local = w.view->ConvertFromGL2NSView(entry) + QPointF(w.view->mapTo(w.view->window(), QPoint(0, 0)));
    std::vector<double> builds, reverts;
    for (auto _ : state) {
        // The axis is chosen with the context menu, as the user does.
        mx::CPRTransverseViewMD::setMenuPresenter([](QMenu&) {});
        md.rightMouseDownHandle(platform::Event::mouseEvent(platform::EventType::RightMouseDown, local, platform::ModifierFlag::DeviceBase, 1, 0,
                                                            w.view->window()));
        const auto t0 = Clock::now();
        const bool built = md.drillVolumeROI() && w.filter->cprRecords().burnedVolumes.contains(w.filter->implantRecords().ftspKey);
        const auto t1 = Clock::now();
        md.eraseVolumeROI();
        const auto t2 = Clock::now();
        if (!built) state.SkipWithError("no drill volume was built");
        builds.push_back(milliseconds(t0, t1));
        reverts.push_back(milliseconds(t1, t2));
    }
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    std::sort(builds.begin(), builds.end());
    std::sort(reverts.begin(), reverts.end());
    state.counters["build_median_ms"] = builds[builds.size() / 2];
    state.counters["revert_median_ms"] = reverts[reverts.size() / 2];
    state.counters["build_best_ms"] = builds.front();
    state.counters["revert_best_ms"] = reverts.front();
}

BENCHMARK(BM_PlaceImplant)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawSectionAndMarks)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrillVolume)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWorkspace.reset();
    return 0;
}
