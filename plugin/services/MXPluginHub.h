#pragma once
// The principal class as the subsystems see it: the state of one planning run (host objects,
// containers, selection, flags) and the services of the hub that other subsystems call. The
// principal class (MaxillonPluginFilter, plugin/hub) derives from it and fills it in; subsystems
// include this header, never the principal class's own.
//
// The run's containers are keyed by the section key of a transverse section: the section position
// along the arch curve rounded to two decimals, formatted "%f" (ftspKeyWithFtsp).
//
// Main thread only, except where a member says otherwise.
#include <QMainWindow>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/plugins/PluginFilter.h"
#include "host/surface/SRController.h"
#include "host/view2d/MyPoint.h"
#include "host/view2d/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXBurnedVolumes.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"

class CPRCurvedPath;
class CPRStraightenedView;
class SRView;

namespace mx {

class MXArticulator;
class MXDrillGuide;
class MXImplantInfoWindowController;

class MXPluginHub : public PluginFilter {
public:
    ~MXPluginHub() override;

    // The running principal class: the instance the host registered under the bundle's first menu
    // title, looked up once at the first call (null for the life of the process when that failed).
    static MXPluginHub* plugin();
    // A planning run is active.
    static bool isPluginON();
    // The section key of a section position: rounded half away from zero to two decimals, "%f".
    static QString ftspKeyWithFtsp(float ftsp);
    // "#0.00" with a point as decimal separator whatever the user's locale.
    static QString formatFloat(float value);

    // ---- Services of the hub ------------------------------------------------------------------
    // Writes the plan of the current arch position (any thread; a background call writes a snapshot
    // taken on the main thread). True when the objects file was written.
    virtual bool archivePluginObjects() = 0;
    // Restores into the open 3D view the 3D side of the saved plan of the current arch position.
    virtual void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() = 0;
    // The open 3D view is about to end (sent before it releases anything): the hub keeps its 3D
    // side of the plan for the saves made without a 3D view.
    virtual void srViewWillClose() = 0;
    // Puts back the section records of an implant snapshot of the undo manager (their volumes burn
    // nothing) and the selected key. The snapshot's guide is the implant undo's to put back.
    virtual void restoreTVDWithTVD(const TransverseViewDataDic& records, const QString& key) = 0;
    // Enables and retitles the plug-in's menu items from the planning and 3D state.
    virtual void configureMenuItems() = 0;
    // Redraws the implant marks of the panoramic view, section by section.
    virtual void cprViewRoiRefresh() = 0;
    // Draws the nerve canals of the current arch position in the 3D view.
    virtual void render3DNerves() = 0;
    // Shows the implant information panel when it is hidden, else hides it.
    virtual void toogleImplantInformationPanel() = 0;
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
    // Moves the transverse section to `position` (0 to 1 along the arch curve).
    virtual void moveTransverseSection(float position) = 0;
    // Shows on the transverse views the outline of the model being matched (matching mode only).
    virtual void displayTransverseViewICPModelUniqueOutline() = 0;
    // Removes that outline from the transverse view.
    virtual void deleteTransverseViewICPModelOutline() = 0;
    // The two 3D end points (patient mm) of the implant axis of a section: p0 at the platform, p1 at
    // the apex, |p0 p1| = the implant length. False, and nothing written, when the key has no
    // record or the record holds no implant.
    virtual bool computeP0(double p0[3], double p1[3], const QString& key) = 0;

