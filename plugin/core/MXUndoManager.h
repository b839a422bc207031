#pragma once
// The planning run's snapshot undo manager: one undo and redo history for the whole plug-in. One
// instance per run, made at the start and reached through the hub's undoManager(); the hub replaces
// it by a new, empty one when a change makes the history invalid (resetUndoManager).
//
// Each registration takes a snapshot of one kind of planning object before the caller changes it
// and registers, with the wrapped platform::UndoManager, a restore of that snapshot. Every restore
// first takes a snapshot of the state it replaces and registers it as the opposite step, so undo and
// redo alternate without limit. Snapshots are copies that later edits cannot reach: a deep copy of
// the section records (regions and sleeves included), copies of the guide, the tooth arch and the
// tooth properties, copies of point lists. Everything registered while one event is handled is one
// step; undoing it restores in the reverse order of registration.
//
// Kinds and their action names: implant ("Implant Change", or "Undo Drill Sleeve Change" when a
// sender is given; both localised), guide ("Drill Guide Change"), single teeth ("Tooth Change"),
// tooth arch ("3D Tooth Arch Change"), ruler point added ("3D Measure Point Change"), ruler measure
// deleted ("3D Measurement Change"), radiographic markers ("Radiographic Marker Change"), picked-point
// tool ("3D Point Change").
//
// The snapshots and restores reach the plan, the hub and the 3D view's features, so the operations
// are defined beside the principal class (plugin/hub/MXUndoManager.cpp); the callers of every layer
// see this declaration only.
//
// Main thread only.
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Events.h"
#include "platform/UndoManager.h"

class SRView;

namespace mx {

class MXDrillGuide;
class MXPluginHub;
class MX3DPointTool;
class MX3DTeeth;
class TransverseViewData;

// One registration call as the manager recorded it: its name and the section key it was made for
// (empty for the kinds without a key).
struct MXUndoRegistration {
    QString action;
    QString key;
    bool operator==(const MXUndoRegistration& other) const { return action == other.action && key == other.key; }
};

class MXUndoManager {
public:
    using RecordDictionary = QMap<QString, std::shared_ptr<TransverseViewData>>;

    // Takes the running hub (MXPluginHub::plugin()); the 3D view is looked up when first needed.
    MXUndoManager();
    ~MXUndoManager();
    MXUndoManager(const MXUndoManager&) = delete;
    MXUndoManager& operator=(const MXUndoManager&) = delete;

    // The undo and redo keys of every window of the plug-in: 1 undo (Z with Command), 2 redo (Z with
    // Shift and Command), 0 none. The left- and right-hand Command and Shift keys count alike; Caps
    // Lock is ignored; any other modifier (Option, Control) makes the key no shortcut.
    static int shortcutForEvent(const platform::Event& event);

    // The wrapped manager (its checkpoint notifications carry it as their object).
    platform::UndoManager* undoManager() const { return undoManager_.get(); }
    // One step back or forth (nothing when there is none).
    void undo();
    void redo();
    bool canUndo() const { return undoManager_->canUndo(); }
    bool canRedo() const { return undoManager_->canRedo(); }

    // Caches the run's 3D view when it is not known yet (a missing view is asked again next time).
    void checkSRView();
    SRView* srView() const;

    // ---- Registrations (call before the change) ----
    // Implant: the section records, the selected key of the implant panel and the 3D view's guide.
    // A sender (the guide window's sleeve fields) names the step "Undo Drill Sleeve Change".
    void registerUndoImplantFromSender(const void* sender);
    // The same without a sender; the key is recorded, the snapshot takes the selected key.
    void registerUndoImplantAtKey(const QString& key);
    void registerUndoDrillGuideChange();
    void registerUndoMXTooth();
    void registerUndoMXTeeth();
    void registerUndoAddMXRulerAtIndex(int index);
    void registerUndoDeleteMXRulerAtIndex(int index);
    void registerUndoMXGlassBallChange();
    void registerUndo3DPointToolChangeForSender(MX3DPointTool* sender);

    // The registration calls made so far, oldest first (a record for diagnostics and tests; the
    // snapshots are in the wrapped manager).
    const std::vector<MXUndoRegistration>& registrations() const { return registrations_; }
    void clearRegistrations() { registrations_.clear(); }
    // The undo and redo requests received.
    int undoRequests() const { return undoRequests_; }
    int redoRequests() const { return redoRequests_; }

private:
    std::shared_ptr<MXDrillGuide> _drillGuideCopy() const;
    RecordDictionary _transverseViewDataDicDeepCopy() const;
    static QString _undoMessageForSender(const void* sender);
    QVariantList rulerPoints(int index);

    void _undoImplantChangeWithTVD(RecordDictionary records, const QString& key, std::shared_ptr<MXDrillGuide> guide,
                                   const void* sender);
    void _redoImplantChangeWithTVD(RecordDictionary records, const QString& key, std::shared_ptr<MXDrillGuide> guide,
                                   const void* sender);
    void _undoDrillGuideChangeForDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    void _redoDrillGuideChangeForDrillGuide(std::shared_ptr<MXDrillGuide> guide);
    void _undoMXToothWithDictionary(std::optional<QVariantMap> properties);
    void _redoMXToothWithDictionary(std::optional<QVariantMap> properties);
    void _undoMXTeeth(std::shared_ptr<MX3DTeeth> teeth, QVariantList points);
    void _redoMXTeeth(std::shared_ptr<MX3DTeeth> teeth, QVariantList points);
    void _undoAddMeasure(QVariantList points, int index);
    void _redoAddMeasure(QVariantList points, int index);
    void _undoDeleteMeasure(QVariantList points, int index);
    void _redoDeleteMeasure(QVariantList points, int index);
    void _undoMXGlassBallChangeWithArray(QVariantList points);
    void _redoMXGlassBallChangeWithArray(QVariantList points);
    void _undo3DPointToolChangeWithArray(QVariantList points, MX3DPointTool* sender, QPointer<SRView> view);
    void _redo3DPointToolChangeWithArray(QVariantList points, MX3DPointTool* sender, QPointer<SRView> view);

    MXPluginHub* plugin_ = nullptr;
    QPointer<SRView> srView_;
    std::unique_ptr<platform::UndoManager> undoManager_;
    std::vector<MXUndoRegistration> registrations_;
    int undoRequests_ = 0, redoRequests_ = 0;
};

}  // namespace mx
