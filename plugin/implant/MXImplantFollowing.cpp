/*
 * Keeps the run's current section and current implant in step with the section position of the CPR
 * curve. A change of position redraws the transverse overlays at once, then either stays on the
 * current record or computes the new key and loads the records stored under it. The moves in the
 * other direction only write a position to the panoramic view's curve and tell the controller
 * about the edit; they load no record themselves. The current key must be set before a section or
 * its implant is loaded, because both loads read it.
 */
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplantFollowing.h"

#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/imaging/DCMPix.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/implant/ImplantEntries.h"

namespace mx {

void MXImplantFollowing::transverseSectionPositionDidChange() {
    CPRController* controller = hub_.cprController();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve) return;
    MXImplantSections sections(hub_);
    sections.transverseSectionPosition();
    implant::Entries::closeRegionWindows();
    if (!runRecords().isRestoringTVD) MXView3DServices::of(hub_).render3DTspPlane();
    MXCprServices::shared()->displayTransverseViewModelOutlines(hub_);
    MXCprServices::shared()->displayTransverseViewImplantOutline(hub_);

    // A small move stays on the current section: less than half the implant's width (1 mm without
    // implant) from the current record's own position.
    const float position = curve->transverseSectionPosition();
    // The tolerance matters only when the position's key differs from the current one. Without a
    // panoramic image of known width it cannot be computed, and the section then changes at the
    // first different key.
    if (const TransverseViewDataPtr record = runRecords().transverseViewData;
        record && MXPluginHub::ftspKeyWithFtsp(position) != runRecords().ftspKey) {
        CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
        const DCMPix* image = panoramic ? panoramic->curDCM() : nullptr;
        const double width = image ? double(image->pwidth()) * image->pixelSpacingX() : 0.0;
        if (width > 0.0) {
            // Both sizes are in millimetres and become a fraction of the curve through the
            // panoramic width. With an implantWidth of 0.4 and an image 100 mm wide, size is 4,
            // half is 0.02: a move from 0.50 to 0.51 stays, a move to 0.53 goes on.
            const float size = record->containsImplant() ? record->implantWidth() * 10.0f : 2.0f;
            const float half = float(double(size / 2.0f) / width);
            const float distance = std::fabs(record->transverseSectionPosition() - position);
            if (half > distance) return;
        }
    }

    // The saved axis belongs to the section being left, so it is dropped before the key is
    // computed again.
    runRecords().previousParentROI.reset();
    const QString previousKey = runRecords().ftspKey;
    sections.ftsp();
    if (runRecords().ftspKey == previousKey) return;
    if (MXCprServices* cpr = MXCprServices::shared(); cpr && cpr->curvedPathIsMovingOnZAxis(hub_)) return;
    loadCurrentSection();
}

// The records are fetched first, since the implant, the redisplay and the selections below work
// from them. A key without an entry gives a null record, which loads the default implant.
void MXImplantFollowing::loadCurrentSection() {
    const QString key = runRecords().ftspKey;
    runRecords().transverseViewData = runRecords().transverseViewDataDic.value(key);
    runRecords().cprViewData = runRecords().cprViewDataDic.value(key);
    const TransverseViewDataPtr record = runRecords().transverseViewData;
    loadCurrentImplant(record.get());
    runRecords().currentImplant.newBLAngle = MXNoPendingBLAngle;
    MXImplantDisplay(hub_).loadROIfromDIC();
    if (record && record->containsImplant()) MXImplantMarks(hub_).selectImplantOnCPRviewAtTspKey(key);
    if (hub_.srController()) MXView3DServices::of(hub_).selectImplantIn3DView(key);
}

void MXImplantFollowing::loadCurrentImplant(const TransverseViewData* record, bool archive) {
    implant::CurrentImplantRecord& current = runRecords().currentImplant;
    if (record && record->containsImplant()) {
        current.implant = record->implantName();
        current.implantId = record->implantId();
        current.drillWidth = record->implantWidth();
        current.width = record->implantWidth();
        current.length = record->implantLength();
        current.MDAngle = record->implantMDAngle();
        current.number = record->implantNumber();
        current.ROIVolume = record->ROIVolume();
        current.autoWidth = record->autoWidth();
        // The selection uses ftspKey, not a key taken from the record: callers must pass the
        // record of the current section.
        implant::runEditor(&hub_).select(runRecords().ftspKey);
        // The jaw comes from the axis once it is built (a restored record has none until it is drawn).
        if (record->parentROI() && record->parentROI()->points().size() >= 2)
            current.isMaxillary = MXImplant::isParentROIMaxillary(*record->parentROI());
        if (archive) MXRunServices::of(hub_).archivePluginObjectsAfterDelay();
        return;
    }
    // The default width is the current implant's record's (its editor keeps the preferences along).
    const float width = current.defaultImplantWidth;
    // A default width of 0 means automatic: drillWidth and width are then both 0 and autoWidth is
    // true. A default of 0.4 gives 0.4 in both and false.
    const bool automatic = width == 0.0f;
    current.implant = current.defaultImplant;
    current.implantId = current.defaultImplantId;
    current.drillWidth = width;
    current.width = width;
    current.length = 0.0f;
    current.MDAngle = 0.0f;
    current.number = QString::fromLatin1(MXImplantNumberNull);
    current.ROIVolume = nullptr;
    current.autoWidth = automatic;
}

void MXImplantFollowing::moveTransverseSection(float position) {
    CPRController* controller = hub_.cprController();
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    if (!controller || !panoramic) return;
    // The position is written before the two edit calls, so the controller finds the new value on
    // the curve when it is told. It is not clamped here.
    panoramic->curvedPath()->setTransverseSectionPosition(position);
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->setNeedsDisplay(true);
}

void MXImplantFollowing::moveTspToImplantAtTspKey(const QString& key) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || !record->containsImplant()) return;
    moveTransverseSection(record->transverseSectionPosition());
}

}  // namespace mx
