/*
 * Carries out edits of implant records that are shared by pointer, so a change made here is seen
 * at once by whoever holds the same record. A typical edit looks its record up by key, asks about
 * a built guide if the guide depends on the value, registers the undo snapshot, writes the value
 * and then posts the notification; that order keeps the old state in the snapshot and lets
 * observers read the new one. Axis edits pass through the Planning instead of writing the record
 * here. Edits over several implants collect their keys and post once, while startImplant and
 * shiftDown post nothing.
 */
#include "plugin/implant/logic/RecordEditor.h"

#include <QPointF>

#include <utility>

#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUserDefaults.h"
#include "plugin/plan/MXCatalogueDyn.h"

namespace mx::implant {

namespace {

// Preference keys of the defaults.
constexpr char kImplantIdKey[] = "MPRImplantIdKey";
constexpr char kAutoDiameterKey[] = "implantAutoDiameterKey";
// Holds millimetres, whereas widths in the records and in this editor are centimetres;
// setDefaultWidth converts by a factor of 10.
constexpr char kFavoriteDiameterKey[] = "favoriteImplantDiameterKey";

// The width a chosen width becomes with the record's new system: the system's width that the
// catalogue matches to the record's width and length, else the system's first (0 without widths).
float widthOfNewSystem(const TransverseViewData& r, const MXCatalogueDyn& catalogue) {
    // The record must already carry the new system's id, since both catalogue calls read it from
    // there; setSystem sets it first. The result is accepted only if the system really lists it.
    // With widths 0.40 and 0.50 listed, a match of 0.50 is returned as it is, while an answer of
    // 0.45 falls through to 0.40.
    const float matched = catalogue.implantWidthForImplantId(r.implantId(), r.implantWidth(), r.implantLength());
    const auto widths = catalogue.availableWidthsForImplantId(r.implantId());
    // The catalogue lists doubles but matches in float, so each width is narrowed before the
    // comparison; 0.42 as a double would not equal 0.42f.
    for (double w : widths)
        if (float(w) == matched) return matched;
    return widths.empty() ? 0.0f : float(widths.front());
}

}  // namespace

// The records and the current implant's record are held by reference and the catalogue by plain
// pointer, so all three must outlive the editor. The Planning is shared and stays alive with it.
RecordEditor::RecordEditor(TransverseViewDataDic& records, CurrentImplantRecord& current, const MXCatalogueDyn* catalogue,
                           UndoRegistration undo, std::shared_ptr<Planning> planning)
    : records_(records), current_(current), catalogue_(catalogue), undo_(std::move(undo)), planning_(std::move(planning)) {}

// Null for an empty key and for a key that is not in the map, so callers need a single test to
// cover both.
TransverseViewDataPtr RecordEditor::record(const QString& key) const { return key.isEmpty() ? nullptr : records_.value(key); }

bool RecordEditor::builtGuideMayGo() const {
    // Without a Planning there is nobody to ask, and the edit goes ahead.
    if (!planning_ || planning_->builtGuideMayGo()) return true;
    // The control the user touched may already show the refused value; this makes its window read
    // the unchanged record again.
    recordsChanged();
    return false;
}

void RecordEditor::guideFollows() const {
    if (planning_) planning_->guideFollows();
}

void RecordEditor::registerUndo(const QString& key) const {
    if (undo_) undo_(key);
}

void RecordEditor::announce(const QString& key) {
    if (key.isEmpty()) return;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification), QVariant(key));
}

// One key travels as the notification's object, several as a list in its user info with an empty
// object. changedKeys undoes both forms, so the two functions must change together.
void RecordEditor::announce(const QStringList& keys) {
    if (keys.size() == 1) return announce(keys.front());
    // Posting with no keys would look the same to observers as a change of the defaults, so an
    // empty list has to stay silent.
    if (keys.isEmpty()) return;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification), QVariant(),
                                                       QVariantMap{{QStringLiteral("keys"), keys}});
}

void RecordEditor::announceDefault() {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(MXImplantDidChangeNotification));
}

// ---- The records' announcement --------------------------------------------------------------------------

QString RecordEditor::announcementName() { return QStringLiteral("ImplantRecordsDidChange"); }

