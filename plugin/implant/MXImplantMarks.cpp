/*
 * Draws the implant outlines, their number labels and the point marks of sections on the panoramic
 * view, working from the run's section records. An implant's outline is computed from its record
 * and axis, then handed to updateROIDicCprViewForROI, which swaps it into both the panoramic
 * region list and cprViewDataDic; the label is hung on that dictionary entry afterwards, so the
 * order matters. The region list and the dictionary describe the same marks and have to change
 * together. A point mark takes the overload for the current section, which also keeps cprViewData
 * in step. cprViewRoiRefresh wipes the drawn regions and redraws them by making each record's
 * section current in turn, then puts the section on show back.
 */
#include "plugin/implant/MXImplantMarks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/imaging/DCMPix.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXCprServices.h"

namespace mx {

namespace {

// Colour channels run to 65535, so values known on the 0 to 255 scale are multiplied by 257: 255 *
// 257 = 65535, and 205 * 257 = 52685.
constexpr RGBColor kSystemYellow{65535, 65535, 0};
// Marks of the implants that are not selected.
constexpr RGBColor kUnselectedMark{205 * 257, 240 * 257, 184 * 257};
// The point mark of a section without implant: (125, 250, 125) of 255.
constexpr RGBColor kPointMark{125 * 257, 250 * 257, 125 * 257};
// The width of an implant mark's line, in view pixels.
constexpr float kMarkThickness = 3.0f;

// Compares pointers, not contents, and drops each occurrence of the region; a null region leaves
// the list alone.
void removeFrom(ROIList& list, const ROIPtr& roi) {
    if (!roi) return;
    list.erase(std::remove(list.begin(), list.end(), roi), list.end());
}

bool holds(const ROIList& list, const ROIPtr& roi) { return roi && std::find(list.begin(), list.end(), roi) != list.end(); }

// Gives a region the panoramic's current image and view. The region and the view must both be
// non-null, and callers run waitForPanoramicImage beforehand where the image may still be pending.
void attach(const ROIPtr& roi, CPRStraightenedView* panoramic) {
    roi->setPix(panoramic->sharedCurDCM());
    roi->setCurView(panoramic);
}

// How far along x a mark (an oval about its centre, or a polygon) moves to lie within first..last:
// 0 when it does, towards the inside when it crosses an edge (the first edge wins for a mark wider
// than the range).
double inwardShift(const ROI& mark, double first, double last) {
    // An oval's rectangle holds its centre as origin and its half extents as size, hence origin
    // minus and plus the width. With a centre of 5 and a width of 8 it spans -3 to 13, so a range
    // starting at 0 gives a shift of 3.
    double low = 0.0, high = 0.0;
    if (mark.type() == ROITypeOval) {
        low = mark.rect().origin.x() - mark.rect().size.width();
        high = mark.rect().origin.x() + mark.rect().size.width();
    } else {
        // A polygon without points has no extent to test and stays where it is; this also keeps
        // front() off an empty list.
        if (mark.points().empty()) return 0.0;
        low = high = mark.points().front()->x();
        for (const MyPointPtr& point : mark.points()) {
            low = std::min(low, point->x());
            high = std::max(high, point->x());
        }
    }
    if (low < first) return first - low;
    if (high > last) return last - high;
    return 0.0;
}

}  // namespace

// Blocks until the panoramic has an image, if it has none yet. While the transverse view is being
// dragged it returns at once, so the drag is not held up and the caller may go on without an
// image.
void MXImplantMarks::waitForPanoramicImage(MXPluginHub& hub) {
    if (MXGlobals::transverseViewIsDragging) return;
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub);
    if (panoramic && !panoramic->curDCM()) panoramic->waitUntilPixUpdate();
}

