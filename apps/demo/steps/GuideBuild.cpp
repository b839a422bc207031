// The guide built, exported, its axes written and pictured.
#include "apps/demo/steps/Steps.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkCutter.h>
#include <vtkMapper.h>
#include <vtkNew.h>
#include <vtkPlane.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkStripper.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "platform/Dispatch.h"
#include "plugin/guide/GuideBuild.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/guide/logic/RecordEditor.h"
#include "plugin/guide/logic/SurfaceVolume.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillSleeve.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRTools.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRControllerMXAdd.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

namespace {

// The resolution of the demo's guide build (mm).
constexpr double kDemoGuideResolution = 0.06;

// The preview's nodes stand on the present teeth only, so the arch crosses each gap on the chord
// between its neighbours, beside the implant. As the dentist does, a node is picked on the scan
// over every implant of the guide (where the scan is nearest to the implant's platform); the
// preview follows.
void addNodesOverImplants(Demo& demo, SRView* view) {
    const long mode = mx::SRViewMXAdd(view).mx_getMode();
    const mx::view3d::ToolHandlers* tool = mx::view3d::Tools::find(mx::MXSRToolDrillGuide);
    vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
    if (!tool || !tool->pick || !scan) return;
    auto locator = vtkSmartPointer<vtkCellLocator>::New();
    locator->SetDataSet(scan);
    locator->BuildLocator();
    int added = 0;
    for (const QString& key : demo.keys) {
        const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(key);
        if (!record || !record->drillSleeve() || !record->drillSleeveIsValid() || record->discardFromDrillguide()) continue;
        double c[3], closest[3];
        record->drillSleeve()->getCollarPoint(c);
        vtkIdType cell = -1;
        int sub = 0;
        double d2 = 0;
        locator->FindClosestPoint(c, closest, cell, sub, d2);
        tool->pick(view, mode, closest);
        ++added;
    }
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    platform::Dispatch::runMainQueueUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto& volume = state.feature<mx::MXGuideViewState>().surfaceVolume;
        return volume && !volume->isComputing();
    }, 60000);
    mx::guide::Preview(view).generate(true);
    settle();
    say(QStringLiteral("  %1 guide nodes picked over the implants").arg(added));
}

// What the dentist does in the sleeve panel before the build: every sleeve made as thick as the
// panel allows and stretched along its axis over the height of the preview arch around it (the
// drill length grows with it), so that the sleeve joins the arch over the gap and the crowns
// beside it rather than standing as a ring in the gap. The preview arch's own clearance leaves
// a hole about the axis, so its points up to 3 mm beyond the sleeve count. The preview follows.
void raiseSleevesToTheArch(Demo& demo, SRView* view) {
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillArchActor)).Get() : nullptr;
    vtkPolyData* arch = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
    if (!arch) return;
    for (const QString& key : demo.keys) {
        const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(key);
        if (!record || !record->drillSleeve() || !record->drillSleeveIsValid()) continue;
        const mx::MXDrillSleevePtr& sleeve = record->drillSleeve();
        sleeve->setThickness(sleeve->maxThickness());
        double c[3], t[3];
        sleeve->getCollarPoint(c);
        sleeve->getTangent(t);
        // Heights above the collar (against the axis) of the arch's points near the axis.
        double top = -1e9, bottom = 1e9;
        const double reach = sleeve->outerRadius() + 3.0;
        for (vtkIdType i = 0; i < arch->GetNumberOfPoints(); ++i) {
            double p[3];
            arch->GetPoint(i, p);
            const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            const double along = d[0] * t[0] + d[1] * t[1] + d[2] * t[2];
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along;
            if (r2 > reach * reach) continue;
            top = std::max(top, -along);
            bottom = std::min(bottom, -along);
        }
        if (top <= 0.0) {
            say(QStringLiteral("  *** no arch around the sleeve of %1").arg(key));
            continue;
        }
        sleeve->setDrillLength(sleeve->implantLength() + top);
        sleeve->setDistanceFromCollar(bottom + 0.5);
        say(QStringLiteral("  sleeve of %1: drill length %2 mm, %3 mm from the collar, %4 mm long, outer diameter %5 mm")
                .arg(key)
                .arg(sleeve->drillLength(), 0, 'f', 1)
                .arg(sleeve->distanceFromCollar(), 0, 'f', 1)
                .arg(sleeve->length(), 0, 'f', 1)
                .arg(2.0 * sleeve->outerRadius(), 0, 'f', 1));
    }
    mx::guide::Preview(view).generate(true);
    settle();
}

