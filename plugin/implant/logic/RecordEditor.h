#pragma once
// implant::RecordEditor — the edits of the implants that the implant information panel and the
// implant number sheet make (they were the panel's and the sheet's own): tooth number, system, width
// and automatic width, length, the two angles, parallelising, the move along the arch, the flip,
// deletion, exclusion from the guide, the multi-unit abutment and its TCMU values, for one implant or
// for all, and the defaults new implants take. The windows read the records and forward the user's
// actions here, whoever asks: the record edit and its undo snapshot happen here, in one call.
//
// Each edit of a user action that the panel makes undoable registers one undo snapshot of the records
// first (the registration given at construction, with the key), then changes the record and announces
// it. The announcement is "ImplantChanged" (MXImplantDidChangeNotification), posted by this editor
// alone and once for each of its edits, whoever asks for it (the windows, the keyboard, the 3D view,
// the preferences, the other features): its object is the key of the implant that changed, none
// when the edit changed the defaults (the current implant's record) or several implants, whose keys
// its user info then lists under "keys" (changedKeys reads either). The views (the transverse,
// panoramic and 3D views) and every window that shows an implant observe it and show the records
// again; nobody else posts it. An edit of a key without a record changes nothing, registers nothing
// and announces nothing (false).
//
// The edits of what a built guide holds of an implant (system, width, automatic width, length, left
// out of the guide or not) ask the Planning first (builtGuideMayGo): refused, they change nothing,
// register nothing and tell the selection's observers to read the records again (the window shows
// the record as it stayed); agreed, the edit is made and the guide follows (guideFollows).
//
// The axis edits (length, angles, parallelising, the move along the arch, the flip) and the
// deletion change the implant on its section images and in the views: the editor takes the snapshot
// (the flip none, the deletion once the user agreed) and hands the change to the implant::Planning
// given at construction (the run's: MXImplantEditing, the implant entries' deletion, the 3D view),
// and announces the implants the planning changed. Without a Planning they change nothing and
// register nothing.
//
// The editor also owns the selection's announcement "ImplantRecordsDidChange" (platform::Announcements,
// its object the section records the editor was made on), which is not a change of an implant: the
// logic says through it which implant it made the selected one (Selected, the key as the detail), and
// that the window should read records it did not change again (RecordsChanged: an edit refused at
// the built guide's question, the plan's records cleared); the implant information panel of the run
// observes it. Batched: the announcements of one piece of work reach the
// observers once, after it, the kinds or-ed and the last selected key kept; the logic never calls a
// window back.
//
// Made on the spot on the run's records (the section records and the current implant's record,
// implant::CurrentImplantRecord); keeps no state of its own. Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Announcements.h"
#include "platform/BoxedValues.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXCatalogueDyn;

namespace implant {

// What an implant edit changes beyond its record: the axis on the section images, the deletion with
// its question, the 3D view's actors. It needs the run's views, so the planning makes it; the record
// editor has taken the snapshot before it calls here.
class Planning {
public:
    virtual ~Planning() = default;
    // The key's implant at a new length (mm).
    virtual void setLength(const QString& key, float length) = 0;
    // The key's implant tilted by `delta` degrees, bucco-lingually or mesio-distally; the built
    // guide's question has been asked.
    virtual void tiltBuccoLingual(const QString& key, float delta) = 0;
    virtual void tiltMesioDistal(const QString& key, float delta) = 0;
    // Every eligible implant takes the direction of the key's; the keys of the implants it changed.
    virtual QStringList parallelizeTo(const QString& key) = 0;
    // The key's implant moved along the arch by `step` (fraction of the curve): the key it has now,
    // empty when refused.
    virtual QString moveAlongArch(const QString& key, float step) = 0;
    // The current section's implant turned end for end.
    virtual void flipCurrent() = 0;
    // The current section's key (empty without one): the implant the keyboard's edits change.
    virtual QString currentKey() const { return {}; }
    // The current section's implant, from the keyboard: tilted by `delta` degrees, moved along the
    // arch by `step` (false when refused), its axis moved by (dx, dy) pixels of the section image.
    virtual void tiltCurrentBuccoLingual(float) {}
    virtual void tiltCurrentMesioDistal(float) {}
    virtual bool moveCurrentAlongArch(float) { return false; }
    virtual void moveCurrentAxis(float, float) {}
    // Asks the user, then deletes the key's implant, `whenConfirmed` running once the deletion is
    // sure and `whenDeleted` once the implant went.
    virtual void askDelete(const QString& key, std::function<void()> whenConfirmed, std::function<void()> whenDeleted) = 0;
    // The key's implant was left out of the guide: its sleeve goes from the 3D view.
    virtual void leftOutOfGuide(const QString& key) = 0;
    // The key's implant took a multi-unit abutment: the 3D view shows it through its tubes.
    virtual void abutmentAdded(const QString& key) = 0;
    // Before an edit of what the guide holds of an implant (its system, width, length, whether the
    // guide holds it): a built guide shown asks "Built Drill Guide found … Continue?"; false when
    // the user keeps it (the edit does not happen). True without a built guide.
    virtual bool builtGuideMayGo() { return true; }
    // After such an edit, once announced: a built guide shown becomes its preview, the implant as
    // it is now in it.
    virtual void guideFollows() {}
};

class RecordEditor {
public:
    // One undo snapshot of the records, named for `key` (implant::Undo::registerAtKey).
    using UndoRegistration = std::function<void(const QString& key)>;
    // Work a window does after the record changed and before the views hear of it.
    using BeforeAnnounce = std::function<void()>;
    // A slider's drag is one user action: its first move takes the snapshot, the others do not.
    enum class Snapshot { Take, Taken };
    // The kinds of the records' announcement.
    enum Announced : platform::Announcements::Kinds {
        Selected = 1u << 0,        // the logic made the detail's key the selected implant
        RecordsChanged = 1u << 1,  // implants added, removed or edited: read the records again
    };
    // An observer of the records' announcement: its kinds, and the key last selected (empty when the
    // announcement holds no selection).
    using Observer = std::function<void(platform::Announcements::Kinds kinds, const QString& selectedKey)>;

