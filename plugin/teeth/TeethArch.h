#pragma once
// teeth::Arch: the arch of teeth along the tooth-arch curve: the rebuild from the teeth-path points,
// the layout of the teeth on the 15-node curve and the deletion of the arch; the editor of the arch
// record, whose edits lay the view's arch teeth out anew.
//
// Main thread only. Made on the spot on the view: teeth::Arch(view).
#include <QVariantList>

#include "plugin/teeth/logic/RecordEditor.h"

class SRView;

namespace mx::teeth {

class Arch {
public:
    explicit Arch(SRView* view);

    // The editor of the view's arch record: its undo snapshots are the arch's, and each edit of the
    // arch of teeth, once the record changed, rebuilds the arch from the teeth-path points (while
    // the view's workspace runs, MXTeethViewState::archFollowsEdits), then announces Changed for
    // the view. With `atPress` (the edit is the press that starts a slider's drag) the rebuild
    // takes the arch snapshot: one snapshot for a whole drag.
    RecordEditor editor(bool atPress = false) const;

    // Rebuilds the tooth-arch curve from the teeth-path points (platform::Point3D values) and lays
    // out the arch's teeth along it; with `registerUndo` a "3D Tooth Arch Change" snapshot first.
    void buildTeethCurvedPathWithPoints(const QVariantList& points, bool registerUndo);
    // Lays out `numberOfTeeth` teeth of one jaw along the arch record's 15-node curve.
    void addTeeth(int numberOfTeeth, bool maxillary);
    // Deletes the arch: the teeth-path points (with their own undo step), then an arch snapshot
    // (the record as it was, without points), the record's settings back to their defaults (custom
    // positions cleared), every tooth and the gum bar; the point entry ends. Undo installs the
    // record as it was, then the points, which lay the arch out again; redo leaves no arch teeth.
    void deleteToothPath();

private:
    SRView* view_;
};

}  // namespace mx::teeth
