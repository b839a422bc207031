/*
 * Redraws the implant of a section from its stored record: on the transverse view, on the
 * panoramic view and, when a 3D window exists, as 3D actors. loadROIfromDIC empties the view's
 * region list and refills it in a fixed order: the user's regions, the axis rebuilt from relative
 * points, the settled sizes, then the drawings that depend on those sizes. implantDidChange
 * chooses between this full redisplay and a lighter path for an implant on another section. The
 * functions meet in the run's records, found by section key, and in the view's region list, which
 * they edit in place.
 */
#include "plugin/implant/MXImplantDisplay.h"

#include <cmath>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/Formatting.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXView3DServices.h"

namespace mx {

namespace {

// Colour channels run from 0 to 65535, so the byte values used below are scaled by 257: 255
// becomes 65535 and 230 becomes 59110.
constexpr RGBColor kSystemGreen{0, 65535, 0};
constexpr RGBColor kSystemYellow{65535, 65535, 0};
// (230, 110, 86) of 255: an implant at least as long as the bone under it.
constexpr RGBColor kTooLongAxis{230 * 257, 110 * 257, 86 * 257};

// Attaches a region to the view's current image.
void attach(const ROIPtr& roi, CPRTransverseView* view) {
    roi->setPix(view->sharedCurDCM());
    roi->setCurView(view);
}

}  // namespace

// ---- Redisplay -------------------------------------------------------------------------------------

void MXImplantDisplay::loadROIfromDIC() {
    if (MXRunServices::of(hub_).isClosing()) return;
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    if (!view) return;
    // This is a reference to the view's own list, so clearing it and adding to it changes what the
    // view shows.
    ROIList& regions = view->curRoiList();
    regions.clear();
    // The path is copied, so the remembered one is a separate object from the hub's current path.
    // An earlier remembered path is kept.
    if (!MXGlobals::previousCPRCurvedPath && hub_.curvedPath())
        MXGlobals::previousCPRCurvedPath = std::make_shared<CPRCurvedPath>(*hub_.curvedPath());
    const QString key = runRecords().ftspKey;
    // The record comes from transverseViewData, while the functions called below look it up in
    // transverseViewDataDic by ftspKey. Both must lead to the same record, or the axis would be
    // rebuilt on one and read from the other.
    if (const TransverseViewDataPtr record = runRecords().transverseViewData) {
        // While the section is being dragged the redisplay does not wait for the panoramic image.
        if (!MXGlobals::transverseViewIsDragging) MXImplantMarks::waitForPanoramicImage(hub_);
        // The user's regions belong to the image shown now.
        for (const ROIPtr& region : *record->roiList()) {
            if (!region) continue;
            attach(region, view);
            regions.push_back(region);
        }
        // Must run before the axis is read on the next line, because it replaces the record's axis
        // with a new region on the image shown now.
        recomputeParentROIForTspKey(key);
        const ROIPtr axis = record->containsImplant() ? record->parentROI() : nullptr;
        if (axis) {
            // A pending BL angle leaves the current implant's angle alone; otherwise the angle is
            // read back from the axis just rebuilt.
            if (implant::CurrentImplantRecord& current = runRecords().currentImplant; current.newBLAngle == MXNoPendingBLAngle)
                current.BLAngle = MXImplant::BLAngleWithParentROI(*axis);
            // The outline, the axis colour, the label and the 3D radius all use the width and
            // length, so these are settled before anything is drawn.
            normalizeImplantDimensionsForKey(key);
            record->setImplantBLAngle(MXImplant::BLAngleWithParentROI(*axis));
            // Measured angles stop at 89.9 degrees. A horizontal axis, 90 degrees from upright, is
            // stored as 89.9 and then turned to that angle, so that the drawing and the record
            // agree.
            if (std::fabs(record->implantBLAngle()) >= 89.9f) MXImplant::rotateParentROI(*axis, record->implantBLAngle());
            regions.push_back(axis);
            displayImplantOnTransverseViewForTspKey(key);
            displayImplantOnSRViewForTspKey(key);
            MXImplantMarks(hub_).displayImplantOnCPRViewForTspKey(key);
        } else {
            // A section without an implant still gets its mark on the panoramic view.
            MXImplantMarks(hub_).displayMarkInCprView();
        }
    }
    MXCprServices::shared()->drawDynamicNervePoint(hub_);
    MXCprServices::shared()->displayTransverseViewModelOutlines(hub_);
    MXCprServices::shared()->displayTransverseViewImplantOutline(hub_);
    view->setNeedsDisplay(true);
}

ROIPtr MXImplantDisplay::axisOnCurrentImageForTspKey(const QString& key) const {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    // An axis needs exactly two relative points, the platform and the far end, and an image to
    // place them on.
    if (!record || record->parentROIRelativePoints().size() != 2 || !view || !view->curDCM()) return nullptr;
    const MXImplantSections sections(hub_);
    // The relative points do not depend on the image shown; each is converted to pixels here, and
    // if either conversion fails there is no axis.
    const MyPointPtr first = sections.pointFromRelativeCoordinates(record->parentROIRelativePoints()[0]);
    const MyPointPtr second = sections.pointFromRelativeCoordinates(record->parentROIRelativePoints()[1]);
    if (!first || !second) return nullptr;
    auto axis = std::make_shared<ROI>(long(ROITypeLength), view->pixelSpacingX(), view->pixelSpacingY(),
                                      originCorrectedAccordingToOrientation(*view->curDCM()));
    axis->setPoints({first, second});
    axis->setComments(QString::fromLatin1(MXROICommentImplantGuideTitle));
    attach(axis, view);
    return axis;
}

void MXImplantDisplay::recomputeParentROIForTspKey(const QString& key) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || record->parentROIRelativePoints().size() != 2) return;
    const ROIPtr axis = axisOnCurrentImageForTspKey(key);
    if (!axis) return;
    // For the current section the old axis must leave the view's list, or it would stay beside the
    // new one the caller adds. Another section has no axis in that list, so just its record
    // changes. The loop stops after the erase, which also invalidates the iterator.
    if (key == runRecords().ftspKey) {
        ROIList& regions = MXCprServices::shared()->transverseView(hub_)->curRoiList();
        for (auto it = regions.begin(); it != regions.end(); ++it) {
            if (*it && (*it)->comments() == QLatin1String(MXROICommentImplantGuideTitle)) {
                regions.erase(it);
                break;
            }
        }
    }
    record->setParentROI(axis);
}

