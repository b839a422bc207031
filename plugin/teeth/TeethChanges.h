#pragma once
// teeth::ToothChanges: the single teeth's properties (what the plan archive keeps of them) and the
// "Tooth Change" undo step's snapshot: taken from the view and installed again.
//
// Main thread only. Made on the spot on the view: teeth::ToothChanges(view).
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

class SRView;

namespace mx {

class MX3DTeeth;

namespace teeth {

// What a "Tooth Change" undo step gives back: the single teeth's properties, the scale of new
// teeth and, while arch teeth are shown, the arch as it stands (a copy of its record with the
// custom positions, the teeth-path points and each arch tooth's own pose, in arch order).
struct ToothChange {
    std::optional<QVariantMap> singleTeeth;
    std::array<double, 3> toothScale{1.1, 1.1, 1.1};
    std::shared_ptr<MX3DTeeth> arch;  // null without arch teeth
    QVariantList archPoints;
    QList<QList<double>> archPoses;
};

class ToothChanges {
public:
    explicit ToothChanges(SRView* view);

    // The properties of every tooth actor under "<index>-<shape number>": ten numbers (position,
    // orientation in degrees, scale, then 1 for the selected tooth, or for the previously
    // selected one when none is selected). None without the tooth lists or when their lengths
    // differ; empty without teeth.
    std::optional<QVariantMap> getAllToothPropsDictionary() const;
    // Deletes every single tooth (the arch's teeth stay), then places one tooth per entry (the shape
    // number after the first "-" of the key, at the entry's pose); the flagged tooth, else the last
    // placed, is selected. An entry without value ends the loop; a tooth that cannot be placed is
    // skipped.
    void restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props);

    ToothChange toothChangeSnapshot() const;
    // Installs a snapshot: the arch laid out again from its record and points with each tooth at
    // the pose it had (arch teeth that were not there go), the scale of new teeth, the single
    // teeth; the flagged tooth is selected.
    void restoreToothChange(const ToothChange& change);

private:
    SRView* view_;
};

}  // namespace teeth
}  // namespace mx
