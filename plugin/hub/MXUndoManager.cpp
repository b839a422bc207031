// The snapshot undo manager's operations (declared in plugin/core/MXUndoManager.h): the snapshots of
// each kind, their registration with the wrapped platform::UndoManager and their restores.
//
// A restore runs as one registered call of the wrapped manager: it takes a snapshot of what it is
// about to replace, registers the opposite call with it (the wrapped manager files a call
// registered during an undo as its redo, and one registered during a redo as its undo again), names
// the step again and then installs the saved snapshot, which becomes the live state: the spent call
// that held it goes with the step's counterpart, so nothing else refers to it afterwards.
#include "plugin/core/MXUndoManager.h"

#include "host/surface/SRView.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/view3d/MX3DPointTool.h"

namespace mx {

namespace {

// The cast is unchecked, so it relies on the running hub being a MaxillonPluginFilter. The
// restores need that class for restoreTVDWithTVD and restoreDrillGuide, and they test the hub for
// null before they come here.
MaxillonPluginFilter* filterOf(MXPluginHub* hub) { return static_cast<MaxillonPluginFilter*>(hub); }

}  // namespace

// The hub is fetched once, here, and may be null, which is why later uses test plugin_. The start
// of a run makes a new manager, and with it an empty wrapped history, so steps of an earlier run
// cannot be undone in this one.
MXUndoManager::MXUndoManager() : plugin_(MXPluginHub::plugin()), undoManager_(std::make_unique<platform::UndoManager>()) {}

// The registered calls capture `this`. They sit in the wrapped manager that this object holds, so
// both must go together: a wrapped manager that outlived this object would call into freed memory.
MXUndoManager::~MXUndoManager() = default;

// Gives the view last found by checkSRView and does not look for one itself, so it stays null
// until a registration or restore that needs a view has found one.
SRView* MXUndoManager::srView() const { return srView_.data(); }

// Returns 1 for Command-Z, 2 for Command-Shift-Z and 0 for any other event. Both letter cases are
// accepted because Shift or Caps Lock can change the character reported; the modifiers alone
// decide between 1 and 2.
int MXUndoManager::shortcutForEvent(const platform::Event& event) {
    const QString characters = event.characters();
    if (characters != QLatin1String("z") && characters != QLatin1String("Z")) return 0;
    // The device-independent bits without Caps Lock: which hand's key was pressed does not matter.
    const quint64 modifiers = event.modifierFlags() & platform::ModifierFlag::DeviceIndependentMask & ~platform::ModifierFlag::CapsLock;
    // The comparison is for equality, so an extra Control or Option gives 0. With Caps Lock on,
    // Command-Z may arrive as "Z" with the bits Command and CapsLock; the mask drops CapsLock,
    // Command alone remains and the result is 1.
    if (modifiers == platform::ModifierFlag::Command) return 1;
    if (modifiers == (platform::ModifierFlag::Command | platform::ModifierFlag::Shift)) return 2;
    return 0;
}

void MXUndoManager::undo() {
    // The request is counted before the wrapped manager runs, so it counts even when there is
    // nothing to undo.
    ++undoRequests_;
    undoManager_->undo();
}

void MXUndoManager::redo() {
    ++redoRequests_;
    undoManager_->redo();
}

void MXUndoManager::checkSRView() {
    // The hub is asked only while no view is held, so repeated calls are cheap. The view can still
    // be null afterwards, so callers must test srView_ before using it.
    if (!srView_ && plugin_) srView_ = plugin_->getSRView();
}

// ---- Snapshots ---------------------------------------------------------------------------------------

std::shared_ptr<MXDrillGuide> MXUndoManager::_drillGuideCopy() const {
    // Asks the hub for the view afresh instead of using srView_, so the guide comes from the view
    // the hub knows now. A null result means no hub, no view or no guide; callers store it in the
    // snapshot like any other value.
    SRView* view = plugin_ ? plugin_->getSRView() : nullptr;
    if (!view) return nullptr;
    const std::shared_ptr<MXDrillGuide> guide = SRViewMXDrillGuide(view).getDrillGuide();
    return guide ? guide->copy() : nullptr;
}

MXUndoManager::RecordDictionary MXUndoManager::_transverseViewDataDicDeepCopy() const {
    RecordDictionary copy;
    if (!plugin_) return copy;
    const TransverseViewDataDic& records = plugin_->transverseViewDataDic();
    // Each record is copied, not just its pointer; otherwise later edits of the live plan would
    // change the snapshot too. A key with a null record keeps its null, so the snapshot has
    // exactly the keys of the plan.
    for (auto it = records.cbegin(); it != records.cend(); ++it) copy.insert(it.key(), it.value() ? it.value()->copy() : nullptr);
    return copy;
}

QString MXUndoManager::_undoMessageForSender(const void* sender) {
    // The sender is used only as a flag and is not dereferenced: any non-null pointer selects the
    // sleeve text, null the implant text. Undo and redo pass the same sender on, so the step keeps
    // its name in both directions.
    return MXLocalization::localizedString(sender ? QStringLiteral("Undo Drill Sleeve Change") : QStringLiteral("Implant Change"));
}

QVariantList MXUndoManager::rulerPoints(int index) {
    // The measurement restores rely on this lookup: they call rulerPoints first and then test
    // srView_. They need that test because an empty list may mean no view, no ruler or a ruler
    // without points.
    checkSRView();
    if (!srView_) return {};
    SRViewMXRuler rulers(srView_.data());
    // Any index other than 1 or 2 reads ruler 0, so an index of 5 gives the points of ruler 0.
    MXRuler* ruler = index == 1 ? rulers.getRuler1() : index == 2 ? rulers.getRuler2() : rulers.getRuler0();
    return ruler ? ruler->point3DPositionArray() : QVariantList();
}

// ---- Registrations -------------------------------------------------------------------------------

void MXUndoManager::registerUndoImplantFromSender(const void* sender) {
    registrations_.push_back({QStringLiteral("registerUndoImplantFromSender"), plugin_ ? plugin_->selectedFtspKey() : QString()});
    // Records, selected key and guide are captured now, so this must be called before the plan is
    // edited; a call after the edit would save the edited state and the undo would change nothing.
    RecordDictionary records = _transverseViewDataDicDeepCopy();
    const QString key = plugin_ ? plugin_->selectedFtspKey() : QString();
    std::shared_ptr<MXDrillGuide> guide = _drillGuideCopy();
    // The lambda shares ownership of the copied records and guide, which keeps them alive while
    // the step stays in the history.
    undoManager_->registerUndo([this, records, key, guide, sender] { _undoImplantChangeWithTVD(records, key, guide, sender); });
    undoManager_->setActionName(_undoMessageForSender(sender));
}

void MXUndoManager::registerUndoImplantAtKey(const QString& key) {
    // The snapshot is the implant kind's without a sender: it keeps the panel's selected key.
    registerUndoImplantFromSender(nullptr);
    // back() is the entry that the call above has just pushed. Overwriting it leaves one log entry
    // per request, under this method's name and with the key the caller gave; that key goes into
    // the log only.
    registrations_.back() = {QStringLiteral("registerUndoImplantAtKey"), key};
}

void MXUndoManager::registerUndoDrillGuideChange() {
    registrations_.push_back({QStringLiteral("registerUndoDrillGuideChange"), QString()});
    // A null guide is registered as well, so undoing the step hands restoreDrillGuide a null when
    // there was no guide before the change.
    std::shared_ptr<MXDrillGuide> guide = _drillGuideCopy();
    undoManager_->registerUndo([this, guide] { _undoDrillGuideChangeForDrillGuide(guide); });
    undoManager_->setActionName(QStringLiteral("Drill Guide Change"));
}

void MXUndoManager::registerUndoMXTooth() {
    // The request is logged before the view is looked up, so the log also holds requests that
    // registered nothing for lack of a view. The other registrations that need a view do the same.
    registrations_.push_back({QStringLiteral("registerUndoMXTooth"), QString()});
    checkSRView();
    if (!srView_) return;
    // The optional is stored as it is, so "no properties" stays distinct from an empty dictionary
    // when it is handed back to the restore.
    std::optional<QVariantMap> properties = SRViewMXTooth(srView_.data()).getAllToothPropsDictionary();
    undoManager_->registerUndo([this, properties] { _undoMXToothWithDictionary(properties); });
    undoManager_->setActionName(QStringLiteral("Tooth Change"));
}

void MXUndoManager::registerUndoMXTeeth() {
    registrations_.push_back({QStringLiteral("registerUndoMXTeeth"), QString()});
    checkSRView();
    if (!srView_) return;
    const std::shared_ptr<MX3DTeeth> current = SRViewMXTooth(srView_.data()).get3DTeeth();
    // The arch and its path points form one step and are saved together, so that an undo cannot
    // bring back one without the other. The arch is copied because the live object may go on
    // changing; a missing path is saved as an empty list.
    std::shared_ptr<MX3DTeeth> teeth = current ? current->copy() : nullptr;
    QVariantList points = SRViewMXToothPath(srView_.data()).getTeethPathPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, teeth, points] { _undoMXTeeth(teeth, points); });
    undoManager_->setActionName(QStringLiteral("3D Tooth Arch Change"));
}