// ---- The implant on the transverse view ------------------------------------------------------------

void MXImplantDisplay::displayImplantOnTransverseViewForTspKey(const QString& key) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    if (!record || !record->containsImplant() || !record->parentROI() || !view) return;
    const ROIPtr axis = record->parentROI();
    if (axis->points().size() < 2) {
        platform::logError(QStringLiteral("Error in displayImplantOnTransverseViewForTspKey : parentROI.points.count < 2"));
        return;
    }
    // Without a catalogue or with a 3D window open the outline is skipped, but the axis colour and
    // the size label below still follow.
    if (!hub_.srController() && hub_.catalogue()) {
        const MXCatalogueDyn& catalogue = *hub_.catalogue();
        // A negative count is raised to 0 before the conversion to size_t, which would otherwise
        // turn it into a huge vector size.
        const int n = catalogue.numberOfScalarsForImplantId(record->implantId());
        std::vector<float> lengths(size_t(std::max(n, 0))), widths(size_t(std::max(n, 0)));
        // This call fills the lengths first and the widths second, while the MXImplant constructor
        // takes the widths first. Both are float lists, so the compiler would not notice a swap.
        catalogue.lengthScalars(lengths, widths, record->implantId(), record->implantWidth(), record->implantLength());
        // The outline of this record's implant: its own angles and system.
        const MXImplant outline(widths, lengths, n, record->implantLength(), record->implantWidth(), axis, *record);
        auto region = std::make_shared<ROI>(long(ROITypeClosedPolygon), axis->pixelSpacingX(), axis->pixelSpacingY(),
                                            axis->imageOrigin());
        region->setIsSpline(false);
        region->setComments(QString::fromLatin1(MXROICommentImplantTitle));
        region->setName(record->implantROIName());
        region->setColor(record->implantROIColor());
        region->setThickness(record->implantROIThickness());
        region->setOpacity(record->implantROIOpacity());
        region->setSelectable(false);
        region->setDisplayTextualData(false);
        region->setPoints(outline.points());
        attach(region, view);
        // An empty outline ends the drawing here: no axis colour, no notification and no label.
        if (region->points().empty()) {
            platform::logError(QStringLiteral("ROI.points.count == 0"));
            return;
        }
        view->curRoiList().push_back(region);
    }
    // The axis: red-brown when the implant reaches the end of the bone.
    const float bone = MXImplant::boneLengthFromParentRoi(*axis);
    // Both values are in centimetres, and the bone length already has the safety distance taken
    // off. An implant of exactly that length is marked as too long as well.
    axis->setColor(record->implantLength() >= bone ? kTooLongAxis : kSystemGreen);
    axis->setThickness(3.0f);
    axis->setOpacity(1.0f);
    view->setNeedsDisplay(true);
    // Posted before the label is made, so a handler that runs at once finds the outline in the
    // view's list but not the new label.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXTransverseViewImplantDisplayNotification),
                                                       static_cast<const void*>(&hub_));
    // The size label, 2 mm right of the platform and 3 mm on the side away from the implant body.
    const QString width = platform::formatNumber(double(record->implantWidth()) * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User);
    // Sizes are stored in centimetres and shown in millimetres with one decimal: 1.15 gives 11.5,
    // with the decimal sign of the user's locale.
    const QString length = platform::formatNumber(double(record->implantLength()) * 10.0, QStringLiteral("#0.0"), platform::NumberLocale::User);
    // An implant without a number gets no prefix. With number 14, width 0.4 and length 1.15 the
    // label reads "#14: 4.0 x 11.5 mm".
    const QString prefix = record->implantNumber() == QLatin1String(MXImplantNumberNull) ? QString()
                                                                                       : QStringLiteral("#%1: ").arg(record->implantNumber());
    const QPointF p0 = axis->points()[0]->point();
    const double sx = axis->pixelSpacingX(), sy = axis->pixelSpacingY();
    // Dividing millimetres by the spacing gives pixels: at 0.2 mm per pixel the label moves 10
    // pixels right and 15 up or down. A maxillary implant extends upwards, to smaller y, so its
    // label goes below the platform.
    const double x = p0.x() + 2.0 / sx;
    const double y = MXImplant::isParentROIMaxillary(*axis) ? p0.y() + 3.0 / sy : p0.y() - 3.0 / sy;
    auto label = std::make_shared<ROI>(long(ROITypeText), sx, sy, axis->imageOrigin());
    label->setROIMode(ROIModeRest);
    label->setName(QStringLiteral("%1%2 x %3 mm").arg(prefix, width, length));
    label->setColor(kSystemYellow);
    label->setThickness(3.0f);
    label->setOpacity(1.0f);
    label->setSelectable(false);
    label->setDisplayTextualData(false);
    // The rectangle has no size of its own and just gives the label its position.
    label->setROIRect({QPointF(x, y), QSizeF(0.0, 0.0)});
    attach(label, view);
    record->setTextROI(label);
    view->curRoiList().push_back(label);
}

