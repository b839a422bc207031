/*
 * Keeps the clock of an automatic curve run and converts between image pixels and patient
 * coordinates on both sides of the search: the image goes in with its patient origin, and the
 * nodes found come back as patient points.
 */
#include "plugin/cpr/logic/AutoCurveRun.h"

#include "host/records/CPRCurvedPath.h"
#include "host/imaging/DCMPix.h"
#include "host/imaging/N3Geometry.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"

namespace mx::cpr {

void AutoCurveRun::attempt(double now) {
    // Retries keep the first time: attempts at 10 and 12 leave firstAttempt at 10, so tooLate
    // turns true after 14. A start time of 0.0 counts as not started.
    if (active && firstAttempt != 0.0) return;
    active = true;
    firstAttempt = now;
}

QPointF AutoCurveRun::patientOrigin(const DCMPix& pix) {
    const float cx = float(pix.pwidth()) / 2.0f, cy = float(pix.pheight()) / 2.0f;
    float d[3] = {0, 0, 0};
    pix.convertPixX(cx, cy, d);
    const double sx = pix.pixelSpacingX() > 0 ? pix.pixelSpacingX() : 1.0, sy = pix.pixelSpacingY() > 0 ? pix.pixelSpacingY() : 1.0;
    // Steps back from the centre pixel: centre 256, patient x 10 and spacing 0.5 give 256 - 20 =
    // 236.
    return QPointF(double(cx) - double(d[0]) / sx, double(cy) - double(d[1]) / sy);
}

MXAutoCurveImage AutoCurveRun::searchImage(const DCMPix& pix) {
    MXAutoCurveImage image;
    image.pixels = pix.fImage();
    image.width = pix.pwidth();
    image.height = pix.pheight();
    image.pixelSpacingX = pix.pixelSpacingX();
    image.pixelSpacingY = pix.pixelSpacingY();
    const QPointF origin = patientOrigin(pix);
    image.patientOrigin = MXAutoCurvePoint{origin.x(), origin.y()};
    return image;
}

void AutoCurveRun::setNodes(CPRCurvedPath& curve, const std::vector<MXAutoCurvePoint>& nodes, const DCMPix& pix) {
    curve.clearPath();
    for (const MXAutoCurvePoint& node : nodes) {
        double patient[3] = {0, 0, 0};
        pix.convertPixX(float(node.x), float(node.y), patient);
        curve.addPatientNode(N3Vector{patient[0], patient[1], patient[2]});
    }
    // Runs last because it needs all the nodes in place.
    CPRCurvedPathMXAdd(&curve).mx_makePlane();
}

}  // namespace mx::cpr