void MXUndoManager::registerUndoAddMXRulerAtIndex(int index) {
    registrations_.push_back({QStringLiteral("registerUndoAddMXRulerAtIndex"), QString::number(index)});
    checkSRView();
    if (!srView_) return;
    MXRuler* ruler = SRViewMXRuler(srView_.data()).getRuler();
    QVariantList points = ruler ? ruler->point3DPositionArray() : QVariantList();
    undoManager_->registerUndo([this, points, index] { _undoAddMeasure(points, index); });
    undoManager_->setActionName(QStringLiteral("3D Measure Point Change"));
}

// Takes the same kind of snapshot as registerUndoAddMXRulerAtIndex; what differs is the step's
// name and the pair of restores it alternates between, so the name stays right through repeated
// undo and redo.
void MXUndoManager::registerUndoDeleteMXRulerAtIndex(int index) {
    registrations_.push_back({QStringLiteral("registerUndoDeleteMXRulerAtIndex"), QString::number(index)});
    checkSRView();
    if (!srView_) return;
    MXRuler* ruler = SRViewMXRuler(srView_.data()).getRuler();
    QVariantList points = ruler ? ruler->point3DPositionArray() : QVariantList();
    undoManager_->registerUndo([this, points, index] { _undoDeleteMeasure(points, index); });
    undoManager_->setActionName(QStringLiteral("3D Measurement Change"));
}

