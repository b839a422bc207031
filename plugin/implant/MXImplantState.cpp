/*
 * Holds one process-wide set of implant values: the defaults for new implants and the values of
 * the current one. Setters write into a single shared State and getters hand back what was last
 * written, so every caller sees the same values whichever run it works on. Only the default
 * implant's name is derived, from its id; the other values are stored as given, without range
 * checks, and setting one leaves the rest untouched.
 */
#include "plugin/implant/MXImplantState.h"

#include <utility>

#include "plugin/plan/MXCatalogueDyn.h"

namespace mx {

namespace {

struct State {
    qint64 defaultImplantId = 0;
    QString defaultImplant;
    float defaultImplantWidth = 0.0f;
    bool autoWidth = false;
    QString currentImplant;
    float currentImplantDrillWidth = 0.0f;
    QString currentImplantNumber;
    float currentImplantLength = 0.0f;
    float currentImplantWidth = 0.0f;
    float currentMDAngle = 0.0f;
    // Shared ownership: the region stays alive at least until another one, or null, is set.
    std::shared_ptr<ROI> currentROIVolume;
};

State& state() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation. Before any setter runs, numbers are 0, strings empty and the region null.
    static State s;
    return s;
}

}  // namespace

void MXImplant::setDefaultImplantId(qint64 implantId) {
    // Constructed once, on the first call, and reused for later lookups.
    static const MXCatalogueDyn catalogue;
    state().defaultImplantId = implantId;
    // Id and name are set together here, and the name has no setter of its own, so the two cannot
    // drift apart.
    state().defaultImplant = catalogue.stringForImplantId(implantId);
}

qint64 MXImplant::defaultImplantId() { return state().defaultImplantId; }
QString MXImplant::defaultImplant() { return state().defaultImplant; }

void MXImplant::setDefaultImplantWidth(float width) { state().defaultImplantWidth = width; }
float MXImplant::defaultImplantWidth() { return state().defaultImplantWidth; }
void MXImplant::setAutoWidth(bool autoWidth) { state().autoWidth = autoWidth; }
bool MXImplant::autoWidth() { return state().autoWidth; }

void MXImplant::setCurrentImplant(const QString& implant) { state().currentImplant = implant; }
QString MXImplant::currentImplant() { return state().currentImplant; }
void MXImplant::setCurrentImplantDrillWidth(float width) { state().currentImplantDrillWidth = width; }
float MXImplant::currentImplantDrillWidth() { return state().currentImplantDrillWidth; }
void MXImplant::setCurrentImplantNumber(const QString& number) { state().currentImplantNumber = number; }
QString MXImplant::currentImplantNumber() { return state().currentImplantNumber; }
void MXImplant::setCurrentImplantLength(float length) { state().currentImplantLength = length; }
float MXImplant::currentImplantLength() { return state().currentImplantLength; }
void MXImplant::setCurrentImplantWidth(float width) { state().currentImplantWidth = width; }
float MXImplant::currentImplantWidth() { return state().currentImplantWidth; }
void MXImplant::setCurrentMDAngle(float angle) { state().currentMDAngle = angle; }
float MXImplant::currentMDAngle() { return state().currentMDAngle; }

void MXImplant::setCurrentROIVolume(std::shared_ptr<ROI> region) { state().currentROIVolume = std::move(region); }
std::shared_ptr<ROI> MXImplant::currentROIVolume() { return state().currentROIVolume; }

}  // namespace mx
