/*
 * Carries out edits of planned implants: shifting and flipping the axis, moving along the arch,
 * tilting, changing the length and making implants parallel. An edit looks up its record by
 * section key, changes the axis region or the angles, and saves the axis before anything rebuilds
 * it from relative points. Moves along the arch also give the record a new key, so the dictionary,
 * the curved path and the current record must change together. Some edits of the current section
 * redisplay at once, while those that take a key return or leave the redrawing to the caller.
 */
#include "plugin/implant/MXImplantEditing.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"
#include "plugin/core/MXAlert.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXView3DServices.h"
#include "plugin/services/MXGuideServices.h"

namespace mx {

namespace {

// The panoramic image's width in mm (0 without image).
double panoramicWidthInMm(MXPluginHub& hub) {
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub);
    const DCMPix* image = panoramic ? panoramic->curDCM() : nullptr;
    // Positions along the arch are fractions from 0 to 1, so this width converts millimetres to
    // positions. An image of 600 pixels at 0.2 mm is 120 mm wide, and 6 mm is then 0.05.
    return image ? double(image->pwidth()) * image->pixelSpacingX() : 0.0;
}

// The key's axis on the image shown: the current section's own region, another section's rebuilt
// from its relative points (and kept as its record's axis).
ROIPtr editableAxis(MXPluginHub& hub, const QString& key) {
    const TransverseViewDataPtr record = implant::RunRecords::of(hub).transverseViewDataDic.value(key);
    if (!record || !record->parentROI()) return nullptr;
    // The current section's region is edited directly, so the view shows the change. A current
    // axis with fewer than two points is rebuilt like that of another section.
    if (key == implant::RunRecords::of(hub).ftspKey && record->parentROI()->points().size() >= 2) return record->parentROI();
    ROIPtr axis = MXImplantDisplay(hub).axisOnCurrentImageForTspKey(key);
    if (axis) record->setParentROI(axis);
    return axis;
}

// A burned volume built for the implant of `key` no longer matches it once the implant moves away.
void revertBurnedVolume(const QString& key) {
    if (MXCprServices* cpr = MXCprServices::shared(); cpr && cpr->hasBurnedVolumeForKey(key)) cpr->revertBurnedVolumeForKey(key);
}

// The regions of `from` join those of `into`.
void mergeRegions(TransverseViewData& into, const TransverseViewData& from) {
    // A new list is built and then set, so whoever still holds the old shared list does not see it
    // grow.
    auto regions = std::make_shared<ROIList>(*into.roiList());
    regions->insert(regions->end(), from.roiList()->begin(), from.roiList()->end());
    into.setRoiList(regions);
}

}  // namespace

// ---- Moves on the transverse view ------------------------------------------------------------------

void MXImplantEditing::moveTransverseViewRoi(double dx, double dy) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    if (!record || !record->parentROI() || record->parentROI()->points().size() < 2) return;
    // A width of 0 makes the redisplay measure the bone again at the new place; a width chosen by
    // hand is kept.
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    const ROIPtr& axis = record->parentROI();
    MyPointList moved;
    // Both points shift by the same pixels, so the length and the angle of the axis do not change.
    for (int i = 0; i < 2; ++i) moved.push_back(MyPoint::point(axis->points()[size_t(i)]->point() + QPointF(dx, dy)));
    axis->setPoints(std::move(moved));
    // The save has to come first: loadROIfromDIC replaces the axis with one rebuilt from the
    // record's relative points, and an unsaved move would be lost.
    MXImplantSections(hub_).saveImplantParentROI(axis, runRecords().ftspKey);
    MXImplantDisplay(hub_).loadROIfromDIC();
}

void MXImplantEditing::moveXTransverseViewRoiWithDistance(float distance) { moveTransverseViewRoi(double(distance), 0.0); }

void MXImplantEditing::moveYTransverseViewRoiWithDistance(float distance) { moveTransverseViewRoi(0.0, double(distance)); }