void MXUndoManager::registerUndoMXGlassBallChange() {
    registrations_.push_back({QStringLiteral("registerUndoMXGlassBallChange"), QString()});
    checkSRView();
    if (!srView_) return;
    // A view that gives no marker array is saved as an empty list, so after this point "none" and
    // "empty" are the same.
    QVariantList points = SRViewMXGlassBall(srView_.data()).getGlassBallPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, points] { _undoMXGlassBallChangeWithArray(points); });
    undoManager_->setActionName(QStringLiteral("Radiographic Marker Change"));
}

void MXUndoManager::registerUndo3DPointToolChangeForSender(MX3DPointTool* sender) {
    registrations_.push_back({QStringLiteral("registerUndo3DPointToolChangeForSender"), QString()});
    // Without a tool there is nothing to save, so only the log entry remains. The tool brings its
    // own view, which is why checkSRView is not used here.
    if (!sender) return;
    // The tool belongs to its view: a restore after the view has gone (or of a tool without a view)
    // does nothing.
    QPointer<SRView> view(sender->srView());
    QVariantList points = sender->point3DPositionArray();
    undoManager_->registerUndo([this, points, sender, view] { _undo3DPointToolChangeWithArray(points, sender, view); });
    undoManager_->setActionName(QStringLiteral("3D Point Change"));
}

// ---- Restores --------------------------------------------------------------------------------------

void MXUndoManager::_undoImplantChangeWithTVD(RecordDictionary records, const QString& key, std::shared_ptr<MXDrillGuide> guide,
                                              const void* sender) {
    // The current state must be read before the saved one is installed, or the counterpart would
    // hold the state just restored. For an edit from A to B, the undo receives A and files B; the
    // redo then receives B and files A, and so on.
    RecordDictionary current = _transverseViewDataDicDeepCopy();
    std::shared_ptr<MXDrillGuide> currentGuide = _drillGuideCopy();
    // The counterpart carries the key of the original step, not the key selected now, so undo and
    // redo both hand restoreTVDWithTVD the same key.
    undoManager_->registerUndo([this, current, key, currentGuide, sender] { _redoImplantChangeWithTVD(current, key, currentGuide, sender); });
    undoManager_->setActionName(_undoMessageForSender(sender));
    if (plugin_) filterOf(plugin_)->restoreTVDWithTVD(records, key, std::move(guide));
}

void MXUndoManager::_redoImplantChangeWithTVD(RecordDictionary records, const QString& key, std::shared_ptr<MXDrillGuide> guide,
                                              const void* sender) {
    // Mirror of the undo: it files _undoImplantChangeWithTVD again, so the two methods register
    // each other for as long as the user steps back and forth. A change to one must be made in the
    // other.
    RecordDictionary current = _transverseViewDataDicDeepCopy();
    std::shared_ptr<MXDrillGuide> currentGuide = _drillGuideCopy();
    undoManager_->registerUndo([this, current, key, currentGuide, sender] { _undoImplantChangeWithTVD(current, key, currentGuide, sender); });
    undoManager_->setActionName(_undoMessageForSender(sender));
    if (plugin_) filterOf(plugin_)->restoreTVDWithTVD(records, key, std::move(guide));
}

