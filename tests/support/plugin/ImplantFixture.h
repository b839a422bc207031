#pragma once
// Helpers of the implant planning tests: a planning run on a phantom of either jaw, aiming at a
// patient point on the middle transverse view, and drawing there with the mouse as the user does
// (Qt mouse events through the view's own event path).
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/plugin/PluginFixture.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/imaging/N3BezierPath.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/implant/MXImplantDisplay.h"

namespace implantfx {

// A phantom of `jaw` at 0.3 mm as a loaded series, with its known geometry.
struct JawPhantom {
    DicomSeries series;
    mx::phantom::Volume volume;
};

inline std::shared_ptr<JawPhantom> makePhantom(mx::phantom::Jaw jaw, double spacing = 0.3) {
    mx::phantom::Parameters p;
    p.jaw = jaw;
    p.pixelSpacing = spacing;
    p.sliceSpacing = spacing;
    p.columns = p.rows = int(std::lround(76.8 / spacing));
    p.slices = int(std::lround(36.0 / spacing));
    p.patientName = jaw == mx::phantom::Jaw::Maxilla ? "PHANTOM^MAXILLA" : "PHANTOM^MANDIBLE";
    auto out = std::make_shared<JawPhantom>();
    out->series = viewerfx::phantomSeries(p, &out->volume);
    return out;
}

inline N3Vector toN3(const mx::phantom::Point3& p) { return N3VectorMake(p.x, p.y, p.z); }

// The section frame of a curve at s: the curve point, the tangent and the horizontal across it.
struct Frame {
    N3Vector c, t, n;
};

inline Frame frameAt(const CPRCurvedPath& curve, double s) {
    Frame f;
    f.c = curve.bezierPath().vectorAtRelativePosition(s);
    f.t = curve.bezierPath().tangentAtRelativePosition(s);
    f.n = N3VectorMake(f.t.y, -f.t.x, 0.0);
    return f;
}

// The section position whose plane holds `p` (bisection of (p - C(s)) . t(s) around the nearest
// curve point).
inline float sectionThrough(const CPRCurvedPath& curve, N3Vector p) {
    double best = 0.0, bestDistance = 1e300;
    for (int i = 0; i <= 400; ++i) {
        const double s = i / 400.0;
        const double d = N3VectorDistance(curve.bezierPath().vectorAtRelativePosition(s), p);
        if (d < bestDistance) bestDistance = d, best = s;
    }
    auto f = [&](double s) {
        const Frame fr = frameAt(curve, s);
        return N3VectorDotProduct(N3VectorSubtract(p, fr.c), fr.t);
    };
    double lo = std::max(0.0, best - 0.01), hi = std::min(1.0, best + 0.01);
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2.0;
        if ((f(lo) > 0) == (f(mid) > 0))
            lo = mid;
        else
            hi = mid;
    }
    return float((lo + hi) / 2.0);
}

// The image point of the section image `pix` (taken at s) that shows the patient point `p` of its plane.
inline QPointF imagePointOf(const DCMPix& pix, const Frame& f, N3Vector p) {
    const N3Vector d = N3VectorSubtract(p, f.c);
    const double across = N3VectorDotProduct(d, N3VectorNormalize(f.n));
    return QPointF(double(pix.pwidth()) / 2.0 - across / pix.pixelSpacingX(),
                   double(pix.pheight()) / 2.0 - d.z / pix.pixelSpacingY());
}

// Sends a mouse event of the left or right button to `view` at an image point. Events carry times
// one second apart, as a user's clicks would (the workspace ignores presses repeated within 0.3 s).
inline void sendMouse(DCMView* view, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPointF& imagePoint) {
    static ulong milliseconds = 1000;
    const QPointF local = view->ConvertFromGL2NSView(imagePoint);
    const QPointF window = local + QPointF(view->mapTo(view->window(), QPoint(0, 0)));
    const QPointF screen = local + QPointF(view->mapToGlobal(QPoint(0, 0)));
    QMouseEvent event(type, local, window, screen, button, buttons, Qt::NoModifier);
    event.setTimestamp(milliseconds += 1000);
    QApplication::sendEvent(view, &event);
}

// Draws a line from `from` to `to` (image points) with the left button, as the user does.
inline void drawLine(DCMView* view, const QPointF& from, const QPointF& to) {
    sendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (from + to) / 2.0);
    sendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    sendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
}

