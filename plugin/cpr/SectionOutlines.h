#pragma once
// cpr::SectionOutlines — the cuts of the 3D implants and models through the current section, drawn
// as closed polygon regions on the middle transverse view (was MaxillonPluginFilterOutlines.cpp):
// contours in the section plane (u, v in mm) become regions of the transverse image, each implant
// contour styled by its own section record, each model slot in its colour. The contours come from
// the 3D view, through the hub.
//
// Main thread only.
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <functional>

class CPRTransverseView;

namespace mx {
class MXPluginHub;
}

namespace mx::cpr {

class SectionOutlines {
public:
    explicit SectionOutlines(MXPluginHub& hub) : hub_(hub) {}

    // The comment of a model slot's regions.
    static QString modelComment(int slot);
    // The middle transverse view: the bound one, else the CPR controller's (before its first draw).
    CPRTransverseView* middleTransverse() const;
    // Removes the regions of `comment` from the middle transverse view (no redraw).
    void removeRegions(const QString& comment);
    // Removes the implant contours' regions, and redraws.
    void deleteImplantOutline();
    // The implants' contours by section key: each implant's regions in its own record's style; the
    // first replaces the old regions, the regions of earlier implants stay.
    void showImplantContours(const QMap<QString, QList<QList<QPointF>>>& contours);
    // Replaces the regions of `commentTitle` by closed regions of the contours (none when null or
    // empty) and redraws. An implant contour (the implant contour comment) takes the style of the
    // record of `implantKey`; a model slot's takes its colour and `modelOpacity(slot)`.
    void showContours(const QList<QList<QPointF>>* points, const QString& commentTitle, const QString& implantKey,
                      const std::function<float(int slot)>& modelOpacity);
    // The cut of model slot `slot` (0..3) at the curve's section position, from the 3D view's cache
    // (`cached`) or computed now; its regions go when there is none. Nothing without a 3D view or a
    // curve.
    void showModelOutline(int slot, bool cached);
    // The cuts of the models being matched, computed now (matching mode only).
    void showMatchedModelOutlines();

private:
    MXPluginHub& hub_;
};

// cpr::SectionPlane — the plane of the current section in patient space (was part of
// MaxillonPluginFilterOutlines.cpp): the patient points (mm) of the middle transverse image's
// corners (0,0), (width,0) and (0,height) at the curve's section position.
class SectionPlane {
public:
    // False, nothing written, without a curve or a transverse image.
    static bool corners(MXPluginHub& hub, double origin[3], double p1[3], double p2[3], float* tsp);
};

}  // namespace mx::cpr
