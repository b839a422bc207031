// The pictures of the workspace's views with the plan.
#include "apps/demo/steps/Steps.h"

#include <QDir>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/viewer/ViewerController.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/services/MXImplantServices.h"

namespace mxdemo {

bool workspacePictures(Demo& demo, const QDir& out) {
    bool ok = true;
    for (int i = 0; i < demo.keys.size(); ++i) {
        mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(demo.keys[i]);
        demo.zoomTransverseViews();
        ok = grab(demo.transverseView, out.filePath(QStringLiteral("transverse-%1.png").arg(demo.gaps[i].number))) && ok;
    }
    mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(demo.keys.first());
    demo.zoomTransverseViews();
    ok = grab(demo.filter->cprView(), out.filePath(QStringLiteral("panoramic.png"))) && ok;
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*demo.filter);
    settle();
    ok = grab(demo.filter->cprView(), out.filePath(QStringLiteral("panoramic-canals-implants.png"))) && ok;
    ok = grab(demo.filter->window(), out.filePath(QStringLiteral("workspace.png"))) && ok;
    ok = grab(demo.viewer->window(), out.filePath(QStringLiteral("viewer-drill-volume.png"))) && ok;
    // The 3D planning view: the bone surface see-through, the implant bodies and the arch curve.
    ok = savePlanningViewPicture(demo, out.filePath(QStringLiteral("3d.png"))) && ok;
    return ok;
}

}  // namespace mxdemo
