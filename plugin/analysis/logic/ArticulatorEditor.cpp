/*
 * Passes edits to a referenced articulator and tells its view about them. Where the articulator's
 * setter returns a result, a refusal ends the edit before announce() runs; the jaw change and the
 * reset have no result to test and announce every time, even when nothing differs. The movements
 * at rest bypass announce() altogether. The editor holds a reference, so the articulator must
 * outlive it.
 */
#include "plugin/analysis/logic/ArticulatorEditor.h"

#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/plan/MXArticulator.h"

namespace mx::analysis {

ArticulatorEditor::ArticulatorEditor(MXArticulator& articulator, const SRView* view) : articulator_(articulator), view_(view) {}

void ArticulatorEditor::announce() const { Announcements::announce(view_, AnalysisChange::Articulator); }

namespace {

// A new enumerator needs a case here and in value(), otherwise edits of it are refused and it
// reads as 0.
bool setValue(MXArticulator& a, ArticulatorValue which, double value) {
    switch (which) {
    case ArticulatorValue::Opening: return a.setBiteOpening(value);
    case ArticulatorValue::Protrusion: return a.setBiteProtrusion(value);
    case ArticulatorValue::Laterotrusion: return a.setBiteLaterotrusion(value);
    case ArticulatorValue::IntercondylarDistance: return a.setInterCondylarDistance(value);
    case ArticulatorValue::BonwillSideDistance: return a.setBonwillSideDistance(value);
    case ArticulatorValue::CondylarAngle: return a.setCondylarAngle(value);
    case ArticulatorValue::BalkwillAngle: return a.setBalkwillAngle(value);
    case ArticulatorValue::SideShift: return a.setSideShift(value);
    case ArticulatorValue::SagittalAngle: return a.setAngleZ(value);
    }
    // Reached when the value matches no case; it counts as refused, so set() announces nothing.
    return false;
}

}  // namespace

bool ArticulatorEditor::set(ArticulatorValue which, double value) {
    if (!setValue(articulator_, which, value)) return false;
    announce();
    return true;
}

void ArticulatorEditor::setMaxillary(bool maxillary) {
    articulator_.setIsMaxillary(maxillary);
    announce();
}

bool ArticulatorEditor::setOcclusalPoints(const platform::Point3D& p1, const platform::Point3D& p2, const platform::Point3D& p3) {
    if (!articulator_.setOcclusalPoint1(p1, p2, p3)) return false;
    announce();
    return true;
}

void ArticulatorEditor::reset() {
    // The whole record is assigned, so the jaw and the occlusal points are replaced along with the
    // values of the window.
    articulator_ = MXArticulator();
    announce();
}

bool ArticulatorEditor::setProperties(const QVariantList& properties) {
    if (!articulator_.setArticulatorPropertiesWithArray(properties)) return false;
    announce();
    return true;
}

void ArticulatorEditor::setMovementsAtRest(double opening, double protrusion, double laterotrusion) {
    // The three results are dropped: a refused movement keeps its earlier value while the others
    // are still tried.
    articulator_.setBiteOpening(opening);
    articulator_.setBiteProtrusion(protrusion);
    articulator_.setBiteLaterotrusion(laterotrusion);
}

double ArticulatorEditor::value(const MXArticulator& a, ArticulatorValue which) {
    switch (which) {
    case ArticulatorValue::Opening: return a.biteOpening();
    case ArticulatorValue::Protrusion: return a.biteProtrusion();
    case ArticulatorValue::Laterotrusion: return a.biteLaterotrusion();
    case ArticulatorValue::IntercondylarDistance: return a.interCondylarDistance();
    case ArticulatorValue::BonwillSideDistance: return a.bonwillSideDistance();
    case ArticulatorValue::CondylarAngle: return a.condylarAngle();
    case ArticulatorValue::BalkwillAngle: return a.balkwillAngle();
    case ArticulatorValue::SideShift: return a.sideShift();
    case ArticulatorValue::SagittalAngle: return a.angleZ();
    }
    // A caller cannot tell this fallback from a real value of zero.
    return 0.0;
}

}  // namespace mx::analysis
