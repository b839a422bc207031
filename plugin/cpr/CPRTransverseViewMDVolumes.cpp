// Drill and hole volumes of the current implant, burned into the CT voxels of the run's series
// (cpr::DrillVolumes builds, burns and reverts them): the context menu's actions gather the implant,
// the section and the run's list, show the wait window and refresh the views.
#include "plugin/core/MXAlert.h"
#include "plugin/cpr/CPRTransverseViewMD.h"

#include <QStringList>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "host/viewer/ViewerController.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/cpr/logic/DrillVolumes.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx {

using cpr::DrillVolumes;

namespace {
// One flag for the views together. It is raised before the wait window shows and lowered after the
// views are refreshed, so drawing done in between can tell that a volume is being computed.
bool gComputingVolume = false;
}  // namespace

bool CPRTransverseViewMD::isComputingVolume() { return gComputingVolume; }

// Wraps the burning in a fixed order: flag, wait window, volume, refresh, flag down, then any
// message. The views are refreshed even when nothing was burned. The alert comes last, so it does
// not open under the wait window or while the flag is up.
bool CPRTransverseViewMD::drillVolumeROI() {
    gComputingVolume = true;
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_COMPUTING_DRILL_VOLUME"),
                                                             QStringLiteral("Computing drill Volume...")));
    wait.showWindow(view_->window());
    QString refusal;
    // The drill volume has a fixed width, reaches a set length outside the implant's entry and
    // asks for the tube. The hole volume differs in all three.
    const bool built = ROIVolumeForDrillWidthInMm(DrillVolumes::kDrillWidthInMm, DrillVolumes::kDrillLengthOutsideInCm,
                                                  DrillVolumes::kBurnedValue, true, &refusal);
    wait.close();
    refreshViews();
    gComputingVolume = false;
    if (!refusal.isEmpty()) MXAlert::alertWithLocalizedTitle(QStringLiteral("Drill Volume"), refusal);
    return built;
}

bool CPRTransverseViewMD::holeVolumeROI() {
    MXImplantServices* implant = MXImplantServices::shared();
    MXPluginHub* hub = this->hub();
    gComputingVolume = true;
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_COMPUTING_HOLE_VOLUME"),
                                                             QStringLiteral("Computing hole Volume...")));
    wait.showWindow(view_->window());
    // The implant's width is in centimetres and the volume takes millimetres: 0.4 becomes 4.0. The
    // 0 used without an implant or hub has no effect, as the volume method returns before reading
    // it.
    const float width = implant && hub ? implant->currentImplantWidth(*hub) * 10.0f : 0.0f;
    QString refusal;
    // Length 0 outside the implant makes the volume start at the entry, which is why a hole can
    // fit in a series where the drill volume does not.
    const bool built = ROIVolumeForDrillWidthInMm(width, 0.0f, DrillVolumes::kBurnedValue, false, &refusal);
    wait.close();
    refreshViews();
    gComputingVolume = false;
    if (!refusal.isEmpty()) MXAlert::alertWithLocalizedTitle(QStringLiteral("Hole Volume"), refusal);
    return built;
}