void MXImplantEditing::flip() {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    if (!record || !record->parentROI() || record->parentROI()->points().size() < 2) return;
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    const ROIPtr& axis = record->parentROI();
    // The platform becomes the far end and the reverse. Since the jaw is judged by which point
    // lies higher, a slanted or upright maxillary axis turns mandibular, and the other way round.
    axis->setPoints({axis->points()[1], axis->points()[0]});
    MXImplantSections(hub_).saveImplantParentROI(axis, runRecords().ftspKey);
    MXImplantDisplay(hub_).loadROIfromDIC();
}

// ---- Neighbours ------------------------------------------------------------------------------------------

bool MXImplantEditing::neighbour(const QString& key, float step, float* neighbourPosition, QString* neighbourKey) const {
    QStringList keys = runRecords().transverseViewDataDic.keys();
    // Neighbours are found by the order of the key strings, so the keys must sort in the same
    // order as the positions along the arch.
    std::sort(keys.begin(), keys.end());
    const qsizetype i = keys.indexOf(key);
    if (i < 0) return false;
    // The first key has nothing before it and the last nothing after it. A step of 0 counts as
    // backwards for a key in between and as no neighbour at either end.
    if ((i == 0 && step <= 0.0f) || (i == keys.size() - 1 && step >= 0.0f)) return false;
    const QString next = keys.at(i + (step > 0.0f ? 1 : -1));
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(next);
    if (!record) return false;
    *neighbourPosition = record->transverseSectionPosition();
    *neighbourKey = next;
    // The two outputs are written just before this success; after a false return they hold what
    // the caller put there.
    return true;
}

bool MXImplantEditing::objectFromCurrentImplantAtTspDistance(float step) const {
    const QString key = runRecords().ftspKey;
    const TransverseViewDataPtr moving = runRecords().transverseViewDataDic.value(key);
    float c = 0.0f;
    QString other;
    if (!moving || !neighbour(key, step, &c, &other)) return false;
    const double width = panoramicWidthInMm(hub_);
    if (!(width > 0.0)) return false;
    const float p = moving->transverseSectionPosition() + step;
    // True when the step would end less than 5 mm from the neighbouring record, whether or not
    // that one has an implant. On a 120 mm image the limit is 5 / 120, about 0.042: a step from
    // 0.50 to 0.51 is too close to a record at 0.54.
    return std::fabs(double(c - p)) < 5.0 / width;
}

bool MXImplantEditing::collisionWithImplantFromTspKey(const QString& key, float step) const {
    const TransverseViewDataPtr moving = runRecords().transverseViewDataDic.value(key);
    float c = 0.0f;
    QString other;
    if (!moving || !neighbour(key, step, &c, &other)) return false;
    const TransverseViewDataPtr next = runRecords().transverseViewDataDic.value(other);
    // A neighbouring section without an implant is no obstacle here, unlike in
    // objectFromCurrentImplantAtTspDistance.
    if (!next || !next->containsImplant()) return false;
    const double width = panoramicWidthInMm(hub_);
    if (!(width > 0.0)) return false;
    const float p = moving->transverseSectionPosition() + step;
    // The centres must stay half of both widths plus 1 mm apart. Widths of 0.4 and 0.5 cm give 4.5
    // + 1 = 5.5 mm, about 0.046 on a 120 mm image.
    const double apart = (double(moving->implantWidth() + next->implantWidth()) * 10.0 / 2.0 + 1.0) / width;
    return std::fabs(double(c - p)) < apart;
}

bool MXImplantEditing::targetHoldsAnotherImplant(const QString& target, const QString& moving) const {
    // A short step can give the same key again, and an implant does not block itself. In the case
    // of another implant this function also alerts the user, so callers simply stop.
    if (target == moving) return false;
    const TransverseViewDataPtr there = runRecords().transverseViewDataDic.value(target);
    if (!there || !there->containsImplant()) return false;
    MXAlert::alertWithLocalizedTitle(QStringLiteral("Implant Move"),
                                      QStringLiteral("Another implant is planned on this section. The implant was not moved."));
    return true;
}

