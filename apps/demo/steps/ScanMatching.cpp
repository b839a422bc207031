// The scan matched onto the CT's teeth surface from three landmarks on each side.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Geometry.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/OpacityPresets.h"
#include "plugin/view3d/Picking.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

bool matchScan(Demo& demo, const QString& picture) {
    SRView* view = demo.filter->getSRView();
    if (!view) return false;
    demo.filter->menu().runCommand(QStringLiteral("_matchStudyModelOnIsoSurface"));
    settle();
    mx::SRViewMXMatching matching(view);
    mx::MXSRICPWindowController* window = matching.windowController();
    vtkPolyData* iso = mx::SRViewMXModels(view).state().icpIsoTarget;
    vtkSmartPointer<vtkPolyData> scan = mx::SRViewMXModels(view).worldMeshAtIndex(mx::MXImportedActorStudyModel);
    if (!window || !iso || !scan) {
        say(QStringLiteral("  *** matching did not start"));
        return false;
    }
    // The scanner's transform, CT to scan ("ctToScan", rows).
    QFile file(QDir(demo.options.sample).filePath(QStringLiteral("scan-transform.json")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ctToScan")).toArray();
    auto toScan = [&rows](const N3Vector& p) {
        double out[3];
        for (int i = 0; i < 3; ++i) {
            const QJsonArray row = rows.at(i).toArray();
            out[i] = row.at(0).toDouble() * p.x + row.at(1).toDouble() * p.y + row.at(2).toDouble() * p.z + row.at(3).toDouble();
        }
        return N3VectorMake(out[0], out[1], out[2]);
    };
    for (int number : {47, 41, 37}) {
        const auto tip = demo.crownTips.find(number);
        if (tip == demo.crownTips.end()) return false;
        // The scan's landmark is picked on the scan; the CT's is handed in as the target's (near
        // the scan, a point picked on the CT surface would count as the scan's).
        const N3Vector s = nearestOn(scan, toScan(tip->second)), t = nearestOn(iso, tip->second);
        const double sp[3] = {s.x, s.y, s.z}, tp[3] = {t.x, t.y, t.z};
        matching.pickLandmark(sp);
        mx::MXActorArray markers;
        mx::view3d::Picking(view).mx_add3DPoint(tp[0], tp[1], tp[2], view->point3DDefaultRadius(), 0.0f, 0.4f, 1.0f, 1.0, markers);
        matching.addLandmark(tp, false, markers.value(0));
    }
    // The window shows the landmarks (and enables Match) once the matching's announcement is delivered.
    settle();
    say(QStringLiteral("  landmarks: %1 on the scan, %2 on the CT").arg(matching.sourceLandmarkCount()).arg(matching.targetLandmarkCount()));
    QElapsedTimer clock;
    clock.start();
    window->matchButton2()->click();
    say(QStringLiteral("  matched in %1 s; working model locked: %2")
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2)
            .arg(mx::models::Locks(view).isStudyModelLocked() ? QStringLiteral("yes") : QStringLiteral("no")));
    window->cancel();
    mx::view3d::OpacityPresets(view).setOpacityPresetDefault();
    settle();
    if (picture.isEmpty()) return mx::models::Locks(view).isStudyModelLocked();
    const bool saved = savePlanningViewPicture(demo, picture);
    return saved && mx::models::Locks(view).isStudyModelLocked();
}

}  // namespace mxdemo