void MXUndoManager::_undoDrillGuideChangeForDrillGuide(std::shared_ptr<MXDrillGuide> guide) {
    // Only the guide is saved and replaced here; the implant records stay as they are. The copy is
    // taken before restoreDrillGuide, since the live guide is replaced by that call.
    std::shared_ptr<MXDrillGuide> current = _drillGuideCopy();
    undoManager_->registerUndo([this, current] { _redoDrillGuideChangeForDrillGuide(current); });
    undoManager_->setActionName(QStringLiteral("Drill Guide Change"));
    if (plugin_) filterOf(plugin_)->restoreDrillGuide(std::move(guide));
}

void MXUndoManager::_redoDrillGuideChangeForDrillGuide(std::shared_ptr<MXDrillGuide> guide) {
    std::shared_ptr<MXDrillGuide> current = _drillGuideCopy();
    undoManager_->registerUndo([this, current] { _undoDrillGuideChangeForDrillGuide(current); });
    undoManager_->setActionName(QStringLiteral("Drill Guide Change"));
    if (plugin_) filterOf(plugin_)->restoreDrillGuide(std::move(guide));
}

void MXUndoManager::_undoMXToothWithDictionary(std::optional<QVariantMap> properties) {
    checkSRView();
    // Without a view it returns before registering, so the step is used up and leaves no
    // counterpart to redo.
    if (!srView_) return;
    SRViewMXTooth teeth(srView_.data());
    std::optional<QVariantMap> current = teeth.getAllToothPropsDictionary();
    undoManager_->registerUndo([this, current] { _redoMXToothWithDictionary(current); });
    undoManager_->setActionName(QStringLiteral("Tooth Change"));
    teeth.restoreAllToothWithPropsDictionary(properties);
}

void MXUndoManager::_redoMXToothWithDictionary(std::optional<QVariantMap> properties) {
    checkSRView();
    if (!srView_) return;
    // One wrapper serves both the reading and the restoring, so the counterpart is taken from the
    // same view that is then changed.
    SRViewMXTooth teeth(srView_.data());
    std::optional<QVariantMap> current = teeth.getAllToothPropsDictionary();
    undoManager_->registerUndo([this, current] { _undoMXToothWithDictionary(current); });
    undoManager_->setActionName(QStringLiteral("Tooth Change"));
    teeth.restoreAllToothWithPropsDictionary(properties);
}

void MXUndoManager::_undoMXTeeth(std::shared_ptr<MX3DTeeth> teeth, QVariantList points) {
    checkSRView();
    if (!srView_) return;
    const std::shared_ptr<MX3DTeeth> live = SRViewMXTooth(srView_.data()).get3DTeeth();
    std::shared_ptr<MX3DTeeth> current = live ? live->copy() : nullptr;
    // Both the arch and the path are read before either is replaced, so the counterpart describes
    // one consistent moment. Reading the path after set3DTeeth could mix the old arch with a path
    // already affected by the new one.
    QVariantList currentPoints = SRViewMXToothPath(srView_.data()).getTeethPathPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, current, currentPoints] { _redoMXTeeth(current, currentPoints); });
    undoManager_->setActionName(QStringLiteral("3D Tooth Arch Change"));
    SRViewMXTooth(srView_.data()).set3DTeeth(std::move(teeth));
    SRViewMXToothPath(srView_.data()).restoreTeethPath3DPositionArrayWithArray(points);
}

void MXUndoManager::_redoMXTeeth(std::shared_ptr<MX3DTeeth> teeth, QVariantList points) {
    checkSRView();
    if (!srView_) return;
    // As in the undo, the live arch is copied and its path read before anything is installed; the
    // saved arch itself is then handed over, not another copy.
    const std::shared_ptr<MX3DTeeth> live = SRViewMXTooth(srView_.data()).get3DTeeth();
    std::shared_ptr<MX3DTeeth> current = live ? live->copy() : nullptr;
    QVariantList currentPoints = SRViewMXToothPath(srView_.data()).getTeethPathPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, current, currentPoints] { _undoMXTeeth(current, currentPoints); });
    undoManager_->setActionName(QStringLiteral("3D Tooth Arch Change"));
    SRViewMXTooth(srView_.data()).set3DTeeth(std::move(teeth));
    SRViewMXToothPath(srView_.data()).restoreTeethPath3DPositionArrayWithArray(points);
}

