#include "plugin/implant/logic/CurrentImplant.h"

#include <utility>

#include "platform/QtLog.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx::implant {

namespace {

// Never destroyed: a run's records that outlive the statics (a hub destroyed at exit) still hand their
// values back to it.
CurrentImplantRecord& ownRecord() {
    static CurrentImplantRecord* const r = new CurrentImplantRecord;
    return *r;
}

CurrentImplantRecord*& bound() {
    static CurrentImplantRecord* r = nullptr;
    return r;
}

CurrentImplantRecord& state() { return CurrentImplant::record(); }

}  // namespace

void CurrentImplant::bind(CurrentImplantRecord& record) {
    if (&record == bound()) return;
    record = CurrentImplant::record();
    bound() = &record;
}

void CurrentImplant::unbind(CurrentImplantRecord& record) {
    if (&record != bound()) return;
    ownRecord() = record;
    bound() = nullptr;
}

CurrentImplantRecord& CurrentImplant::record() { return bound() ? *bound() : ownRecord(); }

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
void CurrentImplant::setImplant(const QString& implant) { state().implant = implant; }
QString CurrentImplant::implant() { return state().implant; }
void CurrentImplant::setImplantId(qint64 implantId) { state().implantId = implantId; }
qint64 CurrentImplant::implantId() { return state().implantId; }
void CurrentImplant::setDrillWidth(float width) { state().drillWidth = width; }
float CurrentImplant::drillWidth() { return state().drillWidth; }
void CurrentImplant::setNumber(const QString& number) { state().number = number; }
QString CurrentImplant::number() { return state().number; }
void CurrentImplant::setWidth(float width) { state().width = width; }
float CurrentImplant::width() { return state().width; }
void CurrentImplant::setLength(float length) { state().length = length; }
float CurrentImplant::length() { return state().length; }
void CurrentImplant::setBLAngle(float angle) { state().BLAngle = angle; }
float CurrentImplant::BLAngle() { return state().BLAngle; }
void CurrentImplant::setNewBLAngle(float angle) { state().newBLAngle = angle; }
float CurrentImplant::newBLAngle() { return state().newBLAngle; }
void CurrentImplant::setMDAngle(float angle) { state().MDAngle = angle; }
float CurrentImplant::MDAngle() { return state().MDAngle; }
void CurrentImplant::setIsMaxillary(bool maxillary) { state().isMaxillary = maxillary; }
bool CurrentImplant::isMaxillary() { return state().isMaxillary; }
void CurrentImplant::setROIVolume(ROIPtr region) { state().ROIVolume = std::move(region); }
ROIPtr CurrentImplant::ROIVolume() { return state().ROIVolume; }

}  // namespace mx::implant
