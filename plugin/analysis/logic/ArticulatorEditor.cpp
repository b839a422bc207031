#include "plugin/analysis/logic/ArticulatorEditor.h"

#include "plugin/plan/MXArticulator.h"

namespace mx::analysis {

ArticulatorEditor::ArticulatorEditor(MXArticulator& articulator) : articulator_(articulator) {}

bool ArticulatorEditor::set(ArticulatorValue which, double value) {
    MXArticulator& a = articulator_;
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
    return false;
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
    return 0.0;
}

}  // namespace mx::analysis
