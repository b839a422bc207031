#pragma once
// cpr::AutoCurveRun — the rules of one automatic arch curve run and what it does with the search's
// answer (was part of CPRControllerMXAdd's automatic curve): the search image of mprView2's axial
// image, the 4-s limit counted from the run's first attempt across the re-centring retries (at most
// three), and the curve made of the nodes found. cpr::AutoCurve runs it: the question, the wait
// window, the retries' delays, the alerts and the views.
//
// Main thread only.
#include <QPointF>

#include <vector>

#include "plugin/cpr/logic/MXAutoCurvedPath.h"

class CPRCurvedPath;
class DCMPix;

namespace mx::cpr {

class AutoCurveRun {
public:
    // A run ends when more than this has passed since its first attempt (seconds).
    static constexpr double kTimeLimit = 4.0;
    // The views are centred again at most this many times in a run.
    static constexpr int kMaximumRecentringAttempts = 3;

    bool active = false;
    double firstAttempt = 0.0;        // the time of the first attempt
    int recentrings = 0;
    bool clearPlanOnSuccess = false;  // the user agreed to replace the curve and its plan

    // An attempt at `now`: the first one of the run starts its time.
    void attempt(double now);
    // More than the time limit has passed since the first attempt.
    bool tooLate(double now) const { return now - firstAttempt > kTimeLimit; }
    // The views may be centred once more.
    bool mayRecentre() const { return recentrings < kMaximumRecentringAttempts; }

    // The pixel of an axial image where the patient x and y are 0.
    static QPointF patientOrigin(const DCMPix& pix);
    // The search image of an axial image: its pixels, size, spacings and patient origin.
    static MXAutoCurveImage searchImage(const DCMPix& pix);
    // Replaces the nodes of `curve` by the nodes found (pixels of `pix`), in patient coordinates,
    // and makes the curve planar.
    static void setNodes(CPRCurvedPath& curve, const std::vector<MXAutoCurvePoint>& nodes, const DCMPix& pix);
};

}  // namespace mx::cpr