    // ---- Services of the hub for the implant planning -----------------------------------------
    // Whether the arch curve can be planned on (no node, or planar and plane-measurable); otherwise
    // the curve check's own alert was shown and the answer is false.
    virtual bool isCurvedPathAPlaneCurve() = 0;
    // True when no built guide would be lost by an implant edit, or the user agreed to lose it
    // (asked of the guide's services).
    virtual bool checkDrillGuideRenderingAllowsEditing();
    // Asks for the plan of the current arch position to be written soon (throttled).
    virtual void _archivePluginObjectsAfterDelay() = 0;
    // Closes every host region information window.
    virtual void _closeAllRoiInfoPanels() = 0;
    // The implant information panel of the run (null until it was first shown).
    virtual MXImplantInfoWindowController* implantInfoWindowController() const = 0;
    // The plug-in tool in use: 1000 a host tool, 1001 implant, 1002 and 1003 the nerve points.
    virtual int currentMXTool() const = 0;
    // The CPR window's transverse zoom flag: a zoom of the transverse views is under way.
    virtual bool transverseViewIsZooming() const = 0;
    virtual void setTransverseViewIsZooming(bool flag) = 0;
    // The 3D view of the run; each does nothing while there is no 3D window. An implant body from
    // p0 (platform) to p1 (apex), patient mm, of `radius` mm, colour components 0..1.
    virtual void renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius,
                                     float red, float green, float blue) = 0;
    virtual void deleteImplantActorsForKey(const QString& key) = 0;
    virtual void selectImplantIn3DView(const QString& key) = 0;
    // The guide's preview follows the implants (the guide's services; nothing without a 3D window).
    virtual void generateDrillGuideForPreview();
    virtual void render3DTspPlane() = 0;
    // Cuts of the 3D models and implants drawn on the middle transverse view.
    virtual void _displayTransverseViewModelOutlines() = 0;
    virtual void _displayTransverseViewImplantOutline() = 0;
    // The cut of model slot `slot` (0..3) on the middle transverse view, from its cache / computed
    // now; its regions go when there is none.
    virtual void displayTransverseViewOutlineForModelAtIndex(int slot) = 0;
    virtual void displayTransverseViewUniqueOutlineForModelAtIndex(int slot) = 0;
    // The nerve canals: the current section's nerve points on the middle transverse view, the
    // canals on the panoramic view.
    virtual void drawDynamicNervePoint() = 0;
    virtual void _displayNerveCurvesOnCprView() = 0;
    // Redraws the current section's regions on the middle transverse view.
    virtual void loadROIfromDIC() = 0;
    // The panoramic row of a transverse image row `y` (of `roi`'s image, else the middle transverse
    // view's), by its distance from the image centre.
    virtual float yCprViewFromYTransverseView(float y, const ROIPtr& roi) const = 0;
    // Draws in the 3D view the canal of one side's 3D points (the run's left or right container):
    // a tube through two points or more, else none.
    virtual void render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& side3D) = 0;
    // The relative coordinates (mm from the transverse image centre) of the region's first two
    // points; nullopt (logged) when a value is not a number or all four are 0.
    virtual std::optional<std::pair<platform::Point2D, platform::Point2D>> _relativePointsForRoi(const ROIPtr& roi) const = 0;
    // Commands of the transverse view's menu: the current implant's axis reversed; the implant
    // information panel shown or hidden (above); the implant number sheet on `window`, offering the numbers
    // that are not in use.
    virtual void flip() = 0;
    virtual void showImplantNumberSheet(QWidget* window, const QStringList& numbersInUse) = 0;

    // ---- Services of the hub for the curved-reformation window's extensions -------------------
    // Refreshes the images of the toolbar items that show a state (implant panel, cross lines).
    virtual void toolBarUpdate() = 0;
    // A host tool was chosen: the plug-in cells of the 2D tool bar go off.
    virtual void didSetOsiriXTool() = 0;
    // Enables the menu's maximise items after a change of the frame-zoom flags.
    virtual void configureMaximizeViewMenuItems() = 0;
    // Opens the 3D window 3 s later when the run waits for its first curve.
    virtual void shouldOpenSRView() = 0;
    // The plan holds a section record or a nerve point.
    virtual bool containsObjects() = 0;
    // Clears the plan data of the current arch position (burned volumes are put back first).
    virtual void resetData() = 0;
    // The nerve canals: a point of the current section (image pixels of the middle transverse
    // view; the demo adds its canals so; cpr calls cpr::NerveMarks, which also removes a
    // section's point and deletes a whole canal).
    virtual void addNervePointLeft(const MyPoint& point) = 0;
    virtual void addNervePointRight(const MyPoint& point) = 0;
    // A move of the curve upwards by a relative height of the MPR images (so that moving by -r
    // lowers the curve's place, cpr::CurveMove::relativeHeight, by r).
    virtual void moveCurvedPathRelative(float relativeHeight) = 0;
    // Switches the arch position (the old position's plan is archived first).
    virtual void setCurrentCurvedPathPosition(qint64 position) = 0;
    // ---- Services of the hub for the implant information panel --------------------------------
    // Asks whether a burned drill volume of the current implant may go (and removes it on Yes):
    // true when the edit may go on.
    virtual bool roiEditingWarning() = 0;
    // Asks first ("Delete Implant"); on Yes runs `whenConfirmed` (when given) just before the
    // implant of the key is deleted.
    virtual void deleteImplantParentROIForTspKey(const QString& tspKey, std::function<void()> whenConfirmed = {}) = 0;
    // Opens the host's region window for the implant outline of the current transverse view.
    virtual void implantROIInfo() = 0;
    // The CPR window's implant panel toolbar item shows its "off" image when `disable` is true or
    // the panel is not shown.
    virtual void toolBarUpdateShouldDisable(bool disable) = 0;
    // The 3D view of the run; each does nothing while there is no 3D window.
    virtual void deleteDrillSleeveActorForKey(const QString& key) = 0;
    virtual void setImplantTubeActorsOpacity(double opacity) = 0;

    // ---- Host objects of the run --------------------------------------------------------------
    CPRController* cprController() const { return cprController_.data(); }
    QMainWindow* window() const { return window_.data(); }
    CPRView* cprView() const { return cprView_.data(); }
    CPRTransverseView* transverseView() const { return transverseView_.data(); }
    // Binds the middle transverse view and the panoramic pane (at the first draw of the former).
    void bindPlanningViews(CPRTransverseView* transverseView, CPRView* cprView) {
        transverseView_ = transverseView;
        cprView_ = cprView;
    }
    // The panoramic (straightened) view: the bound pane's, else the CPR controller's; null without one.
    CPRStraightenedView* panoramicView() const;
    // The CPR controller's arch curve (always the controller's current one; null without a run).
    CPRCurvedPath* curvedPath() const;
    // The curve of the middle transverse view (null without that view).
    CPRCurvedPath* transverseViewCurvedPath() const;
    SRController* srController() const { return srController_.data(); }
    void setSrController(SRController* controller) { srController_ = controller; }
    // The 3D view of the run's 3D window; null while there is no 3D window.
    SRView* getSRView() const;
    MXCatalogueDyn* catalogue() const { return catalogue_.get(); }
    MXUndoManager* undoManager() const { return undoManager_.get(); }
    MXArticulator* articulator() const { return articulator_; }
    void setArticulator(MXArticulator* articulator) { articulator_ = articulator; }

    // ---- Containers of the run ----------------------------------------------------------------
    TransverseViewDataDic& transverseViewDataDic() { return transverseViewDataDic_; }
    TransverseViewDataPtr transverseViewData() const { return transverseViewData_; }
    void setTransverseViewData(TransverseViewDataPtr record) { transverseViewData_ = std::move(record); }
    QMap<QString, CPRViewDataPtr>& cprViewDataDic() { return cprViewDataDic_; }
    // The panoramic mark record of the current section, null when none.
    CPRViewDataPtr cprViewData() const { return cprViewData_; }
    void setCprViewData(CPRViewDataPtr record) { cprViewData_ = std::move(record); }
    QMap<QString, platform::Point2D>& nervePointDicLeft() { return nervePointDicLeft_; }
    QMap<QString, platform::Point2D>& nervePointDicRight() { return nervePointDicRight_; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicLeft() { return nerve3DPointsDicLeft_; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicRight() { return nerve3DPointsDicRight_; }
    const QMap<QString, float>& nerveRadiusDic() const { return nerveRadiusDic_; }
    QMap<QString, float>& mutableNerveRadiusDic() { return nerveRadiusDic_; }
    QVariantMap& modelsDictionary() { return modelsDictionary_; }
    QVariantList& clippingPlanePositionArray() { return clippingPlanePositionArray_; }
    QStringList& implant3DKeysToDelete() { return implant3DKeysToDelete_; }
    QStringList& implantCprViewKeysToDelete() { return implantCprViewKeysToDelete_; }
    // The drill and hole volumes burned into the run's series.
    MXBurnedVolumes& burnedVolumes() { return burnedVolumes_; }
    bool containersExist() const { return containersExist_; }

    // ---- Selection and view state -------------------------------------------------------------
    float ftsp() const { return ftsp_; }
    QString ftspKey() const { return ftspKey_; }
    // Makes `key` (the key of the rounded position `ftsp`) the current section's.
    void setFtsp(float ftsp, const QString& key) {
        ftsp_ = ftsp;
        ftspKey_ = key;
    }
    // The number of the next point mark of the panoramic view ("M1", "M2", ... for the run).
    int nextMeasureCount() { return ++measureCount_; }
    void setTransverseSectionPosition(float position) { transverseSectionPosition_ = position; }
    float transverseSectionPosition() const { return transverseSectionPosition_; }
    qint64 currentCurvedPathPosition() const { return currentCurvedPathPosition_; }
    QString selectedFtspKey() const { return selectedFtspKey_; }
    void setSelectedFtspKey(const QString& key) { selectedFtspKey_ = key; }
    qint64 indexOfSelectedImplant() const { return indexOfSelectedImplant_; }
    void setIndexOfSelectedImplant(qint64 index) { indexOfSelectedImplant_ = index; }
    bool XFlipped() const { return XFlipped_; }
    bool YFlipped() const { return YFlipped_; }
    void setYFlipped(bool flag) { YFlipped_ = flag; }
    float transverseViewOriginX() const { return transverseViewOriginX_; }
    void setTransverseViewOriginX(float x) { transverseViewOriginX_ = x; }
    QString mxUniqueFileName() const { return mxUniqueFileName_; }
    qint32 sessionId() const { return sessionId_; }

    // ---- Flags --------------------------------------------------------------------------------
    bool isOsiriX() const { return isOsiriX_; }
    bool isClosing() const { return isClosing_; }
    bool isRestoringTVD() const { return isRestoringTVD_; }
    bool ROIVolumeIsComputing() const { return ROIVolumeIsComputing_; }
    void setROIVolumeIsComputing(bool flag) { ROIVolumeIsComputing_ = flag; }
    bool topTransverseViewDidDrag() const { return topTransverseViewDidDrag_; }
    void setTopTransverseViewDidDrag(bool flag) { topTransverseViewDidDrag_ = flag; }
    bool middleTransverseViewDidDrag() const { return middleTransverseViewDidDrag_; }
    void setMiddleTransverseViewDidDrag(bool flag) { middleTransverseViewDidDrag_ = flag; }
    bool bottomTransverseViewDidDrag() const { return bottomTransverseViewDidDrag_; }
    void setBottomTransverseViewDidDrag(bool flag) { bottomTransverseViewDidDrag_ = flag; }
    bool shouldRestoreCurvedPath() const { return shouldRestoreCurvedPath_; }
    void setShouldRestoreCurvedPath(bool flag) { shouldRestoreCurvedPath_ = flag; }
    bool srWindowDidMiniaturized() const { return srWindowDidMiniaturized_; }
    void setSrWindowDidMiniaturized(bool flag) { srWindowDidMiniaturized_ = flag; }
    bool shouldOpenSRViewAfterCurvedPathEdit() const { return shouldOpenSRViewAfterCurvedPathEdit_; }
    void setShouldOpenSRViewAfterCurvedPathEdit(bool flag) { shouldOpenSRViewAfterCurvedPathEdit_ = flag; }
    bool checkClippedIsoSurface() const { return checkClippedIsoSurface_; }
    bool nerveRadiusIsDragged() const { return nerveRadiusIsDragged_; }
    void setNerveRadiusIsDragged(bool flag) { nerveRadiusIsDragged_ = flag; }
    bool curvedPathIsMovingOnZAxis() const { return curvedPathIsMovingOnZAxis_; }
    void setCurvedPathIsMovingOnZAxis(bool flag) { curvedPathIsMovingOnZAxis_ = flag; }
    // The panoramic marks are being rebuilt (the region-removed handler ignores the host's removals).
    bool isRoiRefreshing() const { return isRoiRefreshing_; }
    void setIsRoiRefreshing(bool flag) { isRoiRefreshing_ = flag; }

protected:
    MXPluginHub() = default;

    // Host objects of the run.
    QPointer<CPRController> cprController_;
    QPointer<QMainWindow> window_;
    QPointer<CPRView> cprView_;
    QPointer<CPRTransverseView> transverseView_;
    QPointer<SRController> srController_;
    std::unique_ptr<MXCatalogueDyn> catalogue_;
    std::unique_ptr<MXUndoManager> undoManager_;
    MXArticulator* articulator_ = nullptr;

    // Containers of the run.
    bool containersExist_ = false;
    TransverseViewDataDic transverseViewDataDic_;
    TransverseViewDataPtr transverseViewData_;
    QMap<QString, CPRViewDataPtr> cprViewDataDic_;
    CPRViewDataPtr cprViewData_;
    QMap<QString, platform::Point2D> nervePointDicLeft_, nervePointDicRight_;
    QMap<QString, MX3DPointPtr> nerve3DPointsDicLeft_, nerve3DPointsDicRight_;
    QMap<QString, float> nerveRadiusDic_;
    QVariantMap modelsDictionary_;
    QVariantList clippingPlanePositionArray_;
    QStringList implant3DKeysToDelete_, implantCprViewKeysToDelete_;
    MXBurnedVolumes burnedVolumes_;

    // Selection and view state.
    float ftsp_ = 0.0f;
    QString ftspKey_;
    float transverseSectionPosition_ = 0.0f;
    qint64 currentCurvedPathPosition_ = 0;
    QString selectedFtspKey_;
    qint64 indexOfSelectedImplant_ = 0;
    bool XFlipped_ = false, YFlipped_ = false;
    float transverseViewOriginX_ = 0.0f;
    QString mxUniqueFileName_;
    qint32 sessionId_ = 0;
    int measureCount_ = 0;

    // Flags.
    bool isOsiriX_ = true;
    bool isClosing_ = false;
    bool isRestoringTVD_ = false;
    bool ROIVolumeIsComputing_ = false;
    bool topTransverseViewDidDrag_ = false, middleTransverseViewDidDrag_ = false, bottomTransverseViewDidDrag_ = false;
    bool shouldRestoreCurvedPath_ = false;
    bool srWindowDidMiniaturized_ = false;
    bool nerveRadiusIsDragged_ = false;
    bool shouldOpenSRViewAfterCurvedPathEdit_ = false;
    bool checkClippedIsoSurface_ = false;
    bool curvedPathIsMovingOnZAxis_ = false;
    bool isRoiRefreshing_ = false;
};

}  // namespace mx
