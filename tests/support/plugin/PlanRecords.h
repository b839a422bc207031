/*
 * Builds filled-in plan objects in memory, so that a test which stores, copies or compares them
 * can notice a field that got lost. Two small helpers make the regions, a measured line and a text
 * label, and the section builder uses them for its drawn list and for the implant's own regions.
 * The guide builder stands alone. Each call allocates new objects, so a test may change its result
 * without touching another's.
 */
#pragma once
// Plan records whose every field differs from a new record's, for the tests of the records: a
// section with drawn regions and an implant, a designed guide; and the regions they hold.
#include <QPointF>
#include <QString>

#include <memory>

#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/TransverseViewData.h"

namespace planfx {

inline ROIPtr lengthLine(QPointF a, QPointF b, const QString& comment) {
    auto roi = std::make_shared<ROI>(ROITypeLength, 0.25, 0.25, QPointF(0, 0));
    roi->setPoints({MyPoint::point(a), MyPoint::point(b)});
    roi->setComments(comment);
    return roi;
}

// The rectangle carries only an origin: a default QSizeF is invalid, with width and height -1, so
// tests should not rely on its extent.
inline ROIPtr textRegion(const QString& name) {
    auto roi = std::make_shared<ROI>(ROITypeText, 0.25, 0.25, QPointF(0, 0));
    roi->setName(name);
    roi->setROIRect(RegionRect{QPointF(40, 50), QSizeF()});
    return roi;
}

// A section at 0.25 with two drawn regions and an implant whose every field differs from the
// values of a new record.
inline mx::TransverseViewDataPtr implantSection() {
    auto regions = std::make_shared<ROIList>();
    regions->push_back(lengthLine({10, 10}, {20, 30}, "a measure"));
    regions->push_back(textRegion("note"));
    auto record = std::make_shared<mx::TransverseViewData>(regions, 0.2512f);
    // The line leans slightly, 2 across for 70 down, so swapped coordinates or exchanged end
    // points give a different region.
    record->setParentROI(lengthLine({100, 50}, {102, 120}, "Maxillon Implant Guide"));
    record->setTextROI(textRegion("36"));
    record->setImplantName("Bone Level 4.1");
    // Needs more than 32 bits (the signed limit is 2147483647), so an id narrowed to int on its
    // way would no longer match.
    record->setImplantId(1234567890123LL);
    record->setImplantWidth(0.41f);
    record->setImplantLength(1.2f);
    record->setImplantMDAngle(3.5f);
    record->setImplantBLAngle(-7.25f);
    record->setImplantNumber("36");
    record->setROIVolume(lengthLine({1, 1}, {2, 2}, "DRILL-TSP:0.250000"));
    record->setAutoWidth(false);
    record->setImplantROIThickness(2.0f);
    record->setImplantROIOpacity(0.5f);
    // Three different components reveal swapped channels, and values above 255 would not survive
    // storage in 8 bits.
    record->setImplantROIColor(RGBColor{1000, 2000, 3000});
    record->setImplantROIName("Maxillon Implant");
    // Ten times the record's own 1.2 above, so the sleeve's length and the record's cannot be
    // mistaken for each other.
    record->drillSleeve()->setImplantLength(12.0);
    record->drillSleeve()->setThickness(2.5);
    const double collar[3] = {10.0, 20.0, 30.0};
    const double tangent[3] = {0.0, 0.0, 1.0};
    record->drillSleeve()->setCollarPoint(collar);
    record->drillSleeve()->setTangent(tangent);
    record->setHasMultiunit(true);
    record->setMuAngle(17.0);
    record->setMuRotation(45.0);
    record->setDiscardFromDrillguide(true);
    record->setApcDiscard(true);
    // The accessor returns a reference, so this assignment replaces the record's points in place.
    record->parentROIRelativePoints() = {platform::Point2D(-1.5, 4.0), platform::Point2D(2.0, -7.0)};
    record->setMuHeight(3.5);
    record->setMuDiameter(5.5);
    record->setTcmuDiameter(4.0);
    record->setTcmuHeight(9.0);
    record->setApcAnchorVestibularOffset(1.25);
    record->setApcGumVerticalOffset(-2.5);
    record->setApcGumMDOffset(0.75);
    record->setApcGumVestibularOffset(3.0);
    return record;
}

// A guide whose every field differs from a new guide's.
inline std::shared_ptr<mx::MXDrillGuide> designedGuide() {
    auto g = std::make_shared<mx::MXDrillGuide>();
    g->setType(mx::MXDrillGuideTypeToothSupported);
    g->setThickness(2.5f);
    g->setWidth(11.0f);
    g->setAxialOffset(3.25f);
    g->palatalDepth = 12.0f;
    g->setTopThickness(4.0f);
    g->setAngleX(-2.5f);
    g->palatalMucosaSupported = true;
    // The first two points are exact in binary, but 0.1, 0.2 and 0.3 are not: a detour through
    // float would alter them.
    g->point3DPositionArray = {platform::boxed(platform::Point3D(1.5, -2.25, 30.125)), platform::boxed(platform::Point3D(-4, 5, 6.5)),
                               platform::boxed(platform::Point3D(0.1, 0.2, 0.3))};
    g->renderMode = 0;
    g->isDeletingDrillActors = true;
    g->isUnarchiving = true;
    g->resolution = 0.05;
    g->minCalcResolution = 0.1;
    g->maxCalcResolution = 0.03;
    g->memoryUsage = 0.7;
    g->buildDuration = 42.0;
    // False is the distinguishing value here; if a new guide's default changes, this must change
    // with it.
    g->autoResolution = false;
    g->indexOfSelectedNode = 2;
    g->indexOfSelectedDrillSleeve = 1;
    g->substractAntagonist = true;
    g->smoothAntagonist = 0.5f;
    g->showScalarDistance = true;
    return g;
}

}  // namespace planfx
