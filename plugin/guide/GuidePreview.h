#pragma once
// The guide's preview in the 3D view: the driver that rebuilds the preview arch, the sleeve rings
// and the guide information after every change of the guide, the arch itself from the current
// nodes, and the guide information. The preview writes the guide's render mode and its one-time
// antagonist colouring through the guide record's editor (guide::RecordEditor) and announces the
// preview shown (previewShown).
//
// Main thread only.
#include <optional>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "plugin/guide/logic/GuideInfo.h"
#include "plugin/guide/logic/Sleeves.h"

class SRView;

namespace mx::guide {

class Preview {
public:
    explicit Preview(SRView* view);
    // The driver (preview: the arch and rings; otherwise the build, which does not exist yet). An
    // undefined guide outside the guide modes is left alone; a missing surface volume is computed
    // and the preview follows when it is ready.
    void generate(bool preview);
    // The arch from the current nodes; null when there is none (a missing surface volume is
    // computed and the preview asked for again when it is ready).
    vtkSmartPointer<vtkPolyData> archFromCurrentNodes(bool preview);
    // The guide information from the arch and the sleeves.
    void updateInfo();
    // The undercut settings the information counts in.
    static UndercutOptions undercutOptions(SRView* view);

private:
    // The sleeve rings of the implants the guide holds, the guide window shown or not (the rings of
    // sections that no longer qualify go); false without an actor registry.
    bool drawSleeveRings();
    // The implants the guide holds and those it goes without (taken once per preview; the view's
    // guide state keeps the names of those left out).
    const SleeveSelection& guideSleeves();

    SRView* view_;
    std::optional<SleeveSelection> sleeves_;
};

}  // namespace mx::guide
