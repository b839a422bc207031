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
#include "host/records/MyPoint.h"
#include "host/records/ROI.h"
#include "platform/BoxedValues.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXBurnedVolumes.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXRunState.h"

class CPRCurvedPath;
class CPRStraightenedView;
class SRView;

namespace mx {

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
    CPRController* cprController() const { return state_.host.cprController.data(); }
    QMainWindow* window() const { return state_.host.window.data(); }
    CPRView* cprView() const { return state_.host.cprView.data(); }
    CPRTransverseView* transverseView() const { return state_.host.transverseView.data(); }
    // The panoramic (straightened) view: the bound pane's, else the CPR controller's; null without one.
    CPRStraightenedView* panoramicView() const;
    // The CPR controller's arch curve (always the controller's current one; null without a run).
    CPRCurvedPath* curvedPath() const;
    // The curve of the middle transverse view (null without that view).
    CPRCurvedPath* transverseViewCurvedPath() const;
    SRController* srController() const { return state_.host.srController.data(); }
    // The 3D view of the run's 3D window; null while there is no 3D window.
    SRView* getSRView() const;
    MXCatalogueDyn* catalogue() const { return state_.host.catalogue.get(); }
    MXUndoManager* undoManager() const { return state_.host.undoManager.get(); }

    // ---- Containers of the run ----------------------------------------------------------------
    TransverseViewDataDic& transverseViewDataDic() { return state_.records.transverseViewDataDic; }
    TransverseViewDataPtr transverseViewData() const { return state_.records.transverseViewData; }
    void setTransverseViewData(TransverseViewDataPtr record) { state_.records.transverseViewData = std::move(record); }
    QMap<QString, CPRViewDataPtr>& cprViewDataDic() { return state_.records.cprViewDataDic; }
    // The panoramic mark record of the current section, null when none.
    CPRViewDataPtr cprViewData() const { return state_.records.cprViewData; }
    void setCprViewData(CPRViewDataPtr record) { state_.records.cprViewData = std::move(record); }
    QMap<QString, platform::Point2D>& nervePointDicLeft() { return state_.records.nervePointDicLeft; }
    QMap<QString, platform::Point2D>& nervePointDicRight() { return state_.records.nervePointDicRight; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicLeft() { return state_.records.nerve3DPointsDicLeft; }
    QMap<QString, MX3DPointPtr>& nerve3DPointsDicRight() { return state_.records.nerve3DPointsDicRight; }
    const QMap<QString, float>& nerveRadiusDic() const { return state_.records.nerveRadiusDic; }
    QMap<QString, float>& mutableNerveRadiusDic() { return state_.records.nerveRadiusDic; }
    QVariantMap& modelsDictionary() { return state_.records.modelsDictionary; }
    QVariantList& clippingPlanePositionArray() { return state_.records.clippingPlanePositionArray; }
    QStringList& implant3DKeysToDelete() { return state_.records.implant3DKeysToDelete; }
    QStringList& implantCprViewKeysToDelete() { return state_.records.implantCprViewKeysToDelete; }
    // The drill and hole volumes burned into the run's series.
    MXBurnedVolumes& burnedVolumes() { return state_.records.burnedVolumes; }

    // ---- Selection and view state -------------------------------------------------------------
    float ftsp() const { return state_.section.ftsp; }
    QString ftspKey() const { return state_.section.ftspKey; }
    // Makes `key` (the key of the rounded position `ftsp`) the current section's.
    void setFtsp(float ftsp, const QString& key) {
        state_.section.ftsp = ftsp;
        state_.section.ftspKey = key;
    }
    // The number of the next point mark of the panoramic view ("M1", "M2", ... for the run).
    int nextMeasureCount() { return ++state_.section.measureCount; }
    void setTransverseSectionPosition(float position) { state_.section.transverseSectionPosition = position; }
    float transverseSectionPosition() const { return state_.section.transverseSectionPosition; }
    QString selectedFtspKey() const { return state_.section.selectedFtspKey; }
    void setSelectedFtspKey(const QString& key) { state_.section.selectedFtspKey = key; }
    qint64 indexOfSelectedImplant() const { return state_.section.indexOfSelectedImplant; }
    void setIndexOfSelectedImplant(qint64 index) { state_.section.indexOfSelectedImplant = index; }
    bool YFlipped() const { return state_.section.YFlipped; }
    void setYFlipped(bool flag) { state_.section.YFlipped = flag; }

    // ---- Flags --------------------------------------------------------------------------------
    bool isRestoringTVD() const { return state_.flags.isRestoringTVD; }
    // The panoramic marks are being rebuilt (the region-removed handler ignores the host's removals).
    bool isRoiRefreshing() const { return state_.flags.isRoiRefreshing; }
    void setIsRoiRefreshing(bool flag) { state_.flags.isRoiRefreshing = flag; }

protected:
    MXPluginHub() = default;

    // The run's state; the principal class hands its groups to the roles that read and write them.
    MXRunState state_;
};

}  // namespace mx