// Converts a height on a transverse image to one on the panoramic by matching the two image
// centres and scaling the distance from the centre by the ratio of the pixel spacings. With
// heights of 200 and 400 pixels and spacings of 0.1 and 0.2, y = 150 lies 50 below the centre and
// becomes 200 + 50 * 0.1 / 0.2 = 225. The error logs do not stop the calculation: two zero
// spacings give 0 / 0, a NaN, for which the callers draw nothing.
float MXImplantMarks::yCprViewFromYTransverseView(float y, const ROIPtr& roi) const {
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    CPRTransverseView* transverse = MXCprServices::shared()->transverseView(hub_);
    const DCMPix* panoramicImage = panoramic ? panoramic->curDCM() : nullptr;
    if (!panoramicImage) platform::logError(QStringLiteral("_cprView.curDCM is nil"));
    const double hc = panoramicImage ? double(panoramicImage->pheight()) : 0.0;
    if (hc == 0.0) platform::logError(QStringLiteral("pixCPRHeight == 0"));
    // The height of the region's own image (the middle transverse view's image without a region).
    const DCMPix* transverseImage = roi && roi->pix() ? roi->pix() : (transverse ? transverse->curDCM() : nullptr);
    const double ht = transverseImage ? double(transverseImage->pheight()) : 0.0;
    if (ht == 0.0) platform::logError(QStringLiteral("pixTVHeight == 0"));
    // The spacing follows the same choice as the height above: the region's own when there is one,
    // else the middle transverse view's. Mixing the two sources would scale the height wrongly.
    const double st = roi ? roi->pixelSpacingY() : (transverse ? transverse->pixelSpacingY() : 0.0);
    if (st == 0.0) platform::logError(QStringLiteral("[_transverseView pixelSpacingY] == 0"));
    const double sc = panoramic ? panoramic->pixelSpacingY() : 0.0;
    if (sc == 0.0) platform::logError(QStringLiteral("[_cprView pixelSpacingY] == 0"));
    return float(hc / 2.0 + (double(y) - ht / 2.0) * st / sc);
}

// ---- Implant marks ------------------------------------------------------------------------------------