void RecordEditor::select(const QString& key) const {
    // An empty key selects none: it does not replace a key selected before in the same work.
    platform::Announcements::announce(announcementName(), &records_, Selected, key.isEmpty() ? QVariant() : QVariant(key));
}

void RecordEditor::recordsChanged() const { platform::Announcements::announce(announcementName(), &records_, RecordsChanged); }

// The address of the records container identifies the announcement, so `records` must be the very
// object the editor was built on; an equal copy would hear nothing. An empty observer registers
// nothing and gets a default token.
platform::NotificationCenter::Token RecordEditor::observe(const TransverseViewDataDic& records, const void* owner, Observer observer) {
    if (!observer) return {};
    return platform::Announcements::observe(announcementName(), &records, owner,
                                            [observer = std::move(observer)](platform::Announcements::Kinds kinds, const QVariant& detail) {
                                                // Only a selection brings a key.
                                                observer(kinds, detail.toString());
                                            });
}

QStringList RecordEditor::changedKeys(const platform::Notification& notification) {
    // Only the single-key form has a string as its object. Otherwise the list is read from the
    // user info, and a missing "keys" entry converts to an empty list, which stands for the
    // defaults.
    if (notification.object.userType() == QMetaType::QString) return {notification.object.toString()};
    return notification.userInfo.value(QStringLiteral("keys")).toStringList();
}

platform::NotificationCenter::Token RecordEditor::observeChanges(const void* owner, std::function<void(const QStringList& keys)> observer) {
    if (!observer) return {};
    return platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(MXImplantDidChangeNotification), nullptr, owner,
        [observer = std::move(observer)](const platform::Notification& notification) { observer(changedKeys(notification)); });
}

// ---- Undoable ---------------------------------------------------------------------------------------

bool RecordEditor::setNumber(const QString& key, const QString& number) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    registerUndo(key);
    r->setImplantNumber(number);
    announce(key);
    return true;
}

bool RecordEditor::setSystem(const QString& key, qint64 implantId) {
    const TransverseViewDataPtr r = record(key);
    // The record is tested first, so an unknown key does not bring up the built guide's question.
    if (!r || !builtGuideMayGo()) return false;
    registerUndo(key);
    // Must come before the width is worked out, because widthOfNewSystem asks the catalogue about
    // the id now in the record.
    r->setImplantId(implantId);
    // A chosen width follows the new system; an automatic one stays automatic.
    if (catalogue_) r->setImplantWidth(r->implantWidth() == 0.0f || r->autoWidth() ? 0.0f : widthOfNewSystem(*r, *catalogue_));
    announce(key);
    guideFollows();
    return true;
}

bool RecordEditor::setWidth(const QString& key, float width) {
    if (!record(key) || !builtGuideMayGo()) return false;
    registerUndo(key);
    // applyWidth also posts the notification, which is why none follows here; the guide is updated
    // after it.
    applyWidth(key, width);
    guideFollows();
    return true;
}

bool RecordEditor::setAutoWidth(const QString& key, bool automatic, float width) {
    const TransverseViewDataPtr r = record(key);
    if (!r || !r->containsImplant() || !builtGuideMayGo()) return false;
    registerUndo(key);
    // Set before applyWidth, whose notification then shows observers the flag and the width
    // together.
    r->setAutoWidth(automatic);
    applyWidth(key, width);
    guideFollows();
    return true;
}

bool RecordEditor::setDiscardedFromGuide(const QString& key, bool discarded, const BeforeAnnounce& beforeAnnounce) {
    const TransverseViewDataPtr r = record(key);
    if (!r || !builtGuideMayGo()) return false;
    registerUndo(key);
    r->setDiscardFromDrillguide(discarded);
    if (discarded && planning_) planning_->leftOutOfGuide(key);
    if (beforeAnnounce) beforeAnnounce();
    announce(key);
    guideFollows();
    return true;
}

bool RecordEditor::setMultiUnit(const QString& key, bool on, const BeforeAnnounce& beforeAnnounce) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    registerUndo(key);
    r->setHasMultiunit(on);
    if (beforeAnnounce) beforeAnnounce();
    announce(key);
    // Tests what the record holds now, not `on`: the callback and the observers have run in
    // between and may have changed it.
    if (r->hasMultiunit() && planning_) planning_->abutmentAdded(key);
    return true;
}

