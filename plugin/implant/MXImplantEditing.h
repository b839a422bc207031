#pragma once
// Editing placed implants: moving the axis on its transverse section, turning it end for end,
// moving an implant along the arch (tested against its neighbours), tilting it bucco-lingually (BL,
// within +-89.9 degrees) or mesio-distally (MD, within +-60 degrees), giving it a new length and
// making other implants parallel to one. None of these takes an undo snapshot or announces the
// change: implant::RecordEditor, which asks for them (implant::runEditor), does both.
//
// Units: moves on the transverse view in pixels of the transverse image, along the arch in fractions
// of the curve (the section position unit), angles in degrees, lengths asked for in millimetres.
//
// Moves along the arch never take another implant's place: a move onto a section whose record holds
// an implant is refused (with an alert); the regions of a record without implant join the moved
// implant. A burned drill or hole volume of the moved implant is put back first (it was built for
// the old place).
//
// Made on the spot on the run's state; keeps no state of its own. Main thread only.
#include <QString>
#include <QStringList>

#include "plugin/implant/RunRecords.h"

namespace mx {

class MXPluginHub;

class MXImplantEditing {
public:
    explicit MXImplantEditing(MXPluginHub& hub) : hub_(hub) {}

    // The current implant's axis moved by `distance` pixels across (x) or along (y) the image.
    void moveXTransverseViewRoiWithDistance(float distance);
    void moveYTransverseViewRoiWithDistance(float distance);
    // The current implant's axis turned end for end.
    void flip();
    // The current implant moved along the arch by `step` (keyboard); false when refused.
    bool moveXCPRViewRoisWithDistance(float step);
    // The key's implant moved along the arch by `step` (information panel): its new key, empty when
    // refused.
    QString moveXCPRViewRoisWithDistance(const QString& key, float step);
    // A record (with or without implant) next to the current one, in the direction of the move,
    // would lie closer than 5 mm along the arch.
    bool objectFromCurrentImplantAtTspDistance(float step) const;
    // The implant next to the key's one, in the direction of the move, would come closer than 1 mm
    // side to side.
    bool collisionWithImplantFromTspKey(const QString& key, float step) const;
    // Tilts of the current implant, and of the key's.
    void rotateImplantWithDeltaBLAngle(float delta);
    void rotateImplantWithDeltaMDAngle(float delta);
    void rotateImplantWithDeltaBLAngle(const QString& key, float delta);
    void rotateImplantWithDeltaMDAngle(const QString& key, float delta);
    // The same for a caller that has asked the guide question itself (asked = true: not again).
    void rotateImplantWithDeltaBLAngle(const QString& key, float delta, bool guideAsked);
    void rotateImplantWithDeltaMDAngle(const QString& key, float delta, bool guideAsked);
    // A new length (mm) for the key's implant, and for the current one.
    void setImplantLengthInMm(const QString& key, float length);
    void setImplantLengthInMm(float length);
    // Every eligible implant takes the direction of the key's implant, keeping its entry point and
    // length. Each implant is changed only once its guide question (if any) was answered Yes. The
    // keys of the implants changed.
    QStringList parallelizeImplantsToImplantAtKey(const QString& key);
    // The axis region on the transverse view takes the points of the saved previous axis.
    void previousParentROIrecup();

private:
    void moveTransverseViewRoi(double dx, double dy);
    bool neighbour(const QString& key, float step, float* neighbourPosition, QString* neighbourKey) const;
    // Refuses (with an alert) a move onto `target` when another record there holds an implant.
    bool targetHoldsAnotherImplant(const QString& target, const QString& moving) const;
    void rotateBL(const QString& key, float delta, bool askGuide);
    void rotateMD(const QString& key, float delta, bool askGuide);

    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