// ---- Moves along the arch ----------------------------------------------------------------------------------

bool MXImplantEditing::moveXCPRViewRoisWithDistance(float step) {
    if (!MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) return false;
    if (runRecords().currentImplant.autoWidth) runRecords().currentImplant.drillWidth = 0.0f;
    if (objectFromCurrentImplantAtTspDistance(step)) return false;
    CPRController* controller = hub_.cprController();
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    const QString oldKey = runRecords().ftspKey;
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(oldKey);
    if (!controller || !panoramic || !view || !record) return false;
    // The position is held within the arch: 0.98 with a step of 0.05 becomes 1.0.
    const float position = std::clamp(panoramic->curvedPath()->transverseSectionPosition() + step, 0.0f, 1.0f);
    const QString newKey = MXPluginHub::ftspKeyWithFtsp(position);
    if (targetHoldsAnotherImplant(newKey, oldKey)) return false;
    if (newKey != oldKey) revertBurnedVolume(oldKey);

    // The refusals are behind us, and from here the record is moved. It leaves the dictionary
    // first; otherwise, when the key does not change, the lookup below would find this same record
    // and double its regions.
    view->curRoiList().clear();
    runRecords().transverseViewDataDic.remove(oldKey);
    MXImplantMarks(hub_).updateROIDicCprViewForROI(nullptr);
    // The curved path and the record get the same position, as the path decides which section is
    // shown and the record which section the implant is on.
    panoramic->curvedPath()->setTransverseSectionPosition(position);
    record->setTransverseSectionPosition(position);
    // The target was checked for an implant, so a record found here has none; its regions are
    // taken over before the insert replaces it.
    if (const TransverseViewDataPtr there = runRecords().transverseViewDataDic.value(newKey)) mergeRegions(*record, *there);
    runRecords().transverseViewDataDic.insert(newKey, record);
    runRecords().transverseViewData = record;

    // The pair of calls tells the controller that the path was edited; the new position is already
    // set by then.
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    panoramic->setNeedsDisplay(true);
    MXImplantSections(hub_).ftsp();
    // The current records are looked up again after the edit, because the redisplay reads
    // transverseViewData and also the dictionary entry of ftspKey.
    runRecords().transverseViewData = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    runRecords().cprViewData = runRecords().cprViewDataDic.value(runRecords().ftspKey);
    MXImplantDisplay(hub_).loadROIfromDIC();
    if (!record->containsImplant()) MXImplantMarks(hub_).displayMarkInCprView();
    if (hub_.srController()) {
        // The implant's new actors exist now: the old ones go.
        if (newKey != oldKey) MXView3DServices::of(hub_).deleteImplantActorsForKey(oldKey);
        // The preview guide is generated after the record has its new key and position.
        MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
    }
    return true;
}