    // `current` is the current implant's record of the same run (the defaults and the number sheet
    // write it); `catalogue` may be null (the edits that ask it then skip every implant); `undo` may
    // be empty; `planning` may be null (the axis edits and the deletion then do nothing).
    RecordEditor(TransverseViewDataDic& records, CurrentImplantRecord& current, const MXCatalogueDyn* catalogue,
                 UndoRegistration undo, std::shared_ptr<Planning> planning = nullptr);

    // ---- The records' announcement ----
    // "ImplantRecordsDidChange".
    static QString announcementName();
    // Makes `key` the selected implant: announced as Selected with the key (an empty key, none, leaves
    // the key of a selection announced before it in the same work).
    void select(const QString& key) const;
    // The records changed: announced as RecordsChanged.
    void recordsChanged() const;
    // Observes the announcements of `records` (the records an editor was made on) for `owner`, until
    // platform::NotificationCenter::removeObserversOf(owner).
    static platform::NotificationCenter::Token observe(const TransverseViewDataDic& records, const void* owner, Observer observer);

    // ---- "ImplantChanged" ----
    // The keys an "ImplantChanged" names: its object's key, or its user info's "keys"; empty when the
    // defaults changed.
    static QStringList changedKeys(const platform::Notification& notification);
    // Calls `observer` with the changed keys after each "ImplantChanged", for `owner`, until
    // platform::NotificationCenter::removeObserversOf(owner).
    static platform::NotificationCenter::Token observeChanges(const void* owner, std::function<void(const QStringList& keys)> observer);

    // ---- Undoable: snapshot, change, announce ----
    bool setNumber(const QString& key, const QString& number);
    // A new system; a chosen width follows it (the new system's width that matches the record's width
    // and length in the catalogue, else its first width), an automatic width stays automatic. One
    // snapshot and one announcement for both. Without a catalogue the width stays.
    bool setSystem(const QString& key, qint64 implantId);
    // A width chosen in the panel (cm; 0: automatic).
    bool setWidth(const QString& key, float width);
    // Automatic width on or off, with the width that follows (0 when automatic); only an implant's.
    bool setAutoWidth(const QString& key, bool automatic, float width);
    // Left out of the guide or not; once left out, the Planning's leftOutOfGuide follows the change.
    // `beforeAnnounce` runs after both and before the announcement.
    bool setDiscardedFromGuide(const QString& key, bool discarded, const BeforeAnnounce& beforeAnnounce = {});
    // The multi-unit abutment on or off; `beforeAnnounce` runs between the change and the
    // announcement, the Planning's abutmentAdded after the announcement when the implant has one.
    bool setMultiUnit(const QString& key, bool on, const BeforeAnnounce& beforeAnnounce = {});
    bool setMultiUnitAngle(const QString& key, double angle);

    // ---- Undoable axis edits and deletion: snapshot, then the Planning's change ----
    // A new length (mm).
    bool setLength(const QString& key, float length);
    // The angles (degrees) the implant tilts to, from the record's; the caller has asked the built
    // guide's question.
    bool setBuccoLingualAngle(const QString& key, float angle, Snapshot snapshot = Snapshot::Take);
    bool setMesioDistalAngle(const QString& key, float angle, Snapshot snapshot = Snapshot::Take);
    // The other implants parallel to the key's. The snapshot is taken even without a record.
    bool parallelizeTo(const QString& key);
    // The key's implant along the arch by `step`; false when there is no record or the move was
    // refused (the snapshot of a first move stays).
    bool moveAlongArch(const QString& key, float step, Snapshot snapshot = Snapshot::Take);
    // Asks the user; on Yes the snapshot, then the key's implant goes (announced once it went).
    bool deleteImplant(const QString& key);

