#pragma once
// hub::View3DServices: what the curved-reformation extensions and the implant planning ask of the
// run's 3D view (MXView3DServices), forwarded to the 3D view of the run's 3D window: the implant,
// sleeve, nerve and section-plane actors, and the cuts of the models and implants through the
// current section. Each does nothing (or answers "none") while there is no 3D window. Owned by the
// principal class, which hands it out as the run's MXView3DServices.
#include "plugin/services/MXView3DServices.h"

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class View3DServices : public MXView3DServices {
public:
    explicit View3DServices(MaxillonPluginFilter& filter) : filter_(filter) {}
    View3DServices(const View3DServices&) = delete;
    View3DServices& operator=(const View3DServices&) = delete;

    void renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red, float green,
                             float blue) override;
    void deleteImplantActorsForKey(const QString& key) override;
    void selectImplantIn3DView(const QString& key) override;
    void deleteDrillSleeveActorForKey(const QString& key) override;
    void setImplantTubeActorsOpacity(double opacity) override;
    void render3DTspPlane() override;
    void render3DNerves() override;
    void render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& dictionary) override;
    std::optional<QList<QList<QPointF>>> cachedModelOutlineAtTsp(float tsp, int slot) override;
    std::optional<QList<QList<QPointF>>> modelOutlineAtTsp(float tsp, int slot) override;
    bool isInMatchingMode() override;
    QList<int> matchedModelSlots() override;
    QMap<QString, QList<QList<QPointF>>> implantContoursAtCurrentTsp() override;
    float importedModelOpacity(int slot) override;

private:
    MaxillonPluginFilter& filter_;
};

}  // namespace mx::hub
