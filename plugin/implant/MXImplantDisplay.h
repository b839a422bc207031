#pragma once
// The implant on the middle transverse view: the redisplay of the current section from its record
// (the user's regions, the implant axis rebuilt from its relative points, the outline with its size
// label, then the panoramic mark and the 3D actors), the sizes settled against the bone, the 3D end
// points of an implant's axis, and the handler of "ImplantChanged".
//
// Regions drawn here: the axis (length line commented "Maxillon Implant Guide", green, or
// (230, 110, 86) when the implant is at least as long as the bone under it), the outline (closed
// polygon commented "Maxillon Implant", only while there is no 3D window) and the size label (text
// "#<number>: <width> x <length> mm", yellow), all attached to the view's current image.
//
// An axis is only ever read on the image it belongs to: the axis of another section is rebuilt from
// its relative points on the image shown (all sections share size and spacing), and the automatic
// width of another section's implant is measured on that section's own image.
//
// Made on the spot on the run's state; keeps no state of its own. Main thread only.
#include <QString>

#include "host/records/ROI.h"
#include "plugin/implant/RunRecords.h"

class DCMPix;

namespace mx {

class MXPluginHub;

class MXImplantDisplay {
public:
    explicit MXImplantDisplay(MXPluginHub& hub) : hub_(hub) {}

    // Redisplays the current section on the middle transverse view (nothing while the run closes).
    void loadROIfromDIC();
    // Draws the outline, the axis colouring and the label of the key's implant.
    void displayImplantOnTransverseViewForTspKey(const QString& key);
    // Rebuilds the key's axis region from its relative points on the view's current image.
    void recomputeParentROIForTspKey(const QString& key);
    // A new axis region from the key's relative points on the view's current image, kept nowhere
    // (null without record, relative points or image).
    ROIPtr axisOnCurrentImageForTspKey(const QString& key) const;
    // Settles the automatic width and the length of the key's implant with the catalogue; for the
    // current section the current implant's width and length follow.
    void normalizeImplantDimensionsForKey(const QString& key);
    // The 3D end points (patient mm) of the implant's axis: p0 at the platform, p1 at the apex,
    // |p0 p1| the implant length. False without record, implant or axis region.
    bool computeP0(double p0[3], double p1[3], const QString& key) const;
    void displayImplantOnSRViewForTspKey(const QString& key);
    void deleteOldImplantsOnSRView();
    // "ImplantChanged" with the key of the changed implant, or an empty key for none.
    void implantDidChange(const QString& key);
    void checkMutliUnitIsAllowed();

private:
    // The image of the section at `position` as the middle transverse view would show it.
    std::shared_ptr<DCMPix> sectionImage(float position) const;

    // The implant planning's records of the run.
    implant::RunRecords& runRecords() const { return implant::RunRecords::of(hub_); }

    MXPluginHub& hub_;
};

}  // namespace mx