// Moves the implant of any section and returns its key afterwards, or an empty string when there
// is no record or the move is refused.
QString MXImplantEditing::moveXCPRViewRoisWithDistance(const QString& key, float step) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || !MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) return {};
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    const float position = std::clamp(record->transverseSectionPosition() + step, 0.0f, 1.0f);
    const QString newKey = MXPluginHub::ftspKeyWithFtsp(position);
    // A collision refuses the move silently, while an implant already on the target section brings
    // up the alert. Both tests come before the dictionary is touched.
    if (collisionWithImplantFromTspKey(key, step)) return {};
    if (targetHoldsAnotherImplant(newKey, key)) return {};
    if (newKey != key) {
        revertBurnedVolume(key);
        // The target's record holds no implant at this point. Its regions are merged first and its
        // entry is then removed, so the moving record can take the key.
        if (const TransverseViewDataPtr there = runRecords().transverseViewDataDic.value(newKey)) {
            mergeRegions(*record, *there);
            runRecords().transverseViewDataDic.remove(newKey);
        }
    }
    // Decided once, before the position and the current section change, so that the steps below
    // agree on whether this was the current implant.
    const bool current = key == runRecords().ftspKey;
    CPRController* controller = hub_.cprController();
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    runRecords().transverseViewDataDic.remove(key);
    // Just the current section drags the curved path along; moving another implant leaves the
    // displayed section where it is.
    if (current && panoramic) panoramic->curvedPath()->setTransverseSectionPosition(position);
    record->setTransverseSectionPosition(position);
    runRecords().transverseViewDataDic.insert(newKey, record);
    if (current) runRecords().transverseViewData = record;
    if (controller && panoramic) {
        controller->CPRViewWillEditCurvedPath(panoramic);
        controller->CPRViewDidEditCurvedPath(panoramic);
        panoramic->setNeedsDisplay(true);
    }
    if (current) MXImplantSections(hub_).ftsp();
    runRecords().transverseViewData = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    runRecords().cprViewData = runRecords().cprViewDataDic.value(runRecords().ftspKey);
    if (hub_.srController()) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
    if (newKey != key) {
        // The old 3D actors and the old panoramic mark are queued, not deleted here as in the
        // other move function, so they stay until the implant is drawn under its new key.
        runRecords().implant3DKeysToDelete.append(key);
        runRecords().implantCprViewKeysToDelete.append(key);
    }
    // The editor's announcement of the new key redraws the implant there; the queued keys go with
    // that drawing.
    return newKey;
}

// ---- Tilts ------------------------------------------------------------------------------------------------------

void MXImplantEditing::rotateImplantWithDeltaBLAngle(float delta) { rotateBL(runRecords().ftspKey, delta, true); }
void MXImplantEditing::rotateImplantWithDeltaMDAngle(float delta) { rotateMD(runRecords().ftspKey, delta, true); }
void MXImplantEditing::rotateImplantWithDeltaBLAngle(const QString& key, float delta) { rotateBL(key, delta, true); }
void MXImplantEditing::rotateImplantWithDeltaMDAngle(const QString& key, float delta) { rotateMD(key, delta, true); }
// The flag is inverted on the way: guideAsked says the question was already put, while askGuide
// says to put it now.
void MXImplantEditing::rotateImplantWithDeltaBLAngle(const QString& key, float delta, bool guideAsked) { rotateBL(key, delta, !guideAsked); }
void MXImplantEditing::rotateImplantWithDeltaMDAngle(const QString& key, float delta, bool guideAsked) { rotateMD(key, delta, !guideAsked); }

void MXImplantEditing::rotateBL(const QString& key, float delta, bool askGuide) {
    if (askGuide && !MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) return;
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record) return;
    const ROIPtr axis = editableAxis(hub_, key);
    if (!axis) return;
    // The sum is held inside the range an axis can have: 85 plus 10 gives 89.9. The axis is then
    // turned to this absolute angle, not by the delta.
    const float angle = std::clamp(record->implantBLAngle() + delta, -89.9f, 89.9f);
    MXImplant::rotateParentROI(*axis, angle);
    // For another section the axis is rebuilt from relative points at its next use, so an unsaved
    // turn would disappear.
    MXImplantSections(hub_).saveImplantParentROI(axis, key);
    record->setImplantBLAngle(angle);
    if (hub_.srController()) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
}

// The MD tilt leans out of the transverse image, so the axis region stays as it is and the
// record's angle changes.
void MXImplantEditing::rotateMD(const QString& key, float delta, bool askGuide) {
    if (askGuide && !MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) return;
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record) return;
    // An automatic width is marked for a new measurement at the next time the sizes are settled.
    if (record->autoWidth()) record->setImplantWidth(0.0f);
    // Held to 60 degrees either way: 55 plus 10 gives 60.
    record->setImplantMDAngle(std::clamp(record->implantMDAngle() + delta, -60.0f, 60.0f));
    if (key == runRecords().ftspKey) runRecords().currentImplant.MDAngle = record->implantMDAngle();
    if (hub_.srController()) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
}