// The guide cut by the plane through a hole's axis (platform centre c, unit axis t), drawn with
// the planned axis and the planned hole's walls: the section's polylines in the plane's own
// coordinates (u across the hole, v along the axis).
bool sectionPicture(vtkPolyData* mesh, const double c[3], const double t[3], double diameter, const QString& path) {
    // u: perpendicular to the axis, as horizontal as the axis allows.
    double u[3] = {-t[1], t[0], 0.0};
    double un = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (un < 1e-6) {
        u[0] = 1.0;
        u[1] = 0.0;
        un = 1.0;
    }
    for (double& a : u) a /= un;
    const double normal[3] = {t[1] * u[2] - t[2] * u[1], t[2] * u[0] - t[0] * u[2], t[0] * u[1] - t[1] * u[0]};
    vtkNew<vtkPlane> plane;
    plane->SetOrigin(c[0], c[1], c[2]);
    plane->SetNormal(normal[0], normal[1], normal[2]);
    vtkNew<vtkCutter> cutter;
    cutter->SetCutFunction(plane);
    cutter->SetInputData(mesh);
    vtkNew<vtkStripper> stripper;
    stripper->SetInputConnection(cutter->GetOutputPort());
    stripper->Update();
    vtkPolyData* cut = stripper->GetOutput();
    // Within 14 mm of the platform centre, v pointing up (against the implant's axis).
    const double half = 14.0;
    const int size = 800;
    const double scale = size / (2.0 * half);
    auto toImage = [&](const double p[3]) {
        const double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        const double pu = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
        const double pv = -(d[0] * t[0] + d[1] * t[1] + d[2] * t[2]);
        return QPointF(size / 2.0 + pu * scale, size / 2.0 - pv * scale);
    };
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 0, 0), 2.0));
    vtkCellArray* lines = cut->GetLines();
    vtkIdType count = 0;
    const vtkIdType* ids = nullptr;
    int drawn = 0;
    for (lines->InitTraversal(); lines->GetNextCell(count, ids);) {
        QPolygonF polyline;
        for (vtkIdType k = 0; k < count; ++k) {
            double p[3];
            cut->GetPoint(ids[k], p);
            polyline << toImage(p);
        }
        painter.drawPolyline(polyline);
        ++drawn;
    }
    // The planned axis and the planned hole's walls.
    painter.setPen(QPen(QColor(0, 90, 200), 1.0, Qt::DashLine));
    painter.drawLine(QPointF(size / 2.0, 0), QPointF(size / 2.0, size));
    painter.setPen(QPen(QColor(0, 160, 0), 1.0, Qt::DotLine));
    for (double side : {-0.5, 0.5}) {
        const double x = size / 2.0 + side * diameter * scale;
        painter.drawLine(QPointF(x, 0), QPointF(x, size));
    }
    painter.setPen(Qt::black);
    painter.drawText(QRectF(8, 8, size - 16, 40), Qt::AlignLeft,
                     QStringLiteral("Section through the hole's axis (blue); planned hole %1 mm (green); 1 mm = %2 px")
                         .arg(diameter, 0, 'f', 2)
                         .arg(scale, 0, 'f', 1));
    painter.end();
    return sayPicture(drawn > 0 && image.save(path, "PNG"), path);
}

}  // namespace

