#pragma once
// models::RunRecords — the models' records of one planning run, kept in the run's registry
// (MXPluginHub::featureRecords): the model files by slot and the clipping plane's saved pose, as the
// plan stores them ("MXModelsDicKey", "MXPlaneClippingArrayKey").
//
// The models folder reads and writes them here. The principal class (plugin/hub), which does not
// include this folder, reaches them through MXModelServices (modelsDictionary,
// clippingPlanePositions) to archive and restore them with the plan and to empty them at the run's
// start and stop.
//
// Main thread only.
#include <QVariantList>
#include <QVariantMap>

#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

namespace mx::models {

struct RunRecords : MXRunFeatureRecords {
    // The records of `hub`'s run (made empty at the first request).
    static RunRecords& of(MXPluginHub& hub) { return hub.featureRecords<RunRecords>(); }
    // The records of the running planning run; null while no run is on.
    static RunRecords* ofRunning() {
        MXPluginHub* hub = MXRun::running();
        return hub ? &of(*hub) : nullptr;
    }

    // The model files by slot (MXModelSlots::keyForIndexOfImportedActor: the file's path) and each
    // slot's mark of a model that comes back hidden.
    QVariantMap modelsDictionary;
    // The clipping plane's saved pose (SRViewMXClipping: eight numbers), empty without a clip.
    QVariantList clippingPlanePositionArray;
};

}  // namespace mx::models
