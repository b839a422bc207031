#pragma once
// What the other subsystems call of the implant planning (implemented in plugin/implant, which
// registers its implementation when the plug-in library loads): the state of the current implant,
// which the drill and hole volumes are built for, the implant information panel, the section records
// and the current section of a run, and the implant marks and axes of a run. The members that take a
// hub act on that hub's run; the run's current implant, section records, current section and
// selection are the implant folder's (implant::RunRecords), and the other folders read and edit them
// here.
//
// Main thread only.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/plan/TransverseViewData.h"

class QWidget;

namespace mx {

class MXPluginHub;

class MXImplantServices {
public:
    virtual ~MXImplantServices() = default;

    // The registered implementation (null when the implant subsystem is not part of the library).
    static MXImplantServices* shared();
    static void setShared(MXImplantServices* services);

    // Registers an undo snapshot of the implants with the run's undo manager; a sender (the guide
    // window's sleeve fields) names the step "Undo Drill Sleeve Change".
    virtual void registerUndoImplantFromSender(const void* sender) const { (void)sender; }

    // The current implant of `hub`'s run: its width (diameter) and length in cm and its mesio-distal
    // angle (degrees).
    virtual float currentImplantWidth(MXPluginHub& hub) const = 0;
    virtual float currentImplantLength(MXPluginHub& hub) const = 0;
    virtual float currentMDAngle(MXPluginHub& hub) const = 0;
    // The drill or hole volume region burned for the current implant of `hub`'s run (null when none).
    virtual ROIPtr currentROIVolume(MXPluginHub& hub) const = 0;
    virtual void setCurrentROIVolume(MXPluginHub& hub, ROIPtr region) const = 0;
    // The current implant's drill or hole volume was burned or erased: the implant's editor
    // announces it ("ImplantChanged", the implant's one announcement).
    virtual void drillVolumeChanged(MXPluginHub& hub) const = 0;
    // The implant information panel of the run: whether its window is shown, and closing it.
    virtual bool isImplantInfoPanelVisible() const = 0;
    virtual void closeImplantInfoPanel() const = 0;

    // ---- Section records and the current section of a run ------------------------------------------
    // The section records by section key, to read: the implant feature's record editor
    // (implant::RecordEditor) is their one writer, and the other features ask it for their edits
    // through the named edits below.
    virtual const TransverseViewDataDic& sectionRecords(MXPluginHub& hub) const = 0;
    // The arch curve moved in height: every section record's regions and implant axis move `dy`
    // pixels down their images (implant::RecordEditor::shiftDown; the curve's move shows them).
    virtual void shiftSectionsDown(MXPluginHub& hub, double dy) const = 0;
    // The current section's rounded position and its key (0 and empty before the first section).
    virtual float currentSection(MXPluginHub& hub) const = 0;
    virtual QString currentSectionKey(MXPluginHub& hub) const = 0;
    // The key of the section whose implant the implant panel selected (empty when none).
    virtual QString selectedSectionKey(MXPluginHub& hub) const = 0;

    // ---- Implant marks and axes of a run -----------------------------------------------------------
    // Redraws the implant marks of the panoramic view, section by section.
    virtual void cprViewRoiRefresh(MXPluginHub& hub) const = 0;
    // Redraws the current section's regions on the middle transverse view.
    virtual void loadROIfromDIC(MXPluginHub& hub) const = 0;
    // The panoramic row of a transverse image row `y` (of `roi`'s image, else the middle transverse
    // view's), by its distance from the image centre.
    virtual float yCprViewFromYTransverseView(MXPluginHub& hub, float y, const ROIPtr& roi) const = 0;
    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) when a value is not a number or all four are 0.
    virtual std::optional<std::pair<platform::Point2D, platform::Point2D>> relativePointsForRoi(MXPluginHub& hub,
                                                                                                const ROIPtr& roi) const = 0;
    // The two 3D end points (patient mm) of the implant axis of a section: p0 at the platform, p1 at
    // the apex, |p0 p1| = the implant length. False, and nothing written, when the key has no
    // record or the record holds no implant.
    virtual bool computeP0(MXPluginHub& hub, double p0[3], double p1[3], const QString& key) const = 0;
    // Commands of the transverse view's menu: the current implant's axis reversed; the implant
    // number sheet on `window`, offering the numbers that are not in use.
    virtual void flip(MXPluginHub& hub) const = 0;
    virtual void showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) const = 0;
};

}  // namespace mx