bool RecordEditor::setMultiUnitAngle(const QString& key, double angle) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    registerUndo(key);
    r->setMuAngle(angle);
    announce(key);
    return true;
}

// ---- Undoable axis edits and deletion -------------------------------------------------------------------

bool RecordEditor::setLength(const QString& key, float length) {
    // The Planning is tested first, so that without one no question is asked and no snapshot is
    // taken. The new length is not written here; the Planning is given it.
    if (!planning_ || !record(key) || !builtGuideMayGo()) return false;
    registerUndo(key);
    planning_->setLength(key, length);
    announce(key);
    guideFollows();
    return true;
}

bool RecordEditor::setBuccoLingualAngle(const QString& key, float angle, Snapshot snapshot) {
    return tiltTo(key, angle, snapshot, &TransverseViewData::implantBLAngle, &Planning::tiltBuccoLingual);
}

bool RecordEditor::setMesioDistalAngle(const QString& key, float angle, Snapshot snapshot) {
    return tiltTo(key, angle, snapshot, &TransverseViewData::implantMDAngle, &Planning::tiltMesioDistal);
}

// Shared body of the two angle setters, which differ only in the getter and the Planning method
// they pass. The Planning takes a change, not a target, so the stored angle is subtracted: from 5
// degrees to a requested 12 it receives 7. The stored angle is read again on each call, so the
// moves of a drag are not added up here.
bool RecordEditor::tiltTo(const QString& key, float angle, Snapshot snapshot, float (TransverseViewData::*stored)() const,
                          void (Planning::*tilt)(const QString&, float)) {
    const TransverseViewDataPtr r = record(key);
    if (!planning_ || !r) return false;
    if (snapshot == Snapshot::Take) registerUndo(key);
    ((*planning_).*tilt)(key, angle - ((*r).*stored)());
    announce(key);
    return true;
}

bool RecordEditor::parallelizeTo(const QString& key) {
    if (!planning_) return false;
    registerUndo(key);
    // The list comes from the Planning and may be empty; then nothing is posted, yet the result is
    // still true.
    announce(planning_->parallelizeTo(key));
    return true;
}

bool RecordEditor::moveAlongArch(const QString& key, float step, Snapshot snapshot) {
    if (!planning_ || !record(key)) return false;
    if (snapshot == Snapshot::Take) registerUndo(key);
    const QString moved = planning_->moveAlongArch(key, step);
    // A refusal is known only after the attempt, so the snapshot above has already been registered
    // by then.
    if (moved.isEmpty()) return false;
    // The implant is redrawn where it is now, and stays the selected one there.
    announce(moved);
    // The key may have changed with the move, so a selection left on the old key could point at a
    // section without this implant.
    select(moved);
    return true;
}

bool RecordEditor::deleteImplant(const QString& key) {
    if (!planning_ || key.isEmpty()) return false;
    // The snapshot is taken only once the user answered Yes, just before the implant goes.
    planning_->askDelete(
        key,
        [undo = undo_, key] {
            // Works on copies of the registration and the key, and the other callback uses only a
            // static method. Neither captures the editor, so the answer may arrive after it is
            // gone.
            if (undo) undo(key);
        },
        [key] { announce(key); });
    // Says that the question was handed to the Planning, not that the implant was deleted.
    return true;
}

// ---- The keyboard's edits ---------------------------------------------------------------------------------

bool RecordEditor::tiltCurrentBuccoLingual(float delta) { return tiltCurrent(delta, &Planning::tiltCurrentBuccoLingual); }

bool RecordEditor::tiltCurrentMesioDistal(float delta) { return tiltCurrent(delta, &Planning::tiltCurrentMesioDistal); }

bool RecordEditor::tiltCurrent(float delta, void (Planning::*tilt)(float)) {
    const QString key = planning_ ? planning_->currentKey() : QString();
    // Without a Planning the key is empty and record() gives null, so the pointer is not
    // dereferenced in the second test.
    if (!record(key) || !planning_->builtGuideMayGo()) return false;
    ((*planning_).*tilt)(delta);
    announce(key);
    return true;
}