bool guideBuild(Demo& demo, const QDir& out) {
    SRView* view = demo.filter->getSRView();
    const std::shared_ptr<mx::MXDrillGuide> guide = view ? mx::MXGuideServices::shared()->getDrillGuide(view) : nullptr;
    if (!guide) {
        say(QStringLiteral("  *** no guide to build"));
        return false;
    }
    addNodesOverImplants(demo, view);
    raiseSleevesToTheArch(demo, view);
    mx::guide::Build build(view);
    // The automatic resolution: the type's default, or what the guide's size needs within the
    // memory budget (asked for before a build otherwise).
    mx::guide::RecordEditor editor(guide.get(), view);
    editor.setAutoResolution(true);
    editor.setResolutionEstimate(guide->defaultResolution());
    {
        mx::MXVolumeContext context;
        const std::shared_ptr<mx::guide::BuildSnapshot> snapshot = build.snapshot(context);
        const double needed = snapshot ? build.neededSpacing(*snapshot, context) : 0.0;
        if (needed > guide->resolution) editor.setResolutionEstimate(needed);
    }
    // At the automatic resolution (about 0.04 mm) the sample's full-arch guide takes well over a
    // minute on a shared machine; the demo builds at a coarser one the window allows.
    if (kDemoGuideResolution > guide->resolution && kDemoGuideResolution <= guide->minResolution()) {
        say(QStringLiteral("  (the automatic resolution is %1 mm; the demo builds at %2 mm, within the window's range, to keep "
                           "the build near a minute)")
                .arg(guide->resolution, 0, 'f', 3)
                .arg(kDemoGuideResolution, 0, 'f', 3));
        editor.setResolution(kDemoGuideResolution);
    }
    QElapsedTimer clock;
    clock.start();
    mx::guide::Preview(view).generate(false);
    const bool ended = platform::Dispatch::runMainQueueUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return !build.isRunning();
    }, 900000);
    settle();
    mx::MXSRViewPlanState& state = mx::MXSRViewPlanState::forView(view);
    vtkActor* actor = state.actors ? state.actors->actorDictionary.value(QString::fromLatin1(mx::MXSRDrillGuideActor)).Get() : nullptr;
    vtkPolyData* mesh = actor && actor->GetMapper() ? vtkPolyData::SafeDownCast(actor->GetMapper()->GetInput()) : nullptr;
    say(QStringLiteral("6e. The guide built at resolution %1 mm%2: %3 cells (%4 s)")
            .arg(guide->resolution, 0, 'f', 3)
            .arg(guide->autoResolution ? QStringLiteral(" (automatic)") : QString())
            .arg(mesh ? mesh->GetNumberOfCells() : 0)
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
    if (!ended || !mesh || mesh->GetNumberOfCells() == 0) {
        say(QStringLiteral("  *** no built guide"));
        return false;
    }

    // The export as the user does it: the save panel answered with out/guide.stl.
    const QString stl = out.filePath(QStringLiteral("guide.stl"));
    for (const QString& old : {stl, out.filePath(QStringLiteral("guide.pdf")), out.filePath(QStringLiteral("guide_studymodel.stl"))})
        QFile::remove(old);
    demo.answers.folder = stl;
    mx::models::Export(view).exportSTL();
    demo.answers.folder.clear();
    bool ok = QFile::exists(stl) && QFile::exists(out.filePath(QStringLiteral("guide.pdf")));
    say(ok ? QStringLiteral("  guide: %1 (drill report guide.pdf beside it)").arg(stl) : QStringLiteral("  *** the guide was not exported"));
    if (QFile::exists(out.filePath(QStringLiteral("guide_studymodel.stl"))))
        say(QStringLiteral("  markers: guide_studymodel.stl (the working model with the glass balls; the guide has their pockets)"));

    // The planned axes, in the STL's (the world's) coordinates.
    QJsonArray implants;
    struct Hole {
        double centre[3], apex[3], axis[3], diameter;
    };
    std::vector<Hole> holes;
    for (int i = 0; i < demo.keys.size(); ++i) {
        const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(demo.keys[i]);
        if (!record || !record->containsImplant() || !record->drillSleeveIsValid() || record->discardFromDrillguide()) continue;
        const mx::MXDrillSleevePtr& sleeve = record->drillSleeve();
        if (!sleeve) continue;
        Hole h;
        sleeve->getCollarPoint(h.centre);
        sleeve->getTangent(h.axis);
        const double n = std::sqrt(h.axis[0] * h.axis[0] + h.axis[1] * h.axis[1] + h.axis[2] * h.axis[2]);
        for (double& a : h.axis) a /= n > 0 ? n : 1.0;
        for (int a = 0; a < 3; ++a) h.apex[a] = h.centre[a] + sleeve->implantLength() * h.axis[a];
        h.diameter = 2.0 * sleeve->innerRadius() * double(sleeve->fitFactor());
        holes.push_back(h);
        auto point = [](const double p[3]) { return QJsonArray{p[0], p[1], p[2]}; };
        implants.append(QJsonObject{{QStringLiteral("sectionKey"), demo.keys[i]},
                                    {QStringLiteral("toothNumber"), demo.gaps[size_t(i)].number},
                                    {QStringLiteral("platformCentre"), point(h.centre)},
                                    {QStringLiteral("apex"), point(h.apex)},
                                    {QStringLiteral("holeDiameter"), h.diameter}});
    }
    QFile axes(out.filePath(QStringLiteral("guide-axes.json")));
    if (axes.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        axes.write(QJsonDocument(QJsonObject{{QStringLiteral("units"), QStringLiteral("mm")},
                                             {QStringLiteral("stl"), QStringLiteral("guide.stl")},
                                             {QStringLiteral("implants"), implants}})
                       .toJson());
        axes.close();
        say(QStringLiteral("  axes: %1 (%2 implants)").arg(axes.fileName()).arg(implants.size()));
    } else {
        ok = false;
    }

    // The built guide on the scan, seen from the front and above, without the design mode's
    // insertion grid in front of it.
    mx::MXGuideServices::shared()->removeInsertionGridActor(view);
    mx::SRViewMXAdd add(view);
    add.setOpacity(1.0, mx::MXImportedActorStudyModel);
    view->coView();
    view->aCamera()->Elevation(35.0);
    view->aCamera()->Azimuth(-20.0);
    view->aCamera()->OrthogonalizeViewUp();
    view->aCamera()->Zoom(1.6);
    view->aRenderer()->ResetCameraClippingRange();
    settle();
    ok = saveViewPicture(view, out.filePath(QStringLiteral("guide.png"))) && ok;
    if (!holes.empty()) ok = sectionPicture(mesh, holes.front().centre, holes.front().axis, holes.front().diameter,
                                            out.filePath(QStringLiteral("guide-section.png"))) && ok;
    return ok;
}

}  // namespace mxdemo
