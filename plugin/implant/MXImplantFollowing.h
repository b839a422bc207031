#pragma once
// Following the transverse section along the arch: whatever moves the CPR controller's section
// position, the current section follows. A move of less than half the current implant's width (1 mm
// without implant) from the current record's own position keeps the current section; otherwise the
// new section's record becomes current, its implant (or the default implant) becomes the run's
// current implant (implant::RunRecords::currentImplant), the section is redisplayed and its implant
// selected on every view.
//
// Made on the spot on the run's state; keeps no state of its own. Main thread only.
#include <QString>

#include "plugin/implant/RunRecords.h"

namespace mx {

class MXPluginHub;
class TransverseViewData;

class MXImplantFollowing {
public:
    explicit MXImplantFollowing(MXPluginHub& hub) : hub_(hub) {}

    // The CPR controller's section position changed.
    void transverseSectionPositionDidChange();
    // Moves the section to `position` (0..1) through the panoramic view's curve.
    void moveTransverseSection(float position);
    // Moves the section onto the implant of the key's record (its exact position); nothing for a
    // record without implant.
    void moveTspToImplantAtTspKey(const QString& key);
    // Makes the section of the current key (ftspKey) current: its section and mark records, its
    // implant (or the default implant) as the current implant, the section redisplayed and its
    // implant selected on the panoramic view and in the 3D view.
    void loadCurrentSection();
    // Makes the record's implant the current implant (the default implant for none): system, width,
    // length, angles, number, volume region, automatic width and jaw. With `archive`, a section with
    // an implant asks for the plan to be written soon.
    void loadCurrentImplant(const TransverseViewData* record, bool archive = true);

private:
    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