void MXImplantMarks::displayImplantOnCPRViewForTspKey(const QString& key) {
    const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(key);
    if (!record || !record->containsImplant() || !record->parentROI()) return;
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    const DCMPix* image = panoramic ? panoramic->curDCM() : nullptr;
    if (!image) {
        platform::logError(QStringLiteral("displayImplantOnCPRViewForTspKey : no panoramic image, no mark"));
        return;
    }
    // The axis on the image it belongs to.
    const ROIPtr axis = key == runRecords().ftspKey ? record->parentROI() : MXImplantDisplay(hub_).axisOnCurrentImageForTspKey(key);
    // Two points are the least that make an axis; the first one is used as the entry point, and
    // its height fixes where the implant starts on the panoramic.
    if (!axis || axis->points().size() < 2) return;
    // The section position is a fraction of the panoramic's width: 0.25 on an image 1000 pixels
    // wide gives x = 250.
    const double x = double(record->transverseSectionPosition()) * double(image->pwidth());
    const float y0 = yCprViewFromYTransverseView(float(axis->points()[0]->y()), axis);
    if (std::isnan(y0)) return;
    const double spX = image->pixelSpacingX();
    const double spY = image->pixelSpacingY();
    const QPointF origin = originCorrectedAccordingToOrientation(*image);
    const bool maxillary = MXImplant::isParentROIMaxillary(*axis);
    // The record holds lengths in centimetres and the spacing is in millimetres per pixel, hence
    // the factor 10: a length of 1.0 at a spacing of 0.2 is 50 pixels.
    const double length = double(record->implantLength()) * 10.0 / spX;
    // A maxillary implant runs from its entry point towards smaller y, a mandibular one towards
    // larger y. The label further down relies on the same direction to stay clear of the body.
    const double y1 = maxillary ? double(y0) - length : double(y0) + length;
    // The implant's axis on the panoramic image (geometry only, never shown).
    auto line = std::make_shared<ROI>(long(ROITypeLength), spX, spY, origin);
    line->setPoints({MyPoint::point(QPointF(x, double(y0))), MyPoint::point(QPointF(x, y1))});
    line->setCurView(panoramic);
    const float tilt = std::fabs(record->implantBLAngle());
    ROIPtr mark;
    if (tilt > 60.0f) {
        // Seen end-on: an oval about the entry point.
        const double half = double(record->implantWidth()) * 10.0 / 2.0;
        mark = std::make_shared<ROI>(long(ROITypeOval), spX, spY, origin);
        // Here x and y are the centre and the sizes are half extents. The vertical half gains up
        // to half a millimetre as the tilt drops from 90 towards 60 degrees: for a width of 0.4
        // (half is 2 mm), a tilt of 75 and a spacing of 0.2, the halves are 10 and (2 + 15 / 60) /
        // 0.2 = 11.25 pixels. At 90 degrees they are equal.
        mark->setROIRect({QPointF(x, double(y0)), QSizeF(half / spX, (half + (90.0 - double(tilt)) / 60.0) / spX)});
    } else {
        // The line has to be turned by the mesio-distal angle before the outline is built, because
        // the outline takes its position and direction from this line.
        MXImplant::rotateParentROI(*line, record->implantMDAngle());
        const MXCatalogueDyn* catalogue = hub_.catalogue();
        const int n = catalogue ? catalogue->numberOfScalarsForImplantId(record->implantId()) : 0;
        // The two arrays are sized from the catalogue's scalar count before lengthScalars fills
        // them; the count is clamped at 0, so a negative one cannot turn into a huge size. Without
        // a catalogue both stay empty.
        std::vector<float> lengths(size_t(std::max(n, 0))), widths(size_t(std::max(n, 0)));
        if (catalogue) catalogue->lengthScalars(lengths, widths, record->implantId(), record->implantWidth(), record->implantLength());
        const MXImplant outline(widths, lengths, n, record->implantLength(), record->implantWidth(), line, *record);
        mark = std::make_shared<ROI>(long(ROITypeClosedPolygon), spX, spY, origin);
        mark->setIsSpline(false);
        mark->setPoints(outline.points());
    }
    // An implant at the curve's end would be drawn half beyond the image's edge: the mark and its
    // number are moved in, as far as needed and no further, the mark's line drawn whole (half its
    // width, in view pixels, lies outside the outline).
    const double scale = double(panoramic->scaleValue());
    // The line's width is fixed in view pixels, so half of it is divided by the zoom to get image
    // pixels: 1.5 at a scale of 2 is 0.75. A scale that is zero, negative or not finite counts as
    // no stroke instead of spoiling the range.
    const double stroke = scale > 0.0 && std::isfinite(scale) ? double(kMarkThickness) / 2.0 / scale : 0.0;
    // The image spans -0.5 to width - 0.5, taking pixel centres as whole numbers. For a width of
    // 1000 and a stroke of 0.75 the allowed range is 0.25 to 998.75, so an outline reaching x =
    // 1004 moves by -5.25.
    const double shift = inwardShift(*mark, -0.5 + stroke, double(image->pwidth()) - 0.5 - stroke);
    if (shift != 0.0) {
        if (mark->type() == ROITypeOval)
            mark->setROIRect({mark->rect().origin + QPointF(shift, 0.0), mark->rect().size});
        else
            for (const MyPointPtr& point : mark->points()) point->move(shift, 0.0);
        // The line moves by the same amount as the mark because the label is placed from its first
        // point; otherwise the number would stay behind at the edge.
        for (const MyPointPtr& point : line->points()) point->move(shift, 0.0);
    }
    mark->setName(record->implantROIName());
    // The comment serves as the mark's identity: updateROIDicCprViewForROI removes the regions
    // that carry the same text before it adds this one, so it must contain the section key.
    mark->setComments(QString::fromLatin1(MXROICommentCPRViewImplantTitle) + key);
    mark->setColor(record->implantROIColor());
    mark->setThickness(kMarkThickness);
    mark->setOpacity(0.8f);
    mark->setSelectable(false);
    mark->setDisplayTextualData(false);
    // Has to come before the label, since this call creates the dictionary entry that the label is
    // stored in.
    updateROIDicCprViewForROI(mark, key);

    // The label: 0.5 mm sideways and 3 mm (5 mm for a steep implant) from the entry point, away
    // from the implant body.
    const QPointF entry = line->points()[0]->point();
    const double dx = 0.5 / line->pixelSpacingX();
    // At a spacing of 0.2 the label sits 15 pixels from the entry point vertically, or 25 for a
    // steep implant, and 2.5 pixels sideways.
    const double dy = 3.0 / spY + (tilt >= 60.0f ? 2.0 / spY : 0.0);
    const QPointF at = maxillary ? QPointF(entry.x() + dx, entry.y() + dy) : QPointF(entry.x() - dx, entry.y() - dy);
    auto label = std::make_shared<ROI>(long(ROITypeText), spX, spY, origin);
    label->setROIMode(ROIModeRest);
    label->setName(record->implantNumber());
    label->setColor(kSystemYellow);
    label->setThickness(3.0f);
    label->setSelectable(false);
    label->setDisplayTextualData(false);
    label->setROIRect({at, QSizeF(0.0, 0.0)});
    const CPRViewDataPtr marks = runRecords().cprViewDataDic.value(key);
    // Without an entry nothing would keep track of the label and later remove it, so none is
    // drawn.
    if (!marks) return;
    ROIList& regions = panoramic->curRoiList();
    // The old label leaves the view before the entry is pointed at the new one; afterwards no
    // pointer to it would remain here, and it would stay on the image beside its replacement.
    if (holds(regions, marks->textROI())) removeFrom(regions, marks->textROI());
    marks->setTextROI(label);
    attach(label, panoramic);
    regions.push_back(label);
    // Hands over the address of the run's own dictionary under the viewer's pointer; the run stays
    // its owner.
    if (MXGlobals::MPRPropertyDic_cprViewDataDic && hub_.viewerController)
        MXGlobals::MPRPropertyDic_cprViewDataDic->insert(static_cast<const void*>(hub_.viewerController), &runRecords().cprViewDataDic);
}

