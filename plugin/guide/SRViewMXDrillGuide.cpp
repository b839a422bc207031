#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"

#include <QString>

#include "plugin/core/MXLog.h"
#include "plugin/guide/GuideActors.h"
#include "plugin/guide/GuidePreview.h"
#include "plugin/guide/GuideSurfaceVolume.h"
#include "plugin/guide/MXGuideViewState.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/services/MXGuideServices.h"

namespace mx {

namespace {

MXGuideViewState& guideState(SRView* view) { return MXSRViewPlanState::forView(view).feature<MXGuideViewState>(); }

// The guide's services for the other subsystems, registered when the library loads.
class GuideServices final : public MXGuideServices {
public:
    std::shared_ptr<MXDrillGuide> getDrillGuide(SRView* view) const override { return SRViewMXDrillGuide(view).getDrillGuide(); }
    void setDrillGuide(SRView* view, std::shared_ptr<MXDrillGuide> guide) override { SRViewMXDrillGuide(view).setDrillGuide(std::move(guide)); }
    std::shared_ptr<MXDrillGuide> createDrillGuide(SRView* view) override {
        MXGuideViewState& state = guideState(view);
        state.drillGuide = std::make_shared<MXDrillGuide>();
        state.drillGuide->palatalMucosaSupported = state.palatalMucosaSupported;
        return state.drillGuide;
    }
    void releaseDrillGuide(SRView* view) override { guideState(view).drillGuide.reset(); }
    void generateDrillGuideForPreview(SRView* view, bool preview) override { SRViewMXDrillGuide(view).generateDrillGuideForPreview(preview); }
    bool isRenderedDrillGuide(SRView* view) const override { return SRViewMXDrillGuide(view).isRenderedDrillGuide(); }
    bool palatalMucosaSupported(SRView* view) const override { return guideState(view).palatalMucosaSupported; }
    void deleteDrillGuideActors(SRView* view) override { guide::Actors(view).deleteAll(); }
    void deleteDrillGuideLiteActors(SRView* view) override { guide::Actors(view).deleteLiteActors(); }
    void updateDrillGuideWindowController(SRView*) override { guide::Actors::updateWindowController(); }
    void selectDrillGuideNode(SRView* view) override { guide::Actors(view).selectNode(); }
    void unselectAllDrillGuideNodeOutlines(SRView* view) override { guide::Actors(view).unselectAllNodeOutlines(); }
    void unselectAllDrillSleeveOutlines(SRView* view) override { guide::Actors(view).unselectAllSleeveOutlines(); }
    QVariantList getGlassBallPoint3DPositionArray(SRView* view) const override {
        return SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray().value_or(QVariantList());
    }
    void computeSurfacesVolumeData(SRView* view) override { guide::SurfaceVolumeHost::of(view)->compute(); }
    void deleteSurfacesVolumeData(SRView* view) override {
        if (const auto& volume = guideState(view).surfaceVolume) volume->discard();
    }
    long surfaceVolumeDataType(SRView* view) const override {
        const auto& volume = guideState(view).surfaceVolume;
        return volume ? volume->readyType() : 0;
    }
    long surfaceVolumeComputationType(SRView* view) const override {
        const auto& volume = guideState(view).surfaceVolume;
        return volume ? volume->computingType() : 0;
    }
    // The markers' list stays as it is; their radius is set when the workspace loads them.
    void loadMXGlassBall(SRView* view) override { guideState(view).glassBallRadius = 2.0; }
    double getGlassBallRadius(SRView* view) const override { return guideState(view).glassBallRadius; }
    void showDrillGuideWindow(SRView* view) override {
        (void)view;
        logNotAvailableYet("drill guide window");
    }
    void startMXGlassBall(SRView* view) override {
        (void)view;
        logNotAvailableYet("startMXGlassBall");
    }
    void endMXGlassBall(SRView* view) override {
        (void)view;
        logNotAvailableYet("endMXGlassBall");
    }
    void deleteAllGlassBall(SRView* view) override {
        (void)view;
        logNotAvailableYet("deleteAllGlassBall");
    }
};

GuideServices guideServices;
const bool guideServicesRegistered = (MXGuideServices::setShared(&guideServices), true);

}  // namespace

SRViewMXDrillGuide::SRViewMXDrillGuide(SRView* view) : view_(view) { Q_ASSERT(view); }

std::shared_ptr<MXDrillGuide> SRViewMXDrillGuide::getDrillGuide() const { return guideState(view_).drillGuide; }

void SRViewMXDrillGuide::setDrillGuide(std::shared_ptr<MXDrillGuide> guide) {
    const bool draw = guide != nullptr;
    guideState(view_).drillGuide = std::move(guide);
    if (draw) logNotAvailableYet("setDrillGuide (guide drawing)");
}

bool SRViewMXDrillGuide::isRenderedDrillGuide() const {
    const auto& guide = guideState(view_).drillGuide;
    return guide && guide->renderMode == 0;
}

void SRViewMXDrillGuide::generateDrillGuideForPreview(bool flag) { guide::Preview(view_).generate(flag); }

void SRViewMXDrillGuide::calibrationDrillGuide() { logNotAvailableYet("calibrationDrillGuide"); }

}  // namespace mx