void MXUndoManager::_undoAddMeasure(QVariantList points, int index) {
    // Also finds the view that the next line tests. If ruler 2 holds two points and the saved list
    // has one, the two-point list is filed for the redo and the one-point list goes to ruler 2.
    QVariantList current = rulerPoints(index);
    if (!srView_) return;
    undoManager_->registerUndo([this, current, index] { _redoAddMeasure(current, index); });
    undoManager_->setActionName(QStringLiteral("3D Measure Point Change"));
    SRViewMXRuler(srView_.data()).restoreRulerPoint3DPositionArrayWithArray(points, index);
}

void MXUndoManager::_redoAddMeasure(QVariantList points, int index) {
    // The index travels with the points through each turn, so an undo and its redo act on the same
    // ruler even if another one has been used in between.
    QVariantList current = rulerPoints(index);
    if (!srView_) return;
    undoManager_->registerUndo([this, current, index] { _undoAddMeasure(current, index); });
    undoManager_->setActionName(QStringLiteral("3D Measure Point Change"));
    SRViewMXRuler(srView_.data()).restoreRulerPoint3DPositionArrayWithArray(points, index);
}

void MXUndoManager::_undoDeleteMeasure(QVariantList points, int index) {
    // Same steps as _undoAddMeasure, but it registers the delete pair; registering the add pair
    // here would make the step's name change at the next redo.
    QVariantList current = rulerPoints(index);
    if (!srView_) return;
    undoManager_->registerUndo([this, current, index] { _redoDeleteMeasure(current, index); });
    undoManager_->setActionName(QStringLiteral("3D Measurement Change"));
    SRViewMXRuler(srView_.data()).restoreRulerPoint3DPositionArrayWithArray(points, index);
}

void MXUndoManager::_redoDeleteMeasure(QVariantList points, int index) {
    QVariantList current = rulerPoints(index);
    if (!srView_) return;
    undoManager_->registerUndo([this, current, index] { _undoDeleteMeasure(current, index); });
    undoManager_->setActionName(QStringLiteral("3D Measurement Change"));
    SRViewMXRuler(srView_.data()).restoreRulerPoint3DPositionArrayWithArray(points, index);
}

void MXUndoManager::_undoMXGlassBallChangeWithArray(QVariantList points) {
    checkSRView();
    if (!srView_) return;
    SRViewMXGlassBall markers(srView_.data());
    // Read before the restore replaces the markers; with no array the counterpart gets an empty
    // list, which the opposite restore then passes on.
    QVariantList current = markers.getGlassBallPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, current] { _redoMXGlassBallChangeWithArray(current); });
    undoManager_->setActionName(QStringLiteral("Radiographic Marker Change"));
    markers.restoreGlassBall3DPositionArrayWithArray(points);
}

void MXUndoManager::_redoMXGlassBallChangeWithArray(QVariantList points) {
    checkSRView();
    if (!srView_) return;
    SRViewMXGlassBall markers(srView_.data());
    QVariantList current = markers.getGlassBallPoint3DPositionArray().value_or(QVariantList());
    undoManager_->registerUndo([this, current] { _undoMXGlassBallChangeWithArray(current); });
    undoManager_->setActionName(QStringLiteral("Radiographic Marker Change"));
    markers.restoreGlassBall3DPositionArrayWithArray(points);
}

void MXUndoManager::_undo3DPointToolChangeWithArray(QVariantList points, MX3DPointTool* sender, QPointer<SRView> view) {
    // Both tests must come before the tool is touched: the tool is a plain pointer, and the view
    // captured beside it is the only sign that it still exists. If the view has gone, nothing is
    // registered and the step ends here.
    if (!sender || !view) return;
    QVariantList current = sender->point3DPositionArray();
    undoManager_->registerUndo([this, current, sender, view] { _redo3DPointToolChangeWithArray(current, sender, view); });
    undoManager_->setActionName(QStringLiteral("3D Point Change"));
    sender->restorePoint3DPositionArrayWithArray(points);
}

void MXUndoManager::_redo3DPointToolChangeWithArray(QVariantList points, MX3DPointTool* sender, QPointer<SRView> view) {
    if (!sender || !view) return;
    QVariantList current = sender->point3DPositionArray();
    // The same tool and view are passed on, so the step stays tied to the view it was made in and
    // does not move to a 3D view opened later.
    undoManager_->registerUndo([this, current, sender, view] { _undo3DPointToolChangeWithArray(current, sender, view); });
    undoManager_->setActionName(QStringLiteral("3D Point Change"));
    sender->restorePoint3DPositionArrayWithArray(points);
}

}  // namespace mx
