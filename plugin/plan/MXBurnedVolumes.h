#pragma once
// The drill and hole volumes burned into the CT voxels of the run's series, one per section key:
// the viewer whose voxels were changed and the volume region that changed them. The run keeps the
// list in the curved-reformation workspace's records (cpr::RunRecords::burnedVolumes), apart from
// the section records, so that a volume is put back whatever happens to the record or the regions
// that showed it (reset, curve edit or deletion, arch switch, implant deletion or move, undo and
// redo, and the stop). cpr::DrillVolumes
// builds and reverts the volumes (the other subsystems through MXCprServices); this is only the list.
//
// Main thread only.
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

#include "host/records/ROI.h"
#include "host/records/Viewer2D.h"

namespace mx {

struct MXBurnedVolume {
    QString key;               // the section key the volume was built for
    QPointer<Viewer2D> viewer; // the viewer whose voxels it changed
    ROIPtr region;             // the volume region (the host keeps the replaced values under it)
};

class MXBurnedVolumes {
public:
    bool isEmpty() const { return volumes_.empty(); }
    bool contains(const QString& key) const { return find(key) != nullptr; }
    const MXBurnedVolume* find(const QString& key) const {
        for (const MXBurnedVolume& v : volumes_)
            if (v.key == key) return &v;
        return nullptr;
    }
    const std::vector<MXBurnedVolume>& volumes() const { return volumes_; }
    void add(MXBurnedVolume volume) { volumes_.push_back(std::move(volume)); }
    // Removes and answers the volume of a key (nullopt when there is none).
    std::optional<MXBurnedVolume> take(const QString& key) {
        for (auto it = volumes_.begin(); it != volumes_.end(); ++it) {
            if (it->key != key) continue;
            MXBurnedVolume volume = std::move(*it);
            volumes_.erase(it);
            return volume;
        }
        return std::nullopt;
    }

private:
    std::vector<MXBurnedVolume> volumes_;
};

}  // namespace mx