// ---- Length -------------------------------------------------------------------------------------------------------

void MXImplantEditing::setImplantLengthInMm(const QString& key, float length) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    // The spacing is a divisor below; written as a negated comparison, the test rejects NaN along
    // with 0 and negative values.
    if (!record || !record->containsImplant() || !view || !(view->pixelSpacing() > 0.0)) return;
    const ROIPtr axis = editableAxis(hub_, key);
    if (!axis) return;
    const QPointF p0 = axis->points()[0]->point();
    const QPointF d = axis->points()[1]->point() - p0;
    const double norm = std::hypot(d.x(), d.y());
    // Coincident points give no direction to extend the axis along.
    if (!(norm > 0.0)) return;
    const double safety = double(MXImplant::isParentROIMaxillary(*axis) ? MXSafeDistanceMaxillary : MXSafeDistanceMandibular) * 10.0;
    // The axis is made longer than the implant by the safety distance and 0.1 mm. If the safety
    // distance were 2 mm, a 10 mm implant would need 12.1 mm, or 60.5 pixels at 0.2 mm. The bone
    // length is then 10.1 mm, just above the implant, so the display does not colour it as too
    // long.
    const double pixels = (double(length) + safety + 0.1) / view->pixelSpacing();
    // The platform point stays and the far end slides along the same direction, so the angle is
    // kept.
    axis->setPoints({axis->points()[0], MyPoint::point(p0 + d / norm * pixels)});
    // The catalogue picks the stored length for the new bone length, so it can differ from the one
    // asked for. Without a catalogue the record keeps its old length.
    if (hub_.catalogue())
        record->setImplantLength(hub_.catalogue()->implantLengthForImplantId(record->implantId(), record->implantWidth(),
                                                                             MXImplant::boneLengthFromParentRoi(*axis)));
    MXImplantSections(hub_).saveImplantParentROI(axis, key);
}

void MXImplantEditing::setImplantLengthInMm(float length) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    if (!record || !record->parentROI() || record->parentROI()->points().size() < 2 || !view || !(view->pixelSpacing() > 0.0)) return;
    const ROIPtr& axis = record->parentROI();
    const QPointF p0 = axis->points()[0]->point();
    const QPointF d = axis->points()[1]->point() - p0;
    const double norm = std::hypot(d.x(), d.y());
    if (!(norm > 0.0)) return;
    const double safety = double(MXImplant::isParentROIMaxillary(*axis) ? MXSafeDistanceMaxillary : MXSafeDistanceMandibular) * 10.0;
    // The same axis length as in the form with a key, but the record's length is not set here: the
    // redisplay settles it with the catalogue.
    axis->setPoints({axis->points()[0], MyPoint::point(p0 + d / norm * ((double(length) + safety + 0.1) / view->pixelSpacing()))});
    MXImplantSections(hub_).saveImplantParentROI(axis, runRecords().ftspKey);
    MXImplantDisplay(hub_).loadROIfromDIC();
}

// ---- Parallelising ------------------------------------------------------------------------------------------------

