#pragma once
// guide::Queries: what the 3D view shows of the guide (they were SRViewMXAdd::mx_isDrillGuide and
// mx_isDrillGuide3DPoints): the display panel's rows and the preferences ask them.
//
// Main thread only.

#include <QStringList>

#include "plugin/plan/TransverseViewData.h"

class SRView;

namespace mx::guide {

class Queries {
public:
    // A guide with more than one node or a built guide actor (false while the window closes).
    static bool hasGuide(SRView* view);
    // A guide with at least one node.
    static bool hasNodes(SRView* view);
    // The model slot the guide rests on: the working model's when there is one, else the wax-up's
    // (it was SRViewMXAdd::indexOfImportedActorForDrillGuide).
    static int modelSlot(SRView* view);
    // Whether model slot `slot` holds a model.
    static bool hasModel(SRView* view, int slot);
    // The view's jaw (false without the models' services).
    static bool isMaxillary(SRView* view);
    // The plan's section records (empty while the plug-in is off).
    static TransverseViewDataDic records();
    // The keys of those records that hold an implant, sorted (the order of the guide's sleeves).
    static QStringList implantKeys();
};

}  // namespace mx::guide