// Makes the given region the mark of the section with this key, replacing the former one in both
// the dictionary and the view. A null mark, a key without a section record or a missing panoramic
// leaves everything unchanged.
void MXImplantMarks::updateROIDicCprViewForROI(const ROIPtr& mark, const QString& key) {
    if (!mark || !runRecords().transverseViewDataDic.contains(key)) return;
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    if (!panoramic) return;
    ROIList& regions = panoramic->curRoiList();
    CPRViewDataPtr marks = runRecords().cprViewDataDic.value(key);
    if (marks) {
        removeFrom(regions, marks->markROI());
        marks->setMarkROI(mark);
    } else {
        marks = std::make_shared<CPRViewData>(mark);
        runRecords().cprViewDataDic.insert(key, marks);
    }
    if (marks->containsImplant()) marks->setImplantMDAngle(runRecords().transverseViewDataDic.value(key)->implantMDAngle());
    const QString comment = mark->comments();
    // Catches regions with the same comment that the entry does not point to, such as a mark drawn
    // before the entry existed. Going backwards keeps the indices still to be visited valid after
    // an erase.
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i] && regions[i]->comments() == comment) regions.erase(regions.begin() + long(i));
    deleteOldImplantsOnCPRView();
    regions.push_back(mark);
    // The wait comes before attach because attach takes the panoramic's current image.
    waitForPanoramicImage(hub_);
    attach(mark, panoramic);
    panoramic->setNeedsDisplay(true);
}

