// The surgical guide's preview on the matched scan, the sleeves planned in the guide window.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>
#include <memory>
#include <vector>

#include <vtkActor.h>
#include <vtkCellLocator.h>
#include <vtkMapper.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/PlanActors.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

namespace {

// The inner diameter of the demo's drill sleeves (mm): the sleeve the calibration guide is made for.
constexpr double kDemoSleeveInnerDiameter = 5.0;

// The guide settings window the design mode shows, or null.
QWidget* guideSettingsWindow() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->findChild<QWidget*>(QStringLiteral("drillSleeveTab"))) return top;
    return nullptr;
}

// What the dentist plans in the sleeve tab of the guide settings window before the guide: each
// implant chosen in the tab's pop-up and the inner diameter of its sleeve typed into the tab's
// field (then Return): the 5 mm sleeve the calibration guide is made for. The preview follows
// each edit. Says what each sleeve is now.
bool planSleeves(Demo& demo) {
    say(QStringLiteral("6d. The sleeves planned in the guide window's sleeve tab: inner diameter %1 mm")
            .arg(kDemoSleeveInnerDiameter, 0, 'f', 1));
    QWidget* window = guideSettingsWindow();
    auto* tabs = window ? window->findChild<QTabWidget*>() : nullptr;
    QWidget* tab = window ? window->findChild<QWidget*>(QStringLiteral("drillSleeveTab")) : nullptr;
    auto* popUp = window ? window->findChild<QComboBox*>(QStringLiteral("drillSleevePopUp")) : nullptr;
    auto* field = window ? window->findChild<QLineEdit*>(QStringLiteral("innerDiameterTextField")) : nullptr;
    if (!tabs || !tab || !popUp || !field || popUp->count() == 0) {
        say(QStringLiteral("  *** no sleeve tab with implants in the guide window"));
        return false;
    }
    const int shownTab = tabs->currentIndex();
    tabs->setCurrentWidget(tab);
    settle();
    for (int i = 0; i < popUp->count(); ++i) {
        popUp->setCurrentIndex(i);
        emit popUp->activated(i);
        settle();
        field->setFocus();
        field->selectAll();
        field->insert(QString::number(kDemoSleeveInnerDiameter));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(field, &release);
        settle();
    }
    tabs->setCurrentIndex(shownTab);
    settle();
    bool ok = true;
    for (const QString& key : demo.keys) {
        const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(key);
        const mx::MXDrillSleevePtr sleeve = record ? record->drillSleeve() : nullptr;
        if (!sleeve) continue;
        say(QStringLiteral("  sleeve of %1: inner diameter %2 mm, hole %3 mm (fit factor %4), outer diameter %5 mm")
                .arg(key)
                .arg(2.0 * sleeve->innerRadius(), 0, 'f', 2)
                .arg(2.0 * sleeve->innerRadius() * double(sleeve->fitFactor()), 0, 'f', 2)
                .arg(double(sleeve->fitFactor()), 0, 'f', 2)
                .arg(2.0 * sleeve->outerRadius(), 0, 'f', 2));
        if (std::abs(2.0 * sleeve->innerRadius() - kDemoSleeveInnerDiameter) > 1e-6) ok = false;
    }
    if (!ok) say(QStringLiteral("  *** a sleeve did not take the inner diameter"));
    return ok;
}

}  // namespace

bool guidePreview(Demo& demo, const QString& picture) {
    // The 3D window shown (the run may hold it hidden).
    demo.filter->view3DWindow().openSRViewer();
    settle();
    SRView* view = demo.filter->getSRView();
    if (!view || !demo.filter->srController()) {
        say(QStringLiteral("  *** no 3D view for the guide"));
        return false;
    }
    mx::SRViewMXAdd add(view);
    mx::view3d::PlanActors(view).renderAllImplants();
    mx::SRControllerMXAdd(demo.filter->srController()).mx_selectToolsMatrixCellWithTag(int(mx::MXSRToolDrillGuide));
    settle();
    const long mode = add.mx_getMode();
    const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolDrillGuide);
    vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
    if (mode != mx::MXSRModeToothSupportedDrillGuide || !tool || !tool->pick || !scan) {
        say(QStringLiteral("  *** the guide's design mode did not start (mode %1)").arg(mode));
        return false;
    }
    const bool sleevesPlanned = planSleeves(demo);
    // The picked points: where the scan's surface is nearest to the crown tips.
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(scan);
    locator->BuildLocator();
    for (const auto& tip : demo.presentTips) {
        double x[3] = {tip.second.x, tip.second.y, tip.second.z}, closest[3];
        vtkIdType cell = -1;
        int sub = 0;
        double d2 = 0;
        locator->FindClosestPoint(x, closest, cell, sub, d2);
        tool->pick(view, mode, closest);
    }
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    auto arch = [&state]() -> vtkPolyData* {
        vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
        return actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
    };
    QElapsedTimer clock;
    clock.start();
    platform::Dispatch::runMainQueueUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto& volume = state.feature<mx::MXGuideViewState>().surfaceVolume;
        return arch() && volume && !volume->isComputing();
    }, 60000);
    const std::shared_ptr<mx::MXDrillGuide> guide = mx::MXGuideServices::shared()->getDrillGuide(view);
    const int rings = state.actors ? int(state.actors->part<mx::guide::ActorSet>().sleeveActors.size()) : 0;
    say(QStringLiteral("6d. The guide's preview arch: %1 nodes, %2 points, %3 sleeve rings, resolution %4, memory %5 (%6 s)")
            .arg(guide ? guide->nodeCount() : 0)
            .arg(arch() ? arch()->GetNumberOfPoints() : 0)
            .arg(rings)
            .arg(guide ? guide->resolution : 0.0, 0, 'f', 3)
            .arg(guide ? guide->memoryUsage : 0.0, 0, 'f', 3)
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    const QStringList leftOut = state.feature<mx::MXGuideViewState>().sleevesLeftOut;
    if (!leftOut.isEmpty()) say(QStringLiteral("  *** implants without a sleeve: %1").arg(leftOut.join(QStringLiteral(", "))));
    if (!arch() || arch()->GetNumberOfPoints() == 0) return false;
    // What the dentist looks at: the arch on the scan's teeth with the sleeve rings and the
    // picked nodes, from near above the teeth and towards the front. The bone, the implants
    // under the gum and the undercut removal's insertion grid stay out of the picture.
    std::vector<vtkProp*> shown{mx::SRViewMXModels(view).importedActorAtIndex(mx::MXImportedActorStudyModel),
                                state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get()};
    const mx::guide::ActorSet& guideActors = state.actors->part<mx::guide::ActorSet>();
    for (const mx::MXActorPtr& ring : guideActors.sleeveActors) shown.push_back(ring);
    for (const mx::MXActorPtr& node : guideActors.nodeActors) shown.push_back(node);
    const bool saved = occlusalPictureOf(view, shown, arch(), mx::MXModelServices::shared()->getIsMaxillary(view), picture);
    return saved && sleevesPlanned;
}

bool guideWindowPicture(const QString& path) {
    QWidget* window = guideSettingsWindow();
    if (!window) {
        say(QStringLiteral("  *** no guide settings window"));
        return false;
    }
    settle();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return grab(window, path);
}

}  // namespace mxdemo
