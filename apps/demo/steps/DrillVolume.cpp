// The drill volume of an implant burned from the transverse view's context menu.
#include "apps/demo/steps/Steps.h"

#include <QMenu>

#include <vector>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Mouse.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/viewer/ViewerController.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/plan/TransverseViewData.h"

namespace mxdemo {

namespace {

// Every voxel of the 2D viewer's series, slice after slice.
std::vector<float> voxels(Demo& demo) {
    std::vector<float> out;
    // Each slice adds width x height floats to one flat copy, so 100 slices of 512 x 512 make
    // 26,214,400 values. Being a copy, it keeps the old values when the slices are burned.
    for (const auto& pix : *demo.viewer->pixList()) out.insert(out.end(), pix->fImage(), pix->fImage() + pix->pwidth() * pix->pheight());
    return out;
}

}  // namespace

// Selects the implant's section, triggers the burn from the context menu and proves it by
// comparing the series before and after. It succeeds only if at least one voxel changed and the
// burn is recorded under the same key. The key must belong to a placed implant, since its record
// is used without a check.
bool drillVolume(Demo& demo, const QString& key) {
    mx::MXImplantFollowing(*demo.filter).moveTspToImplantAtTspKey(key);
    settle(2);
    const mx::TransverseViewDataPtr record = demo.filter->implantRecords().transverseViewDataDic.value(key);
    const QPointF entry = record->parentROI()->points()[0]->point();
    const std::vector<float> before = voxels(demo);
    // A right click on the axis, and the menu's "Drill Volume".
    mx::CPRTransverseViewMD::setMenuPresenter([](QMenu& menu) {
        for (QAction* action : menu.actions())
            if (action->text() == QStringLiteral("Drill Volume") && action->isEnabled()) action->trigger();
    });
    mx::CPRTransverseViewMD(demo.transverseView).rightMouseDownHandle(platform::Event::mouseEvent(
        platform::EventType::RightMouseDown, windowPoint(*demo.transverseView, entry), platform::ModifierFlag::DeviceBase, 1, 0, demo.transverseView->window()));
    // The presenter is static, so leaving it in place would make later context menus drill as
    // well.
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    const std::vector<float> after = voxels(demo);
    size_t changed = 0;
    // A differing voxel adds 1. Voxels that already held the burned value are not counted, so the
    // volume reported is that of the changed voxels.
    for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    // The volume of one voxel in mm3: a spacing of 0.3 mm on all axes gives 0.027, so 1000 changed
    // voxels are reported as 27.0 mm3.
    const double voxel = demo.viewer->pixList()->front()->pixelSpacingX() * demo.viewer->pixList()->front()->pixelSpacingY() *
                         demo.viewer->pixList()->front()->sliceThickness();
    say(QStringLiteral("  %1 voxels (%2 mm3) set to 1900 for the implant of section %3").arg(changed).arg(double(changed) * voxel, 0, 'f', 1).arg(key));
    return changed > 0 && demo.filter->cprRecords().burnedVolumes.contains(key);
}

}  // namespace mxdemo