// The variant for the current section: it works on ftspKey and cprViewData instead of a key passed
// in, and takes the mesio-distal angle from the current implant instead of the section record. A
// null mark means removal of the section's mark, its label and its entry.
void MXImplantMarks::updateROIDicCprViewForROI(const ROIPtr& mark) {
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    if (!panoramic) return;
    ROIList& regions = panoramic->curRoiList();
    CPRViewDataPtr marks = runRecords().cprViewData;
    if (!mark) {
        if (!marks) return;
        removeFrom(regions, marks->markROI());
        removeFrom(regions, marks->textROI());
        runRecords().cprViewDataDic.remove(runRecords().ftspKey);
        runRecords().cprViewData = nullptr;
        panoramic->setNeedsDisplay(true);
        return;
    }
    if (marks) {
        removeFrom(regions, marks->markROI());
        marks->setMarkROI(mark);
    } else {
        marks = std::make_shared<CPRViewData>(mark);
        runRecords().cprViewDataDic.insert(runRecords().ftspKey, marks);
        // The dictionary and cprViewData must share one object: the next call looks only at
        // cprViewData to decide whether an entry exists.
        runRecords().cprViewData = marks;
    }
    if (marks->containsImplant()) marks->setImplantMDAngle(runRecords().currentImplant.MDAngle);
    const QString comment = mark->comments();
    for (size_t i = regions.size(); i-- > 0;)
        if (regions[i] && regions[i]->comments() == comment) regions.erase(regions.begin() + long(i));
    regions.push_back(mark);
    waitForPanoramicImage(hub_);
    attach(mark, panoramic);
    panoramic->setNeedsDisplay(true);
}

void MXImplantMarks::removeImplantOnCPRViewAtFtspKey(const QString& key) {
    const CPRViewDataPtr marks = runRecords().cprViewDataDic.value(key);
    if (!marks) return;
    if (CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_)) {
        removeFrom(panoramic->curRoiList(), marks->markROI());
        removeFrom(panoramic->curRoiList(), marks->textROI());
    }
    runRecords().cprViewDataDic.remove(key);
    // If cprViewData went on holding the removed entry, the next mark for the current section
    // would be put into it and never reach cprViewDataDic again.
    if (runRecords().cprViewData == marks) runRecords().cprViewData = nullptr;
}

void MXImplantMarks::deleteOldImplantsOnCPRView() {
    // The queued keys are copied and the queue is emptied before the removals start, so each batch
    // is handled once and the loop does not run over the run's own list.
    const QStringList keys = runRecords().implantCprViewKeysToDelete;
    runRecords().implantCprViewKeysToDelete.clear();
    for (const QString& key : keys) removeImplantOnCPRViewAtFtspKey(key);
    if (CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_)) panoramic->setNeedsDisplay(true);
}

// Only recolours marks that are already drawn. A key that matches no entry, such as an empty one,
// leaves each mark that has a section record in the unselected colour; marks without a record keep
// theirs.
void MXImplantMarks::selectImplantOnCPRviewAtTspKey(const QString& key) {
    const QMap<QString, CPRViewDataPtr>& marks = runRecords().cprViewDataDic;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
        const TransverseViewDataPtr record = runRecords().transverseViewDataDic.value(it.key());
        if (!it.value() || !it.value()->markROI() || !record) continue;
        it.value()->markROI()->setColor(it.key() == key ? record->implantROIColor() : kUnselectedMark);
    }
    if (CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_)) panoramic->setNeedsDisplay(true);
}

// ---- Point mark ------------------------------------------------------------------------------------------

void MXImplantMarks::displayMarkInCprView() {
    CPRTransverseView* view = MXCprServices::shared()->transverseView(hub_);
    if (!view) return;
    const ROIList& regions = view->curRoiList();
    if (regions.empty()) {
        platform::log(QStringLiteral("displayMark : roi count == 0"));
        return;
    }
    const ROIPtr first = regions.front();
    if (!first || first->points().size() < 2) {
        platform::logError(QStringLiteral("displayMark : the first region has fewer than two points, no mark"));
        return;
    }
    const TransverseViewDataPtr record = runRecords().transverseViewData;
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    const DCMPix* image = panoramic ? panoramic->curDCM() : nullptr;
    if (!record || !image) {
        platform::logError(QStringLiteral("displayMark : no panoramic image, no mark"));
        return;
    }
    const int number = runRecords().nextMeasureCount();
    const double x = double(record->transverseSectionPosition()) * double(image->pwidth());
    const QPointF middle = ROI::pointBetweenPoint(first->points()[0]->point(), first->points()[1]->point(), 0.5);
    // The height on the region's own image when it is the one shown, else on the view's image.
    const float y = yCprViewFromYTransverseView(float(middle.y()), first->pix() == view->curDCM() ? first : nullptr);
    if (std::isnan(y)) return;
    auto point = std::make_shared<ROI>(long(ROITypePoint2D), image->pixelSpacingX(), image->pixelSpacingY(),
                                       originCorrectedAccordingToOrientation(*image));
    point->setROIRect({QPointF(x, double(y)), QSizeF(0.0, 0.0)});
    point->setName(QStringLiteral("M%1").arg(number));
    // The section key in the comment limits a section to one point mark: updateROIDicCprViewForROI
    // removes the earlier region with the same text.
    point->setComments(QStringLiteral("TSP:") + runRecords().ftspKey);
    point->setColor(kPointMark);
    point->setOpacity(1.0f);
    point->setLocked(false);
    updateROIDicCprViewForROI(point);
}

