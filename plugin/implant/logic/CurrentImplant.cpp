#include "plugin/implant/logic/CurrentImplant.h"

#include <utility>

#include "platform/QtLog.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx::implant {

namespace {

struct State {
    qint64 defaultImplantId = 0;
    QString defaultImplant;
    float defaultImplantWidth = 0.0f;
    QString currentImplant;
    qint64 currentImplantId = 0;
    float currentImplantDrillWidth = 0.0f;
    float currentImplantWidth = 0.0f;
    float currentImplantLength = 0.0f;
    float currentBLAngle = 0.0f;
    float newBLAngle = 0.0f;
    float currentMDAngle = 0.0f;
    bool currentImplantIsMaxillary = false;
    QString currentImplantNumber;
    ROIPtr currentROIVolume;
    bool autoWidth = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void CurrentImplant::setDefaultImplantId(qint64 implantId, const MXCatalogueDyn& catalogue) {
    if (!catalogue.implantIdExist(implantId)) {
        platform::logError(QStringLiteral("default implantId %1 not found, the first system is used").arg(implantId));
        implantId = 0;
    }
    state().defaultImplantId = implantId;
    state().defaultImplant = catalogue.stringForImplantId(implantId);
}

qint64 CurrentImplant::defaultImplantId() { return state().defaultImplantId; }
QString CurrentImplant::defaultImplant() { return state().defaultImplant; }
void CurrentImplant::setDefaultImplantWidth(float width) { state().defaultImplantWidth = width; }
float CurrentImplant::defaultImplantWidth() { return state().defaultImplantWidth; }
void CurrentImplant::setAutoWidth(bool autoWidth) { state().autoWidth = autoWidth; }
bool CurrentImplant::autoWidth() { return state().autoWidth; }
void CurrentImplant::setImplant(const QString& implant) { state().currentImplant = implant; }
QString CurrentImplant::implant() { return state().currentImplant; }
void CurrentImplant::setImplantId(qint64 implantId) { state().currentImplantId = implantId; }
qint64 CurrentImplant::implantId() { return state().currentImplantId; }
void CurrentImplant::setDrillWidth(float width) { state().currentImplantDrillWidth = width; }
float CurrentImplant::drillWidth() { return state().currentImplantDrillWidth; }
void CurrentImplant::setNumber(const QString& number) { state().currentImplantNumber = number; }
QString CurrentImplant::number() { return state().currentImplantNumber; }
void CurrentImplant::setWidth(float width) { state().currentImplantWidth = width; }
float CurrentImplant::width() { return state().currentImplantWidth; }
void CurrentImplant::setLength(float length) { state().currentImplantLength = length; }
float CurrentImplant::length() { return state().currentImplantLength; }
void CurrentImplant::setBLAngle(float angle) { state().currentBLAngle = angle; }
float CurrentImplant::BLAngle() { return state().currentBLAngle; }
void CurrentImplant::setNewBLAngle(float angle) { state().newBLAngle = angle; }
float CurrentImplant::newBLAngle() { return state().newBLAngle; }
void CurrentImplant::setMDAngle(float angle) { state().currentMDAngle = angle; }
float CurrentImplant::MDAngle() { return state().currentMDAngle; }
void CurrentImplant::setIsMaxillary(bool maxillary) { state().currentImplantIsMaxillary = maxillary; }
bool CurrentImplant::isMaxillary() { return state().currentImplantIsMaxillary; }
void CurrentImplant::setROIVolume(ROIPtr region) { state().currentROIVolume = std::move(region); }
ROIPtr CurrentImplant::ROIVolume() { return state().currentROIVolume; }

}  // namespace mx::implant
