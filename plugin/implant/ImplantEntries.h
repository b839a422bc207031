#pragma once
// implant::Entries — the entries of the implant planning on the transverse and panoramic views
// (was the body of MaxillonPluginFilterImplant.cpp): the axis region stored as the current
// section's record, the questions before an edit (drill volume, reset of the plan), the deletion
// of a section's implant with its question, the host's region windows closed, the number sheet;
// and the implant axes on the run's views (implant::AxisEdits with the middle transverse view).
//
// Made on the spot on the run's state. Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/implant/RunRecords.h"

class QWidget;

namespace mx {
class MXPluginHub;
}

namespace mx::implant {

class Entries {
public:
    explicit Entries(MXPluginHub& hub) : hub_(hub) {}

    // The relative coordinates (mm from the middle transverse image's centre) of the region's first
    // two points; nullopt (logged) without a region, when a value is not a number or all four are 0.
    std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePoints(const ROIPtr& roi) const;
    // The two 3D end points (patient mm) of the implant axis of a section: p0 at the platform, p1 at
    // the apex, |p0 p1| = the implant length. False, and nothing written, when the key has no record,
    // the record holds no implant or there is no transverse image.
    bool axisEndPoints(double p0[3], double p1[3], const QString& key) const;
    // Stores `roi` as the implant axis of the current section, relative to the section centre (the
    // section gets a record when it has none; nothing is kept when the axis cannot be stored).
    void saveAxis(const ROIPtr& roi);
    // Asks before an implant edit erases the current section's drill volume; true when the edit
    // may go on (no volume is being computed, or the user agreed and the volume went), false on "No".
    bool drillVolumeQuestion();
    // Asks before the whole plan of the arch position goes ("Reset"); on Yes the plan is cleared.
    void askResetAll();
    // Asks first ("Delete Implant": a sheet on the implant panel while it is shown, else a modal
    // alert); on Yes the key's implant goes, soon after, `whenConfirmed` running just before and
    // `whenDeleted` just after (implant::RecordEditor::deleteImplant announces there).
    void askDeleteImplant(const QString& key, std::function<void()> whenConfirmed = {}, std::function<void()> whenDeleted = {});
    // Deletes the implant of the key (nothing when the guide question is answered No or there is
    // no record); `beforeDeletion` runs once the deletion is sure to happen, `afterDeletion` once
    // the implant went.
    void deleteImplant(const QString& key, std::function<void()> beforeDeletion = {}, std::function<void()> afterDeletion = {});
    // Closes every host region window and colour panel.
    static void closeRegionWindows();
    // The implant number sheet on `window`, offering the numbers that are not in use.
    static void showNumberSheet(QWidget* window, const QStringList& numbersInUse);

private:
    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx::implant
