// The 3D side of the planning archives: the objects the 3D view holds (teeth, tooth path, smile
// line, markers, rulers, the surgical guide, model locks, the jaw, the articulator).
#include "plugin/core/MaxillonPluginFilter.h"

namespace mx {

void MaxillonPluginFilter::append3DPluginObjectsEntries(std::vector<std::pair<QString, QVariant>>& entries, bool snapshot) {
    (void)entries;
    (void)snapshot;
}

void MaxillonPluginFilter::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {}

}  // namespace mx