// ---- Sizes -------------------------------------------------------------------------------------------

std::shared_ptr<DCMPix> MXImplantDisplay::sectionImage(float position) const {
    CPRController* controller = hub_.cprController();
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    const DCMPix* shown = view ? view->curDCM() : nullptr;
    if (!controller || !controller->curvedPath() || !shown) return nullptr;
    // The section is generated with the size and spacing of the image shown, so an axis rebuilt in
    // the pixels of the shown image fits this one too.
    return controller->generator().transverseSection(controller->curvedPath()->bezierPath(), double(position), shown->pwidth(),
                                                     shown->pheight(), shown->pixelSpacingX());
}

void MXImplantDisplay::normalizeImplantDimensionsForKey(const QString& key) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || !record->containsImplant() || !hub_.catalogue()) return;
    const bool current = key == runRecords().ftspKey;
    // The current section's own axis is used directly. For another section a temporary axis is
    // built, and the record's axis is not replaced.
    const ROIPtr axis = current && record->parentROI() ? record->parentROI() : axisOnCurrentImageForTspKey(key);
    if (!axis) return;
    const float bone = MXImplant::boneLengthFromParentRoi(*axis);
    float width = record->implantWidth();
    // A width of 0 means "measure it"; any other width goes straight to the catalogue. The editing
    // functions set 0 on automatic-width implants to ask for a new measurement.
    if (width == 0.0f) {
        // Measured on the section's own image: the one shown for the current section.
        std::shared_ptr<DCMPix> own;
        // A plain pointer serves both cases; for another section own keeps the generated image
        // alive until the measurement is done.
        const DCMPix* image = nullptr;
        if (current) {
            const MXCprServices* cpr = MXCprServices::shared();
            const CPRTransverseView* view = cpr ? cpr->transverseView(hub_) : nullptr;
            image = view ? view->curDCM() : nullptr;
        } else {
            own = sectionImage(record->transverseSectionPosition());
            image = own.get();
        }
        // Without an image the width stays 0, so a later call tries the measurement again.
        if (!image) return;
        width = MXImplant::boneWidthFromParentRoi(*axis, image);
    }
    const MXCatalogueDyn& catalogue = *hub_.catalogue();
    // The width comes first, because the length is looked up for the width the catalogue settled
    // on, not for the measured one.
    record->setImplantWidth(catalogue.implantWidthForImplantId(record->implantId(), width, bone));
    record->setImplantLength(catalogue.implantLengthForImplantId(record->implantId(), record->implantWidth(), bone));
    if (current) {
        runRecords().currentImplant.width = record->implantWidth();
        runRecords().currentImplant.length = record->implantLength();
    }
}

