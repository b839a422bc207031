#pragma once
// What the curved-reformation window's extensions and the implant planning ask of the run's 3D
// view (implemented by a role of the principal class, plugin/hub, forwarding to the 3D view): the
// implant, nerve and section-plane actors, and the cuts of the models and implants through the
// current section. Each does nothing (or answers "none") while there is no 3D window.
//
// Main thread only.
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <optional>

#include "plugin/plan/MX3DPoint.h"

namespace mx {

class MXPluginHub;

class MXView3DServices {
public:
    virtual ~MXView3DServices() = default;

    // The services of the 3D view of the run `hub` holds (the principal class holds them).
    static MXView3DServices& of(MXPluginHub& hub);
    // The running principal class's (null when there is none, see MXPluginHub::plugin).
    static MXView3DServices* shared();

    // ---- Actors ---------------------------------------------------------------------------------
    // An implant body from p0 (platform) to p1 (apex), patient mm, of `radius` mm, colour components 0..1.
    virtual void renderImplantActors(const QString& key, const double p0[3], const double p1[3], double radius, float red,
                                     float green, float blue) = 0;
    virtual void deleteImplantActorsForKey(const QString& key) = 0;
    virtual void selectImplantIn3DView(const QString& key) = 0;
    virtual void deleteDrillSleeveActorForKey(const QString& key) = 0;
    virtual void setImplantTubeActorsOpacity(double opacity) = 0;
    // The plane of the current section (from the transverse image's corners).
    virtual void render3DTspPlane() = 0;
    // The nerve canals of the current arch position (nothing while the curve is dragged).
    virtual void render3DNerves() = 0;
    // The canal of one side's 3D points (the run's left or right container): a tube through two
    // points or more, else none.
    virtual void render3DNerveFromDictionnary(QMap<QString, MX3DPointPtr>& side3D) = 0;

    // ---- Cuts through the section at `tsp` ------------------------------------------------------
    // The cut of model slot `slot` (0..3), from the view's cache / computed now: contours of (u, v)
    // in mm; nullopt when the model has none there.
    virtual std::optional<QList<QList<QPointF>>> cachedModelOutlineAtTsp(float tsp, int slot) = 0;
    virtual std::optional<QList<QList<QPointF>>> modelOutlineAtTsp(float tsp, int slot) = 0;
    // The view is in matching mode.
    virtual bool isInMatchingMode() = 0;
    // The model slots (0, 1) whose model the matching moves.
    virtual QList<int> matchedModelSlots() = 0;
    // The implants' contours through the current section, by section key.
    virtual QMap<QString, QList<QList<QPointF>>> implantContoursAtCurrentTsp() = 0;
    // The opacity of model slot `slot` (1 without a 3D view).
    virtual float importedModelOpacity(int slot) = 0;
};

}  // namespace mx