// ---- Refresh ------------------------------------------------------------------------------------------------

void MXImplantMarks::cprViewRoiRefresh() {
    if (MXRunServices::of(hub_).isClosing()) return;
    // The zoom flag is used up here: the refresh that meets it is skipped and clears it, so the
    // following one runs in full.
    if (MXCprServices::shared()->transverseViewIsZooming(hub_)) {
        MXCprServices::shared()->setTransverseViewIsZooming(hub_, false);
        return;
    }
    CPRController* controller = hub_.cprController();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    if (!curve || curve->nodeCount() < 3 || !MXCprServices::shared()->transverseView(hub_) || !panoramic) return;
    waitForPanoramicImage(hub_);
    // Set after the last early return, so that no path leaves the flag on; it is cleared at the
    // very end, once the kept section has been restored.
    runRecords().isRoiRefreshing = true;
    ROIList& regions = panoramic->curRoiList();
    for (size_t i = regions.size(); i-- > 0;) {
        const long type = regions[i] ? regions[i]->type() : 0;
        if (type == ROITypePoint2D || type == ROITypeClosedPolygon || type == ROITypeText || type == ROITypeOpenPolygon ||
            type == ROITypeOval)
            regions.erase(regions.begin() + long(i));
    }
    // Every record is visited as the current section: its mark and 3D actors are drawn there.
    const float kept = panoramic->curvedPath()->transverseSectionPosition();
    const QString keptKey = runRecords().ftspKey;
    const float keptFtsp = runRecords().ftsp;
    // A separate list of keys is taken because drawing a section runs code that works on the run's
    // records while the loop is under way.
    const QStringList keys = runRecords().transverseViewDataDic.keys();
    for (const QString& key : keys) {
        if (!controller->curvedPath()) break;
        // The key is the section's position written as text, so it converts straight back to the
        // number the curve needs.
        controller->curvedPath()->setTransverseSectionPosition(key.toFloat());
        MXImplantDisplay(hub_).loadROIfromDIC();
    }
    // The position goes back before the two controller calls, so that they act on the section on
    // show and not on the last record visited.
    panoramic->curvedPath()->setTransverseSectionPosition(kept);
    controller->CPRViewWillEditCurvedPath(panoramic);
    controller->CPRViewDidEditCurvedPath(panoramic);
    // The position put back follows the last record visited, which may keep that record's section
    // current (a small move) or make another key current: the section on show gets its own key
    // and record back, as they were before the refresh (a run without a current key yet takes the
    // key of the position put back).
    if (!keptKey.isEmpty() && runRecords().ftspKey != keptKey) {
        runRecords().setFtsp(keptFtsp, keptKey);
        MXImplantFollowing(hub_).loadCurrentSection();
    }
    MXCprServices::shared()->displayNerveCurvesOnCprView(hub_);
    panoramic->setNeedsDisplay(true);
    // A thickness above zero is a value waiting to be restored. Setting it to 0 afterwards makes
    // this happen once, and later refreshes leave the clipping range as it is.
    if (MXGlobals::previousClippingRangeThickness > 0.0f) {
        controller->setClippingRangeThickness(double(MXGlobals::previousClippingRangeThickness));
        MXGlobals::previousClippingRangeThickness = 0.0f;
    }
    runRecords().isRoiRefreshing = false;
}

}  // namespace mx
