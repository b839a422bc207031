// The curved-reformation extensions' services for the other subsystems, registered when the
// library loads.
#include "host/cpr/CPRTransverseView.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

class CprServices final : public MXCprServices {
public:
    MyPointPtr pointWithPoint(CPRTransverseView* view, const MyPoint& point, float tsp, float lengthInCm, float blAngle, float mdAngle,
                              double dicomCoord[3], bool computeDICOMCoord, DCMPix* forROIPix) const override {
        return CPRTransverseViewMD(view).pointWithPoint(point, tsp, lengthInCm, blAngle, mdAngle, dicomCoord, computeDICOMCoord, forROIPix);
    }
    void computeBLAngle(CPRTransverseView* view, float* blAngle, float* mdAngle, const double fromDICOMPoint[3],
                        const double toDICOMPoint[3], float tsp) const override {
        CPRTransverseViewMD(view).computeBLAngle(blAngle, mdAngle, fromDICOMPoint, toDICOMPoint, tsp);
    }
    void setDefaultScale(CPRTransverseView* view) const override { CPRTransverseViewMD(view).mx_setDefaultScale(); }
    void resetZoomLevel(CPRTransverseView* view) const override { CPRTransverseViewMD(view).resetZoomLevel(); }
    bool hasBurnedVolumeForKey(const QString& key) const override {
        MXPluginHub* hub = MXPluginHub::plugin();
        return hub && hub->burnedVolumes().contains(key);
    }
    void revertBurnedVolumeForKey(const QString& key) const override { CPRTransverseViewMD::revertBurnedVolume(key); }
    void eraseBurnedVolume(CPRTransverseView* view) const override { CPRTransverseViewMD(view).eraseVolumeROI(); }
};

CprServices cprServices;
const bool cprServicesRegistered = (MXCprServices::setShared(&cprServices), true);

}  // namespace

}  // namespace mx