// Gathers the request, lets DrillVolumes work out the shape, and only then creates the region,
// records it and burns the voxels. A refused shape returns before any voxel is changed. False with
// an empty refusal means the cause went to the log or is one the menu should have prevented.
bool CPRTransverseViewMD::ROIVolumeForDrillWidthInMm(float widthInMm, float lengthOutsideInCm, float pixelValue, bool addTube,
                                                      QString* refusal) {
    MXPluginHub* hub = this->hub();
    MXImplantServices* implant = MXImplantServices::shared();
    // Always the run's own series, whichever viewer is in front.
    ViewerController* viewer = hub ? hub->viewerController : nullptr;
    const DCMPix* image = view_->curDCM();
    // The tests depend on their order: the viewer is checked before its image list is read, and
    // the list before its size.
    if (!hub || !implant || !viewer || !image || !viewer->pixList() || viewer->pixList()->empty()) {
        platform::logError(QStringLiteral("ROIVolume : no planning run or no series"));
        return false;
    }
    implant->closeImplantInfoPanel();
    DrillVolumes::Request request;
    request.key = MXImplantServices::shared()->currentSectionKey(*hub);
    // The axis is the region under the last context menu click, and may be null if it has since
    // left its view.
    request.axis = selectedRegion();
    request.viewSectionPosition = view_->sectionPosition();
    request.implantLengthInCm = double(implant->currentImplantLength(*hub));
    request.mdAngleInDegrees = double(implant->currentMDAngle(*hub));
    request.widthInMm = widthInMm;
    request.lengthOutsideInCm = lengthOutsideInCm;
    request.addTube = addTube;
    CPRStraightenedView* panoramic = cpr::RunRecords::panoramicView(*hub);
    const DCMPix* panoramicImage = panoramic ? panoramic->curDCM() : nullptr;
    // Pixels times spacing gives millimetres: 1000 pixels of 0.2 mm make 200 mm. It is 0 when
    // there is no panoramic view or it has no image.
    request.panoramicWidthInMm = panoramicImage ? double(panoramicImage->pwidth()) * panoramicImage->pixelSpacingX() : 0.0;
    // The callback captures this object, so it is valid only while this method runs and the
    // request must not be kept.
    request.toPatient = [this](const MyPoint& point, float section, double patient[3]) { convertPoint(point, section, patient); };
    DrillVolumes::Refusal why = DrillVolumes::Refusal::None;
    const std::optional<DrillVolumes::Shape> shape =
        DrillVolumes::shape(request, *viewer->pixList(), MXImplantServices::shared()->sectionRecords(*hub), cpr::RunRecords::of(*hub).burnedVolumes, &why);
    if (!shape) {
        // Real scans often stop short of the crowns: the volume's outer end beyond the entry, or the
        // apex, then lies outside the series. The other refusals are the menu's to prevent.
        if (refusal && why == DrillVolumes::Refusal::OuterEndOutside && lengthOutsideInCm > 0.0f)
            *refusal = QStringLiteral("The drill volume starts 1 cm outside the implant's entry, beyond the images of the series. "
                                      "Nothing was burned into the images; the hole volume starts at the entry.");
        else if (refusal && (why == DrillVolumes::Refusal::OuterEndOutside || why == DrillVolumes::Refusal::OtherPointOutside))
            *refusal = QStringLiteral("The volume reaches beyond the images of the series. Nothing was burned into the images.");
        // For the drill, which passes a length above 0, an outer end outside gives the first text;
        // for the hole, which passes 0, the second. Other causes leave the text empty, and the
        // callers then show no alert.
        return false;
    }

    // The volume region belongs to the current implant too.
    const ROIPtr volume = DrillVolumes::outline(*viewer, *shape, request.key, MXImplantServices::shared()->sectionRecords(*hub), cpr::RunRecords::of(*hub).burnedVolumes);
    // The region is set before the change is announced, so whoever reacts finds the new volume.
    // The burning comes last and takes the region made by outline().
    implant->setCurrentROIVolume(*hub, volume);
    implant->drillVolumeChanged(*hub);
    DrillVolumes::burn(*viewer, *shape, volume, request.key, pixelValue);
    return true;
}

// Puts the voxels back for the current section and announces the change. The result of the revert
// is not used, so a section without a volume just gets its views refreshed.
void CPRTransverseViewMD::eraseVolumeROI() {
    MXPluginHub* hub = this->hub();
    if (!hub) return;
    WaitRendering wait(MXLocalization::localizedStringForKey(QStringLiteral("SPLASH_DELETING_VOLUME"), QStringLiteral("Deleting volume...")));
    wait.showWindow(view_->window());
    revertBurnedVolume(MXImplantServices::shared()->currentSectionKey(*hub));
    MXImplantServices::shared()->drillVolumeChanged(*hub);
    wait.close();
    refreshViews();
}

// Returns true if a volume was burned under this key and has been reverted. The hub and section
// records come from the running plugin, not from this object's view.
bool CPRTransverseViewMD::revertBurnedVolume(const QString& key) {
    MXPluginHub* hub = MXPluginHub::plugin();
    const TransverseViewDataDic* records = MXRun::sectionRecords();
    if (!hub || !records) return false;
    const std::optional<MXBurnedVolume> volume = DrillVolumes::revert(key, cpr::RunRecords::of(*hub).burnedVolumes, *records);
    if (!volume) return false;
    // The current implant forgets the volume region too.
    if (MXImplantServices* implant = MXImplantServices::shared(); implant && implant->currentROIVolume(*hub) == volume->region)
        implant->setCurrentROIVolume(*hub, nullptr);
    return true;
}

void CPRTransverseViewMD::revertAllBurnedVolumes() {
    MXPluginHub* hub = MXPluginHub::plugin();
    const TransverseViewDataDic* records = MXRun::sectionRecords();
    if (!hub || !records) return;
    // revertAll() has done its work before the first pass of the loop; the loop only detaches the
    // current implant from a region that is gone.
    for (const MXBurnedVolume& volume : DrillVolumes::revertAll(cpr::RunRecords::of(*hub).burnedVolumes, *records))
        if (MXImplantServices* implant = MXImplantServices::shared(); implant && implant->currentROIVolume(*hub) == volume.region)
            implant->setCurrentROIVolume(*hub, nullptr);
}

// Needed after each change to the voxels, since the views show images computed earlier. The
// controller or viewer may be missing and is then skipped; this view is marked for redraw in any
// case.
void CPRTransverseViewMD::refreshViews() {
    // The host samples the series' own voxels: its images are simply computed again.
    if (CPRController* controller = view_->windowController()) controller->updateImages();
    if (ViewerController* viewer = MXRun::viewer()) viewer->needsDisplayUpdate();
    view_->setNeedsDisplay(true);
}

void CPRTransverseViewMD::message(const QString& text, float value, int integer) {
    MXAlert::infoMessage(text, value, integer);
}

}  // namespace mx
