#pragma once
// The plug-in's extension of the host 3D window controller (SRController): surface presets, the
// plug-in's 3D tool number and the actions of the 3D window's toolbar matrices. Made on the spot on
// the controller: SRControllerMXAdd(controller).surfacePresetBone(). It holds nothing itself; the
// tool numbers live in the state of the controller's view (MXSRViewPlanState).
//
// Toolbar actions take the sending button matrix and read the tag of its selected cell; a null
// sender, or a tag not listed, does nothing.
//
// Main thread only.
#include <QString>

class ButtonMatrix;
class SRController;

namespace mx {

// Identifier of the toolbar item whose matrix holds the 3D tools.
inline constexpr char MXSRMiniTbTools[] = "MXSRMiniTbTools";

// 3D tool numbers of the plug-in (below 100: host tools of the 3D view).
inline constexpr long MXSRToolRuler = 100;
inline constexpr long MXSRToolTooth = 101;
inline constexpr long MXSRToolDrillGuide = 102;
inline constexpr long MXSRToolGlassBall = 103;
inline constexpr long MXSRToolSmileLine = 104;
inline constexpr long MXSRToolOcclusalPoint = 105;
inline constexpr long MXSRToolTeethPath = 106;
inline constexpr long MXSRToolOrthodonticRuler = 107;

class SRControllerMXAdd {
public:
    explicit SRControllerMXAdd(SRController* controller);

    SRController* controller() const { return controller_; }

    // ---- Surface presets: set the surface settings, store them (_mx_saveSettings) and rebuild the
    // surfaces. ----
    // Bone 500 and teeth 1100, both white and opaque; resolution 0.6, decimation 0.2, smoothing 10.
    void surfacePresetDefault();
    // Bone 450, white and opaque, teeth off; resolution 0.5, decimation 0.2, smoothing 10.
    void surfacePresetBone();
    // Bone 500 and teeth 1200, both white and opaque; resolution 0.5, decimation 0.2, smoothing 10.
    void surfacePresetArtifacts();
    // One surface at -550, white and opaque, second off; resolution 1.0, decimation 0.1; smoothing
    // unchanged.
    void surfacePresetDuplicate();
    // Stores the 13 surface settings under their names in the controller's settings (its blending
    // settings while its fusion settings flag is set).
    void _mx_saveSettings();

    // ---- 3D tools ----
    // Makes 3D tool `tool` current. Nothing when it is the tool set last. Below 100 (and not
    // negative) it becomes the view's host tool; from 100 on the plug-in tool would start (its panel
    // or mode is not available yet, logged) and the view takes the host's 3D point tool (16). A
    // negative number changes no host tool. The number is then stored.
    void mx_setMxCurrentTool(long tool);
    // The current 3D tool: the stored number when above 0, else the tag selected in the tools matrix
    // of the current toolbar ("MXSRMiniTbTools"), else -1.
    long mx_getMXCurrentTool();
    // Selects a tool as if its button was pressed: stores the number; 105 only makes the host's 3D
    // point tool current; any other number selects the cell with that tag in every tools matrix of
    // the current toolbar (when it has one) and makes the tool current (mx_setMxCurrentTool).
    void mx_selectToolsMatrixCellWithTag(int tag);

    // ---- Toolbar actions ----
    // Any tag t: mx_setMxCurrentTool(t).
    void mx_setDefaultTool(ButtonMatrix* sender);
    // 1: matching pair 0, then view mode 3; 2: matching pair 1, then view mode 3; 3: view mode 1;
    // 20: view mode 2.
    void mx_setMode(ButtonMatrix* sender);
    // 0: axial view, 1: coronal, 2: sagittal, 3: opposite sagittal (the host view's axView, coView,
    // saView, saViewOpposite), 9: opposite axial (SRViewMXAdd::mx_axViewOpposite).
    void mx_setOrientation(ButtonMatrix* sender);
    // 1: cycles the opacity of the iso-surfaces 1 -> 0.2 -> 0 -> 1 (_toggleIsoSurfaceTransparency);
    // 2, 3, 4: the working model's, wax-up's and antagonist's opacity (not available yet, logged);
    // then, for every tag, the view's opacity preset becomes 0.
    void mx_toggleTransparency(ButtonMatrix* sender);
    // 1: the display panel; 2: the implant information panel (not available yet from here, logged);
    // 3: the tooth window (SRViewMXTooth::openAddToothWindowController).
    void mx_miniTool(ButtonMatrix* sender);

    // The iso-surface opacity cycle: from the first surface's opacity (the second's when there is no
    // first; nothing without either), the next of 1 -> 0.2 -> 0 -> 1 goes to both surfaces and to
    // the controller's first transparency setting.
    void _toggleIsoSurfaceTransparency();

private:
    SRController* controller_;
};

}  // namespace mx