bool RecordEditor::moveCurrentAlongArch(float step) {
    // The current key is read before the move to check that a record exists, and again afterwards
    // for the notification, since the move can change it.
    if (!planning_ || !record(planning_->currentKey()) || !planning_->moveCurrentAlongArch(step)) return false;
    // The implant's key is the section's it moved to.
    announce(planning_->currentKey());
    return true;
}

bool RecordEditor::moveCurrentAxis(float dx, float dy) {
    const QString key = planning_ ? planning_->currentKey() : QString();
    if (!record(key)) return false;
    planning_->moveCurrentAxis(dx, dy);
    announce(key);
    return true;
}

// ---- Not undoable ----------------------------------------------------------------------------------------

bool RecordEditor::flipCurrent() {
    if (!planning_) return false;
    planning_->flipCurrent();
    // With no current section the key is empty and nothing is posted, although the flip still
    // reports true.
    announce(planning_->currentKey());
    return true;
}

// Leaves the automatic-width flag alone; setAutoWidth sets that itself before calling here.
bool RecordEditor::applyWidth(const QString& key, float width) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setImplantWidth(width);
    announce(key);
    return true;
}

bool RecordEditor::setMultiUnitRotation(const QString& key, double rotation) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setMuRotation(rotation);
    announce(key);
    return true;
}

bool RecordEditor::setMultiUnitDiameter(const QString& key, double diameter) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setMuDiameter(diameter);
    announce(key);
    return true;
}

bool RecordEditor::setMultiUnitHeight(const QString& key, double height) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setMuHeight(height);
    announce(key);
    return true;
}

bool RecordEditor::setTcmuHeight(const QString& key, double height) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setTcmuHeight(height);
    announce(key);
    return true;
}

bool RecordEditor::setTcmuDiameter(const QString& key, double diameter) {
    const TransverseViewDataPtr r = record(key);
    if (!r) return false;
    r->setTcmuDiameter(diameter);
    announce(key);
    return true;
}

bool RecordEditor::applyMultiUnitToAll(const QString& sourceKey, bool remove) {
    const TransverseViewDataPtr source = record(sourceKey);
    // Required for removal too, although removal takes no value from the source.
    if (!source) return false;
    // A copy: an observer of an announcement may change the records.
    const TransverseViewDataDic records = records_;
    QStringList changed;
    // Only the map was copied. Its values are pointers, so the edits below reach the live records.
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const TransverseViewDataPtr& r = it.value();
        if (!r || !r->containsImplant()) continue;
        // Removal does not consult the catalogue, so it also clears the abutment of implants whose
        // system would not be given one.
        if (remove) {
            r->setHasMultiunit(false);
        } else {
            // Only systems that take an abutment: not bone screws, not anchor pins, and none whose
            // catalogue entry forbids a multi-unit abutment.
            const qint64 id = r->implantId();
            // Without a catalogue every implant is skipped, the list of changed keys stays empty
            // and nothing is posted.
            if (!catalogue_ || catalogue_->isBoneScrewForImplantId(id) || catalogue_->isAnchorPinForImplantId(id) ||
                !catalogue_->isMultiUnitAllowedForImplantId(id))
                continue;
            // The source goes through this branch like the others if its system qualifies: it
            // keeps its own height and diameter, but its angle becomes 0 as well.
            r->setHasMultiunit(true);
            r->setMuHeight(source->muHeight());
            r->setMuDiameter(source->muDiameter());
            r->setMuAngle(0.0);
        }
        changed << it.key();
    }
    announce(changed);
    return true;
}

void RecordEditor::applyTcmuHeightToAll(double height) {
    QStringList changed;
    // Walks the live map without a copy, which works because the notification is posted only after
    // the loop; posting inside it would let an observer change the map during the iteration.
    for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
        if (!it.value() || !it.value()->containsImplant() || !it.value()->hasMultiunit()) continue;
        it.value()->setTcmuHeight(height);
        changed << it.key();
    }
    announce(changed);
}

void RecordEditor::applyTcmuDiameterToAll(double diameter) {
    QStringList changed;
    for (auto it = records_.cbegin(); it != records_.cend(); ++it) {
        if (!it.value() || !it.value()->containsImplant() || !it.value()->hasMultiunit()) continue;
        it.value()->setTcmuDiameter(diameter);
        changed << it.key();
    }
    announce(changed);
}