    // ---- The keyboard's edits of the current section's implant (no snapshot) ----
    // Each asks the built guide's question first (the axis moves and the flip do not), then
    // announces the current key. False without a Planning, without a current record or when refused.
    bool tiltCurrentBuccoLingual(float delta);
    bool tiltCurrentMesioDistal(float delta);
    bool moveCurrentAlongArch(float step);
    bool moveCurrentAxis(float dx, float dy);

    // ---- Not undoable: change, announce ----
    // A width set without a snapshot (the edits that call it have taken theirs).
    bool applyWidth(const QString& key, float width);
    bool setMultiUnitRotation(const QString& key, double rotation);
    bool setMultiUnitDiameter(const QString& key, double diameter);
    bool setMultiUnitHeight(const QString& key, double height);
    bool setTcmuHeight(const QString& key, double height);
    bool setTcmuDiameter(const QString& key, double diameter);
    // The current section's implant turned end for end.
    bool flipCurrent();
    // The abutment of `source` (height and diameter, angle 0) on every implant whose system takes one
    // (not bone screws, not anchor pins, none the catalogue forbids), or off on every implant. The
    // changed implants are announced together. False without a source record.
    bool applyMultiUnitToAll(const QString& source, bool remove);
    // The TCMU height or diameter on every implant with an abutment, announced together.
    void applyTcmuHeightToAll(double height);
    void applyTcmuDiameterToAll(double diameter);

    // ---- Defaults (announced with no object) ----
    // The system new implants take (the current implant's record and the preferences'
    // "MPRImplantIdKey"); an id the catalogue (without one: the process's) lacks becomes the first
    // system's in the record.
    void setDefaultSystem(qint64 implantId);
    // The width new implants take (cm; 0: automatic), in the current implant's record and the
    // preferences.
    void setDefaultWidth(float width);
    // The current implant's drill or hole volume was burned or reverted (its region is the current
    // implant's record's, written by the volume's owner as it burns).
    void drillVolumeChanged();

    // ---- Quiet edits (the work they are part of shows them; nothing announced) ----
    // The current section's record (not yet among the records while its axis is being stored) takes
    // a new implant: the default system and width (the current implant's record's; width 0:
    // automatic), no tilt along the arch, no number, no volume; the current implant is this one from
    // then on. The placement shows it and selects it.
    void startImplant(TransverseViewData& section);
    // The relative coordinates of an implant axis's first two points on its section (nullopt when
    // they cannot be had).
    using AxisRelativePoints = std::function<std::optional<std::pair<platform::Point2D, platform::Point2D>>(const ROIPtr&)>;
    // The arch curve moved in height: the points of every region of every record move `dy` pixels
    // down its image (the implant axis once), and the axis stores its new relative points
    // (`relativePoints`); an axis without them keeps its old ones, with the error line
    // "Error : tvd.parentROI relativePoints is nil".
    void shiftDown(double dy, const AxisRelativePoints& relativePoints);

    // ---- The number sheet ----
    // The current implant's number, and the number of the key's record when it holds an implant;
    // announced with no object.
    void setCurrentImplantNumber(const QString& key, const QString& number);

private:
    TransverseViewDataPtr record(const QString& key) const;
    // The built guide's question before an edit of what the guide holds (see above); false: refused,
    // and the selection's observers told to read the records again.
    bool builtGuideMayGo() const;
    void guideFollows() const;
    // The snapshot, taken by the edits themselves (never apart from its edit).
    void registerUndo(const QString& key) const;
    // The key's implant tilted from the record's angle (`stored`) to `angle` by the planning's `tilt`.
    bool tiltTo(const QString& key, float angle, Snapshot snapshot, float (TransverseViewData::*stored)() const,
                void (Planning::*tilt)(const QString&, float));
    // The keyboard's tilt of the current implant by the planning's `tilt`, after the guide's question.
    bool tiltCurrent(float delta, void (Planning::*tilt)(float));
    // "ImplantChanged" for one key, for several (none: nothing), for the defaults.
    static void announce(const QString& key);
    static void announce(const QStringList& keys);
    static void announceDefault();

    TransverseViewDataDic& records_;
    CurrentImplantRecord& current_;
    const MXCatalogueDyn* catalogue_;
    UndoRegistration undo_;
    std::shared_ptr<Planning> planning_;
};

}  // namespace implant
}  // namespace mx