// The event of a right click on `view` at an image point (as the key and mouse handling receives it).
inline platform::Event rightClick(DCMView* view, const QPointF& imagePoint) {
    const QPointF local = view->ConvertFromGL2NSView(imagePoint);
    const QPointF window = local + QPointF(view->mapTo(view->window(), QPoint(0, 0)));
    return platform::Event::mouseEvent(platform::EventType::RightMouseDown, window, platform::ModifierFlag::DeviceBase, 1, 0,
                                       view->window());
}

// The titles of a menu's items in order, "-" for a separator, with "(off)" after a disabled one.
inline QStringList menuItems(const QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return items;
}

// Builds the context menu at an image point; `choose` (when given) triggers the item of that title.
inline QStringList contextMenuAt(CPRTransverseView* view, const QPointF& imagePoint, const QString& choose = QString()) {
    QStringList items;
    mx::CPRTransverseViewMD::setMenuPresenter([&](QMenu& menu) {
        items = menuItems(menu);
        for (QAction* action : menu.actions())
            if (!choose.isEmpty() && action->text() == choose && action->isEnabled()) action->trigger();
    });
    mx::CPRTransverseViewMD(view).rightMouseDownHandle(rightClick(view, imagePoint));
    mx::CPRTransverseViewMD::setMenuPresenter(nullptr);
    return items;
}

// Every voxel value of a viewer's series, slice after slice.
std::vector<float> voxels(const ViewerController& viewer);

// How many voxels differ between two copies of a series, or between a copy and the viewer's series
// as it is now (without copying it again).
size_t changedVoxels(const std::vector<float>& before, const std::vector<float>& after);
size_t changedVoxels(const std::vector<float>& before, const ViewerController& viewer);

// A planning run on a series of its own (the phantom of either jaw), with a stored curve through the
// arch at mid-bone height.
class JawRunTest : public pluginfx::PluginRunTest {
protected:
    void startOn(const std::shared_ptr<JawPhantom>& phantom, int nodes = 9) {
        jaw = phantom;
        if (mx::MaxillonPluginFilter::isPluginON()) stop();
        viewer = std::make_unique<ViewerController>(jaw->series);
        const auto& g = jaw->volume.geometry;
        const double z = (g.boneBottomZ + g.boneTopZ) / 2.0;
        std::vector<N3Vector> curve;
        for (int i = 0; i < nodes; ++i) {
            const double s = -g.halfLength * 0.9 + 1.8 * g.halfLength * i / (nodes - 1);
            curve.push_back(toN3(g.archPoint(s, 0.0, z)));
        }
        storeCurveUnder(curve, QStringLiteral("DENTAL-CP-") + jaw->series.fileList.front()->uniqueFilename);
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return filter->cprRecords().transverseView.data() != nullptr; }));
        view = filter->cprRecords().transverseView.data();
        ASSERT_NE(view->curDCM(), nullptr);
    }

    // The crest points of the phantom's missing teeth (the gaps an implant goes into), in arch order.
    std::vector<N3Vector> gapCrests() const {
        std::vector<N3Vector> crests;
        for (const auto& tooth : jaw->volume.geometry.teeth)
            if (!tooth.present) crests.push_back(toN3(tooth.crest));
        return crests;
    }

    // Moves the section so that its plane holds `p`; answers the position.
    float moveSectionThrough(N3Vector p) {
        const float s = sectionThrough(*filter->curvedPath(), p);
        filter->curvedPath()->setTransverseSectionPosition(s);
        return s;
    }

    // The image point of a patient point on the current section.
    QPointF imagePoint(N3Vector p) const {
        const Frame f = frameAt(*filter->curvedPath(), double(filter->curvedPath()->transverseSectionPosition()));
        return imagePointOf(*view->curDCM(), f, p);
    }

    // Draws an implant axis from `platform` to `apex` (patient points of the current section).
    void drawAxis(N3Vector platform, N3Vector apex) { drawLine(view, imagePoint(platform), imagePoint(apex)); }

    mx::TransverseViewDataPtr current() const { return filter->implantRecords().transverseViewDataDic.value(filter->implantRecords().ftspKey); }

    // Places an implant with the mouse on the section through the crest point `crest`: an axis
    // from the crest `depth` mm straight down (up for a negative depth). Answers the section's key.
    QString place(N3Vector crest, double depth = 14.0);

    // The width of the panoramic image, in mm.
    double panoramicWidthMm() const;

    // The implant's axis on the transverse view, or null.
    ROIPtr axisOnView() const;

    std::shared_ptr<JawPhantom> jaw;
    CPRTransverseView* view = nullptr;
};

}  // namespace implantfx