// ---- Defaults ---------------------------------------------------------------------------------------------

void RecordEditor::setDefaultSystem(qint64 implantId) {
    // Built on the first call, even if a catalogue was given, and kept for the life of the
    // process.
    static const MXCatalogueDyn shared;
    current_.setDefaultImplantId(implantId, catalogue_ ? *catalogue_ : shared);
    // Stores the id as it was passed in, even if the record above settled on another system.
    platform::UserDefaults::standard().setInteger(implantId, QString::fromLatin1(kImplantIdKey));
    announceDefault();
}

// A favourite of 4.2 mm gives 0.42 cm, which as a float equals a width of 0.42f, so nothing is
// written. Without that test the stored value would become about 4.1999999, because the float is
// widened before the multiplication. A width of 0 switches the automatic flag on and leaves the
// stored favourite alone.
void RecordEditor::setDefaultWidth(float width) {
    current_.defaultImplantWidth = width;
    MXUserDefaults::setBOOL(width == 0.0f, QString::fromLatin1(kAutoDiameterKey));
    // The diameter typed in the preferences stays as typed: it is stored again only when the width
    // says another.
    if (width > 0.0f && float(MXUserDefaults::favoriteImplantDiameter() / 10.0) != width)
        MXUserDefaults::setDouble(double(width) * 10.0, QString::fromLatin1(kFavoriteDiameterKey));
    announceDefault();
}

void RecordEditor::drillVolumeChanged() { announceDefault(); }

// ---- Quiet edits ------------------------------------------------------------------------------------------

void RecordEditor::startImplant(TransverseViewData& section) {
    TransverseViewData* const r = &section;
    // Exactly 0 means automatic. The flag is derived once and written to both records, so that
    // they agree with the width.
    const bool automatic = current_.defaultImplantWidth == 0.0f;
    r->setImplantId(current_.defaultImplantId);
    r->setImplantWidth(current_.defaultImplantWidth);
    r->setImplantMDAngle(0.0f);
    r->setImplantNumber(QStringLiteral("--"));  // no number yet (MXImplantNumberNull)
    r->setAutoWidth(automatic);
    r->setROIVolume(nullptr);
    // The current implant's record is filled from the section just written, so later edits and the
    // number sheet start from the same id, angle, number and flag.
    current_.implantId = r->implantId();
    current_.MDAngle = 0.0f;
    current_.number = r->implantNumber();
    current_.autoWidth = automatic;
}

void RecordEditor::shiftDown(double dy, const AxisRelativePoints& relativePoints) {
    auto shift = [dy](const ROIPtr& region) {
        if (!region) return;
        // Points are moved in place, so a region passed twice would move twice: with dy = 3, a y
        // of 20 would end at 26 instead of 23.
        for (const MyPointPtr& point : region->points())
            if (point) point->setPoint(QPointF(point->x(), point->y() + dy));
    };
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record) continue;
        // The axis may also be in the region list. It is skipped there and moved on its own below,
        // which covers records that list it and records that do not.
        if (record->roiList())
            for (const ROIPtr& region : *record->roiList())
                if (region != record->parentROI()) shift(region);
        const ROIPtr& axis = record->parentROI();
        if (!axis) continue;
        shift(axis);
        // Has to follow the shift, as the relative points are computed from the axis where it now
        // lies.
        const auto relative = relativePoints(axis);
        if (!relative) {
            platform::logError(QStringLiteral("Error : tvd.parentROI relativePoints is nil"));
            continue;
        }
        // The old pair is cleared only once a new one is in hand, so a failed computation leaves
        // the record with two usable points.
        record->parentROIRelativePoints().clear();
        record->parentROIRelativePoints().push_back(relative->first);
        record->parentROIRelativePoints().push_back(relative->second);
    }
}

// ---- The number sheet ------------------------------------------------------------------------------------

void RecordEditor::setCurrentImplantNumber(const QString& key, const QString& number) {
    current_.number = number;
    // The current section's implant carries the number: its label, mark and the panel show it.
    if (const TransverseViewDataPtr r = record(key); r && r->containsImplant()) r->setImplantNumber(number);
    // Posted without a key even if the key's record was changed too, so changedKeys gives
    // observers an empty list here.
    announceDefault();
}

}  // namespace mx::implant
