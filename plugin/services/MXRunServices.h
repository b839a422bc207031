#pragma once
// What the other subsystems call of the planning run as a whole (implemented by a role of the
// principal class, plugin/hub): the plan's archive and arch positions, the undo history and the menu, the
// workspace's toolbar, the 3D window's opening and the run's implant information panel.
//
// Main thread only, except where a member says otherwise.
#include <QString>

#include "plugin/plan/TransverseViewData.h"

namespace mx {

class MXPluginHub;

class MXRunServices {
public:
    virtual ~MXRunServices() = default;

    // The services of the run `hub` holds (the principal class holds them).
    static MXRunServices& of(MXPluginHub& hub);
    // The running principal class's (null when there is none, see MXPluginHub::plugin).
    static MXRunServices* shared();

    // The run is stopping: its workspace window closes (from the start of the stop until the next
    // run starts).
    virtual bool isClosing() const = 0;

    // ---- The plan's archive ---------------------------------------------------------------------
    // Writes the plan of the current arch position (any thread; a background call writes a snapshot
    // taken on the main thread). True when the objects file was written.
    virtual bool archivePluginObjects() = 0;
    // Asks for the plan of the current arch position to be written soon (throttled).
    virtual void archivePluginObjectsAfterDelay() = 0;
    // Restores into the open 3D view the 3D side of the saved plan of the current arch position.
    virtual void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() = 0;
    // The open 3D view is about to end (sent before it releases anything): the hub keeps its 3D
    // side of the plan for the saves made without a 3D view.
    virtual void srViewWillClose() = 0;
    // Puts back the section records of an implant snapshot of the undo manager (their volumes burn
    // nothing) and the selected key. The snapshot's guide is the implant undo's to put back.
    virtual void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) = 0;
    // The plan holds a section record or a nerve point.
    virtual bool containsObjects() = 0;
    // Clears the plan data of the current arch position (burned volumes are put back first).
    virtual void resetData() = 0;
    // Switches the arch position (the old position's plan is archived first).
    virtual void setCurrentCurvedPathPosition(qint64 position) = 0;
    // Whether the arch curve can be planned on (no node, or planar and plane-measurable); otherwise
    // the curve check's own alert was shown and the answer is false.
    virtual bool isCurvedPathAPlaneCurve() = 0;
    // Moves the transverse section to `position` (0 to 1 along the arch curve).
    virtual void moveTransverseSection(float position) = 0;

    // ---- Undo history and menu ------------------------------------------------------------------
    // Enables and retitles the plug-in's menu items from the planning and 3D state.
    virtual void configureMenuItems() = 0;
    // One step of the undo manager back or forward (a beep when there is none).
    virtual void undo() = 0;
    virtual void redo() = 0;
    // The menu's Undo and Redo items follow the history (queued on the main queue; any thread).
    virtual void configureUndoMenuItems() = 0;
    // A new, empty undo manager (a model change made the history invalid).
    virtual void resetUndoManager() = 0;
    // The Undo and Redo items lose their actions around a long build, and get them back (queued on
    // the main queue; registration goes on meanwhile).
    virtual void disableUndoManager() = 0;
    virtual void enableUndoManager() = 0;
    // Enables the menu's maximise items after a change of the frame-zoom flags.
    virtual void configureMaximizeViewMenuItems() = 0;

    // ---- Toolbar of the workspace ---------------------------------------------------------------
    // Refreshes the images of the toolbar items that show a state (implant panel, cross lines).
    virtual void toolBarUpdate() = 0;
    // The CPR window's implant panel toolbar item shows its "off" image when `disable` is true or
    // the panel is not shown.
    virtual void toolBarUpdateShouldDisable(bool disable) = 0;
    // A host tool was chosen: the plug-in cells of the 2D tool bar go off.
    virtual void didSetOsiriXTool() = 0;

    // ---- Windows of the run ---------------------------------------------------------------------
    // Opens the 3D window 3 s later when the run waits for its first curve.
    virtual void shouldOpenSRView() = 0;
    // Shows the implant information panel when it is hidden, else hides it.
    virtual void toogleImplantInformationPanel() = 0;
    // Opens the host's region window for the implant outline of the current transverse view.
    virtual void implantROIInfo() = 0;
};

}  // namespace mx
