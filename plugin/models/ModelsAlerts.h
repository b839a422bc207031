#pragma once
// models::Alerts: the model slots' questions and messages (they were part of SRViewMXAdd, the 3D
// view's extension): deleting a model, the clipped surface, the working model's jaw, the locked
// models, an imported or too big model, a missing model (SRViewMXAdd's _alertNoImportedObject; the guide
// shows those through view3d::SharedAlerts, ids kNoImportedObject and kNoImportedObjectInSlot).
//
// Main thread only.

class QChar;
class QString;

namespace mx::models {

class Alerts {
public:
    // Questions: true for the answer named "Yes" ("Maxillary").
    static bool waxUpDeletion();
    static bool modelDeletion();
    static bool noClippedIsoSurface();
    static bool restoreClippedIsoSurface();
    static bool selectIsMaxillary();
    static bool selectIsMaxillaryForImport();
    // Messages.
    static void orientationMaxillaryWithImplants();
    static void orientationMandibularWithImplants();
    // Once while the host runs.
    static void studyModelIsLocked();
    // Once per slot 0..3 until that slot's lock changes (clearLockedModelAtIndex).
    static void lockedModelAtIndex(int slot);
    static void clearLockedModelAtIndex(int slot);
    static void modelImported();
    static void modelVolumeTooBig();
    // A boolean of the boolean window, or the wax-up minus the working model, that stopped on an
    // error it threw; `reason` says which ("not enough memory").
    static void booleanNotComputed(const QString& reason);
    // The boolean window's Generate with object `side` ('A' or 'B') chosen but its slot empty.
    static void booleanObjectMissing(QChar side);
    static void differenceNotComputed(const QString& reason);
    // A clip of the 3D surfaces (a preview or the final clip) that stopped on an error it threw.
    static void clipNotComputed(const QString& reason);
    // An autosave of the plan and the model files that stopped on an error it threw.
    static void autosaveStopped(const QString& reason);
    // A model file that could not be written (slot 0 to 3, the file, why), told as a plan that
    // cannot be saved is: "The Wax-up Model could not be saved to ... (File too large). It is still
    // open in the workspace."; while the 3D window closes (`windowCloses`), that it closes without it.
    static void modelNotSaved(int slot, const QString& path, const QString& reason, bool windowCloses = false);
    // "Model Not Found": neither a working model nor a wax-up.
    static void noImportedObject();
    // The model of slot 0, 1 or 2 is missing; any other slot shows nothing.
    static void noImportedObject(int slot);

    // The ids under which the messages above are registered with view3d::SharedAlerts.
    static constexpr char kNoImportedObject[] = "noImportedObject";
    static constexpr char kNoImportedObjectInSlot[] = "noImportedObjectInSlot";
};

}  // namespace mx::models
