#pragma once
// The principal class as the subsystems see it: the state of one planning run (host objects,
// containers, selection, flags). The principal class (MaxillonPluginFilter, plugin/hub) derives
// from it and fills it in; subsystems include this header, never the principal class's own. What
// the subsystems call of the run goes through the services: MXRunServices and MXView3DServices
// (implemented by roles of the principal class, reached through it), MXCprServices, MXImplantServices, MXGuideServices, ...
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
class MXRunServices;
class MXView3DServices;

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

    // The services of this run as a whole and of its 3D view (see MXRunServices::of,
    // MXView3DServices::of).
    virtual MXRunServices& runServices() = 0;
    virtual MXView3DServices& view3DServices() = 0;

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
