#pragma once
// implant::RecordEditor — the edits of the implant records that the implant information panel and
// the implant number sheet make (they were the panel's and the sheet's own): tooth number, system,
// width and automatic width, exclusion from the guide, the multi-unit abutment and its TCMU values,
// for one implant or for all, and the defaults new implants take. The windows read the records and
// forward the user's actions here; the geometric edits (length, angles, moves, flip) are
// MXImplantEditing's.
//
// Each edit of a user action that the panel makes undoable registers one undo snapshot of the records
// first (the registration given at construction, with the key), then changes the record and announces
// "ImplantChanged" with the record's key (a default: with no object) so that the views follow. An
// edit of a key without a record changes nothing and registers nothing (false).
//
// Made on the spot on the run's records; keeps no state of its own. Main thread only.
#include <QString>

#include <functional>

#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXCatalogueDyn;

namespace implant {

class RecordEditor {
public:
    // One undo snapshot of the records, named for `key` (implant::Undo::registerAtKey).
    using UndoRegistration = std::function<void(const QString& key)>;
    // Work a window does after the record changed and before the views hear of it.
    using BeforeAnnounce = std::function<void()>;

    // `catalogue` may be null (the edits that ask it then skip every implant); `undo` may be empty.
    RecordEditor(TransverseViewDataDic& records, const MXCatalogueDyn* catalogue, UndoRegistration undo);

    // The snapshot alone, for an action whose change is geometric (MXImplantEditing) or comes later.
    void registerUndo(const QString& key) const;

    // ---- Undoable: snapshot, change, announce ----
    bool setNumber(const QString& key, const QString& number);
    bool setSystem(const QString& key, qint64 implantId);
    // A width chosen in the panel (cm; 0: automatic).
    bool setWidth(const QString& key, float width);
    // Automatic width on or off, with the width that follows (0 when automatic); only an implant's.
    bool setAutoWidth(const QString& key, bool automatic, float width);
    bool setDiscardedFromGuide(const QString& key, bool discarded, const BeforeAnnounce& beforeAnnounce = {});
    // The multi-unit abutment on or off; `beforeAnnounce` runs between the change and the announcement.
    bool setMultiUnit(const QString& key, bool on, const BeforeAnnounce& beforeAnnounce = {});
    bool setMultiUnitAngle(const QString& key, double angle);

    // ---- Not undoable: change, announce ----
    // The width that follows a new system (the snapshot of the system change covers it).
    bool applyWidth(const QString& key, float width);
    bool setMultiUnitRotation(const QString& key, double rotation);
    bool setMultiUnitDiameter(const QString& key, double diameter);
    bool setMultiUnitHeight(const QString& key, double height);
    bool setTcmuHeight(const QString& key, double height);
    bool setTcmuDiameter(const QString& key, double diameter);
    // The abutment of `source` (height and diameter, angle 0) on every implant whose system takes one
    // (not bone screws, not anchor pins, none the catalogue forbids), or off on every implant. Each
    // changed implant is announced. False without a source record.
    bool applyMultiUnitToAll(const QString& source, bool remove);
    // The TCMU height or diameter on every implant with an abutment, each announced.
    void applyTcmuHeightToAll(double height);
    void applyTcmuDiameterToAll(double diameter);

    // ---- Defaults (announced with no object) ----
    // The system new implants take (kept in the preferences as "MPRImplantIdKey"); an id the
    // catalogue lacks becomes the first system's. Nothing without a catalogue.
    void setDefaultSystem(qint64 implantId);
    // The width new implants take (cm; 0: automatic), kept in the preferences.
    void setDefaultWidth(float width);

    // ---- The number sheet ----
    // The current implant's number, and the number of the key's record when it holds an implant;
    // announced with no object, then the selection's observers read the records again.
    void setCurrentImplantNumber(const QString& key, const QString& number);

private:
    TransverseViewDataPtr record(const QString& key) const;
    static void announce(const QString& key);
    static void announceDefault();

    TransverseViewDataDic& records_;
    const MXCatalogueDyn* catalogue_;
    UndoRegistration undo_;
};

}  // namespace implant
}  // namespace mx