// ---- 3D ------------------------------------------------------------------------------------------------

bool MXImplantDisplay::computeP0(double p0[3], double p1[3], const QString& key) const {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || !record->containsImplant() || !record->parentROI()) return false;
    MXCprServices* cpr = MXCprServices::shared();
    CPRTransverseView* view = cpr ? cpr->transverseView(hub_) : nullptr;
    // The end points are computed from an axis rebuilt on the image shown; the record's own region
    // is just tested for presence.
    const ROIPtr axis = axisOnCurrentImageForTspKey(key);
    if (!view || !cpr || !axis) return false;
    // The sign carries the direction of the implant: a length of 1.2 goes in as -1.2 for a
    // maxillary axis and as 1.2 for a mandibular one.
    const float length = MXImplant::isParentROIMaxillary(*axis) ? -record->implantLength() : record->implantLength();
    const MyPoint& platform = *axis->points()[0];
    // Both ends start from the same platform point. Zero length and zero angles give p0, and the
    // signed length with both tilts gives p1.
    cpr->pointWithPoint(view, platform, record->transverseSectionPosition(), 0.0f, 0.0f, 0.0f, p0, true, view->curDCM());
    cpr->pointWithPoint(view, platform, record->transverseSectionPosition(), length, record->implantBLAngle(),
                        record->implantMDAngle(), p1, true, view->curDCM());
    return true;
}

void MXImplantDisplay::displayImplantOnSRViewForTspKey(const QString& key) {
    if (MXGlobals::curvedPathIsDragging || !hub_.srController()) return;
    double p0[3], p1[3];
    if (!computeP0(p0, p1, key)) return;
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record) return;
    // Equal end points give the cylinder no direction, so nothing is rendered, yet the queued old
    // actors still go. The radius is in millimetres: a width of 0.4 cm gives 0.4 * 10 / 2 = 2.
    if (p0[0] == p1[0] && p0[1] == p1[1] && p0[2] == p1[2])
        platform::logError(QStringLiteral("displayImplantOnSRViewForTspKey error : dc0 == dc1 !!!"));
    else
        MXView3DServices::of(hub_).renderImplantActors(key, p0, p1, double(record->implantWidth()) * 10.0 / 2.0, 100.0f / 255.0f, 100.0f / 255.0f,
                                 216.0f / 255.0f);
    // The old actors are removed after the new ones are rendered. When computeP0 fails above, the
    // queue waits for a later drawing.
    deleteOldImplantsOnSRView();
}

void MXImplantDisplay::deleteOldImplantsOnSRView() {
    // Without a 3D window the queued keys are kept.
    if (!hub_.srController()) return;
    for (const QString& key : runRecords().implant3DKeysToDelete) MXView3DServices::of(hub_).deleteImplantActorsForKey(key);
    runRecords().implant3DKeysToDelete.clear();
}

// ---- "ImplantChanged" ----------------------------------------------------------------------------------

void MXImplantDisplay::implantDidChange(const QString& key) {
    if (key.isEmpty()) {
        loadROIfromDIC();
    } else if (key == runRecords().ftspKey) {
        // Runs before the redisplay, so the section is drawn from a record whose multi-unit flag
        // already suits its implant.
        checkMutliUnitIsAllowed();
        loadROIfromDIC();
    } else {
        // Another section's implant: the transverse view keeps its regions.
        normalizeImplantDimensionsForKey(key);
        // Needs the sizes settled just above, since the end points and the radius come from them.
        displayImplantOnSRViewForTspKey(key);
        MXCprServices::shared()->drawDynamicNervePoint(hub_);
        MXCprServices::shared()->displayTransverseViewModelOutlines(hub_);
        MXCprServices::shared()->displayTransverseViewImplantOutline(hub_);
        MXImplantMarks(hub_).displayImplantOnCPRViewForTspKey(key);
    }
}

void MXImplantDisplay::checkMutliUnitIsAllowed() {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(runRecords().ftspKey);
    if (!record || !hub_.catalogue()) return;
    // The flag is cleared when the catalogue allows no multi-unit for this implant, for example
    // after a change of system; it is not set again here.
    if (!hub_.catalogue()->isMultiUnitAllowedForImplantId(record->implantId()) && record->hasMultiunit()) record->setHasMultiunit(false);
}

}  // namespace mx