QStringList MXImplantEditing::parallelizeImplantsToImplantAtKey(const QString& reference) {
    MXImplantDisplay display(hub_);
    MXCprServices* cpr = MXCprServices::shared();
    CPRTransverseView* view = cpr ? cpr->transverseView(hub_) : nullptr;
    double p0[3], p1[3];
    QStringList changed;
    // The reference needs 3D end points; without them the list comes back empty and no implant is
    // changed.
    if (!cpr || !view || !(view->pixelSpacingY() > 0.0) || !display.computeP0(p0, p1, reference)) return changed;
    double direction[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(norm > 0.0)) return changed;
    // Scaled to length 1, so that it can be multiplied by each implant's own length below.
    for (double& c : direction) c /= norm;
    // Says whether the reference runs towards larger z in patient space; the other axes are stood
    // up or down in the image accordingly.
    const bool up = p1[2] > p0[2];
    const MXCatalogueDyn* catalogue = hub_.catalogue();

    const QStringList keys = runRecords().transverseViewDataDic.keys();
    for (const QString& key : keys) {
        if (key == reference) continue;
        const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
        if (!record || !record->containsImplant()) continue;
        // Implants with an angled multi-unit, or left out of the drill guide, keep their
        // direction; so do bone screws and anchor pins below.
        if ((record->hasMultiunit() && record->muAngle() > 0.0) || record->discardFromDrillguide()) continue;
        if (catalogue && (catalogue->isBoneScrewForImplantId(record->implantId()) || catalogue->isAnchorPinForImplantId(record->implantId())))
            continue;
        double q0[3], q1[3];
        if (!display.computeP0(q0, q1, key) || !record->parentROI()) continue;
        // The reference's direction from this implant's entry point, at its own length.
        const double length = std::sqrt((q1[0] - q0[0]) * (q1[0] - q0[0]) + (q1[1] - q0[1]) * (q1[1] - q0[1]) + (q1[2] - q0[2]) * (q1[2] - q0[2]));
        const double target[3] = {q0[0] + length * direction[0], q0[1] + length * direction[1], q0[2] + length * direction[2]};
        float bl = 10000.0f, md = 10000.0f;
        // Converts the wanted 3D direction into the BL and MD angles of this implant's own
        // section, where the same direction can need other angles than at the reference.
        cpr->computeBLAngle(view, &bl, &md, q0, target, record->transverseSectionPosition());
        // The implant changes only once its guide question (if any) was answered Yes.
        if (!MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) continue;
        const ROIPtr axis = editableAxis(hub_, key);
        if (!axis) continue;
        // Length gives centimetres, hence the factor 10. An axis of 14 mm at 0.2 mm per pixel
        // becomes a rise of 70 pixels, so its length in millimetres is kept.
        const double axisMm = axis->Length(axis->points()[0]->point(), axis->points()[1]->point()) * 10.0;
        const QPointF entry = axis->points()[0]->point();
        const double rise = axisMm / view->pixelSpacingY();
        // The axis is put upright before it is turned. Smaller y is up, so an implant that ran
        // opposite to the reference is turned over here.
        axis->setPoints({axis->points()[0], MyPoint::point(QPointF(entry.x(), up ? entry.y() - rise : entry.y() + rise))});
        // With both angles at 0 the deltas passed to rotateMD and rotateBL act as absolute angles.
        record->setImplantMDAngle(0.0f);
        record->setImplantBLAngle(0.0f);
        // Needed before rotateBL, which for another section rebuilds the axis from the relative
        // points and would otherwise turn the old one.
        MXImplantSections(hub_).saveImplantParentROI(axis, key);
        // The guide question was answered above for this implant, so neither rotation asks it
        // again.
        rotateMD(key, md, false);
        rotateBL(key, bl, false);
        changed << key;
    }
    // Holds the keys of the implants that were turned, so the caller can tell which ones to
    // redraw.
    return changed;
}

// ---- Previous axis --------------------------------------------------------------------------------------------------

void MXImplantEditing::previousParentROIrecup() {
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    const ROIPtr previous = runRecords().previousParentROI;
    if (!view || !previous || previous->points().size() < 2) return;
    for (const ROIPtr& roi : view->curRoiList()) {
        // The axis is recognised by its comment; the first match is restored and the search ends.
        if (!roi || roi->comments() != QLatin1String(MXROICommentImplantGuideTitle)) continue;
        // The points change in place: the change is not announced again (its handler comes here).
        if (roi->points().size() >= 2) {
            roi->points()[0]->setPoint(previous->points()[0]->point());
            roi->points()[1]->setPoint(previous->points()[1]->point());
        } else {
            // The points are copied, so later edits of this axis do not reach into the remembered
            // one.
            roi->points() = {previous->points()[0]->copy(), previous->points()[1]->copy()};
        }
        return;
    }
}

}  // namespace mx
