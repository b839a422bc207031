// Draws the plug-in bundle's toolbar and tool images (resources/images/*.png) with QPainter: simple
// line drawings on a transparent square, dark on the light toolbars. Run it after changing a
// drawing: `cmake --build build --target icons` writes the files into the source tree, where they
// are kept.
//
//   mx_draw_icons <output folder> [--sheet <file.png>]
// With --sheet it also writes every image enlarged four times on a toolbar grey, to look at them.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The shared palette: helpers take one of these opaque colours and mix their own translucent fills
// from its red, green and blue, so a changed value recolours outline and fill together.
const QColor kInk(48, 48, 52);
const QColor kBlue(30, 110, 200);
const QColor kOrange(230, 140, 20);
const QColor kGreen(40, 150, 80);
const QColor kRed(200, 50, 40);
const QColor kGrey(150, 150, 155);
const QColor kBone(235, 225, 200);

// Every drawing works on a 24 x 24 design grid; the painter scales it to the image size.
using Drawing = std::function<void(QPainter&)>;

// One image to write: `name` becomes the PNG's file name and `size` its edge in pixels, while
// `draw` knows neither and paints on the design grid, so one drawing can serve both sizes in the
// list.
struct Icon {
    const char* name;
    int size;
    Drawing draw;
};

QPen pen(const QColor& color, double width = 1.8) {
    QPen p(color, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// `pixelSize` is in design units too and loses its fraction, since QFont takes whole pixels. The
// font and pen stay changed afterwards, so a caller that goes on drawing sets its pen again. Where
// the named font is not installed Qt substitutes another, and the written images then differ.
void letter(QPainter& p, const QString& text, const QRectF& box, const QColor& color, double pixelSize = 11, bool bold = true) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(pixelSize));
    font.setBold(bold);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, text);
}

// An implant: a tapered threaded body seen from the side, apex down.
void implant(QPainter& p, const QColor& color, double cx = 12, double top = 3, double bottom = 21, double half = 4.2) {
    // The sides narrow to three quarters of `half` at bottom - 3; the curve then rounds the tip.
    // Its control point lies at bottom + 1, but a quadratic curve gets only halfway there: with
    // the defaults it leaves the sides at 18, aims at 22 and turns at 20.
    QPainterPath body;
    body.moveTo(cx - half, top);
    body.lineTo(cx + half, top);
    body.lineTo(cx + half * 0.75, bottom - 3);
    body.quadTo(cx, bottom + 1, cx - half * 0.75, bottom - 3);
    body.closeSubpath();
    p.setPen(pen(color, 1.4));
    p.setBrush(QColor(color.red(), color.green(), color.blue(), 60));
    p.drawPath(body);
    p.setPen(pen(color, 1.2));
    // Thread lines follow the taper of the sides, so they end on the outline. With the defaults
    // they start at y = 6, 8.6, 11.2, 13.8 and 16.4; at y = 6, t is 0.2 and the half width 4.2 *
    // 0.95 = 3.99.
    for (double y = top + 3; y < bottom - 3; y += 2.6) {
        const double t = (y - top) / (bottom - 3 - top);
        const double w = half * (1.0 - 0.25 * t);
        p.drawLine(QPointF(cx - w, y), QPointF(cx + w, y + 1.2));
    }
}

// A nerve canal cross-section with its side letter.
void nerve(QPainter& p, const QString& side) {
    p.setPen(pen(kOrange, 1.6));
    p.setBrush(QColor(255, 200, 120, 90));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setBrush(kOrange);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
    // The letter is centred on (17.5, 17.5), right of and below the dot, and goes on last so that
    // it covers the ring's fill.
    letter(p, side, QRectF(11, 11, 13, 13), kInk, 10);
}

// `angleRad` is the direction the head points in; y grows downward, so positive angles turn
// clockwise on screen. The two rear corners lie `size` away from the tip, 0.45 rad to either side
// of the shaft.
void arrowHead(QPainter& p, QPointF tip, double angleRad, double size, const QColor& color) {
    const QPointF a = tip - QPointF(std::cos(angleRad - 0.45) * size, std::sin(angleRad - 0.45) * size);
    const QPointF b = tip - QPointF(std::cos(angleRad + 0.45) * size, std::sin(angleRad + 0.45) * size);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({tip, a, b}));
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& color, double width = 1.8) {
    p.setPen(pen(color, width));
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    // The shaft stops 2.5 short of the tip, inside the head (about 5 deep at size 5.5); drawn to
    // the end, its round cap would blunt the point.
    p.drawLine(from, to - QPointF(std::cos(a), std::sin(a)) * 2.5);
    arrowHead(p, to, a, 5.5, color);
}

void length(QPainter& p) {
    p.setPen(pen(kInk));
    p.drawLine(QPointF(4, 19), QPointF(19, 4));
    p.drawLine(QPointF(2.5, 16.5), QPointF(6.5, 20.5));
    p.drawLine(QPointF(16.5, 2.5), QPointF(20.5, 6.5));
}

void angle(QPainter& p) {
    p.setPen(pen(kInk));
    p.drawLine(QPointF(4, 20), QPointF(20, 20));
    p.drawLine(QPointF(4, 20), QPointF(17, 5));
    p.setPen(pen(kBlue, 1.4));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. The box is
    // centred on the vertex (4, 20), and 50 degrees about reaches the second leg, which rises at
    // atan(15 / 13), some 49 degrees.
    p.drawArc(QRectF(-4, 12, 16, 16), 0, 50 * 16);
}

// The dental arch seen from above, with nodes.
void arch(QPainter& p, const QColor& color, bool nodes = true) {
    QPainterPath path;
    path.moveTo(3, 21);
    path.cubicTo(2, 2, 22, 2, 21, 21);
    p.setPen(pen(color, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // Callers that put their own marks on the arch, such as a star or sleeves, leave the nodes
    // out.
    if (!nodes) return;
    p.setPen(pen(color, 1.0));
    p.setBrush(Qt::white);
    // The path is a single curve, so the percentage is the curve's own parameter and not an even
    // share of its length. The middle node falls on (12, 6.75), the arch's front.
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const QPointF q = path.pointAtPercent(t);
        p.drawRect(QRectF(q.x() - 2, q.y() - 2, 4, 4));
    }
}

void move(QPainter& p) {
    for (double a : {0.0, 90.0, 180.0, 270.0}) {
        const double r = a * M_PI / 180.0;
        arrow(p, QPointF(12, 12), QPointF(12 + 10 * std::cos(r), 12 + 10 * std::sin(r)), kInk, 1.6);
    }
}

void zoom(QPainter& p) {
    p.setPen(pen(kInk, 2.0));
    p.setBrush(QColor(200, 225, 255, 120));
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
    p.setPen(pen(kInk, 3.0));
    // The handle begins about 7.07 from the lens centre, just outside its radius of 6.5, so the
    // thick stroke does not run into the glass.
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(pen(kInk, 1.5));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

void rotate(QPainter& p) {
    p.setPen(pen(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    // The arc starts at 60 degrees and runs 280 counter-clockwise, leaving a gap of 80 degrees on
    // the right; the arrowhead sits by the start, near (16, 5.1).
    p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 280 * 16);
    arrowHead(p, QPointF(17.5, 4.8), -0.3, 6, kInk);
}

void brightness(QPainter& p) {
    p.setPen(pen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    QPainterPath half;
    half.moveTo(12, 3);
    // The arc begins at the top of the circle, exactly where moveTo put the pen, and runs
    // counter-clockwise, so closing the path along the diameter fills the left half. Another start
    // point would add a stray edge.
    half.arcTo(QRectF(3, 3, 18, 18), 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPath(half);
}

void info(QPainter& p, const QColor& color) {
    p.setPen(pen(color, 1.6));
    p.setBrush(QColor(color.red(), color.green(), color.blue(), 40));
    p.drawEllipse(QPointF(14.5, 9.5), 7.5, 7.5);
    letter(p, QStringLiteral("i"), QRectF(7, 2, 15, 15), color, 12);
    // Drawn last and shifted to the lower left, so that the small implant overlaps the edge of the
    // circle instead of being hidden by it.
    implant(p, color, 6.5, 9, 22, 3.2);
}

void reset(QPainter& p) {
    p.setPen(pen(kRed, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4, 4, 16, 16), 100 * 16, 290 * 16);
    // 3.6 rad points left and slightly up, away from the arc's start at 100 degrees, so the arrow
    // reads as turning back.
    arrowHead(p, QPointF(9.2, 4.6), 3.6, 6, kRed);
    p.setPen(pen(kRed, 1.6));
    p.drawLine(QPointF(9, 9), QPointF(15, 15));
    p.drawLine(QPointF(15, 9), QPointF(9, 15));
}

void exportPicture(QPainter& p) {
    p.setPen(pen(kInk, 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 5.5, 15, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(4, 16), QPointF(9, 10), QPointF(13, 16)}));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(13.5, 9), 1.6, 1.6);
    // Comes after the picture because it crosses the frame's lower right corner on its way out.
    arrow(p, QPointF(15, 19), QPointF(22, 12), kBlue, 2.0);
}

void crosshair(QPainter& p, bool shown) {
    const QColor c = shown ? kOrange : kGrey;
    p.setPen(pen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 19, 19));
    p.setPen(pen(c, 1.8));
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
    // The hidden state differs by more than its grey lines: the red stroke keeps the two buttons
    // apart for users who miss the colour change.
    if (!shown) {
        p.setPen(pen(kRed, 1.8));
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
    }
}

void cube(QPainter& p, const QColor& color) {
    // Seven corners are enough for the front, top and right faces; the eighth lies behind them and
    // is never drawn. The translucent fill is the same for each face.
    const QPointF a(5, 8), b(14, 8), c(14, 19), d(5, 19), e(10, 3.5), f(19, 3.5), g(19, 14.5);
    p.setPen(pen(color, 1.4));
    p.setBrush(QColor(color.red(), color.green(), color.blue(), 50));
    p.drawPolygon(QPolygonF({a, b, c, d}));
    p.drawPolygon(QPolygonF({a, e, f, b}));
    p.drawPolygon(QPolygonF({b, f, g, c}));
}

void autoCurve(QPainter& p) {
    arch(p, kBlue, false);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart alternate between the radii 5.5 and 2.3, which gives five
        // points; starting at -90 degrees puts the first one straight up, at (12, 7.5).
        const double r = i % 2 ? 2.3 : 5.5, a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(12 + r * std::cos(a), 13 + r * std::sin(a));
    }
    p.drawPolygon(star);
}

// A 3D point: a sphere on a surface.
void point3D(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kBone);
    p.drawEllipse(QRectF(2, 14, 20, 8));
    // The gradient's centre lies up and left of the sphere's centre (12, 11), which makes the
    // highlight. Beyond its radius of 7 the last colour continues, so the far rim is plain red.
    QRadialGradient g(QPointF(10.5, 8.5), 7);
    g.setColorAt(0, QColor(255, 190, 190));
    g.setColorAt(1, kRed);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 11), 5, 5);
}

// A drill guide: a splint over the arch with sleeves.
void guide(QPainter& p, const QColor& color) {
    arch(p, color, false);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(Qt::white);
    for (const QPointF& q : {QPointF(6, 11), QPointF(12, 6.5), QPointF(18, 11)}) p.drawEllipse(q, 2.6, 2.6);
}

void measure3D(QPainter& p) {
    cube(p, kGrey);
    p.setPen(pen(kBlue, 1.8));
    p.drawLine(QPointF(4, 21), QPointF(20, 21));
    p.drawLine(QPointF(4, 19), QPointF(4, 23));
    p.drawLine(QPointF(20, 19), QPointF(20, 23));
}

void smileLine(QPainter& p) {
    QPainterPath smile;
    smile.moveTo(3, 9);
    smile.quadTo(12, 21, 21, 9);
    p.setPen(pen(kRed, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(smile);
    p.setPen(pen(kInk, 1.0));
    // The tooth lines end at 13.5, above the lip curve, which is at about 13.8 for x = 8 and
    // lowest, at 15, in the middle.
    for (double x : {8.0, 12.0, 16.0}) p.drawLine(QPointF(x, 9), QPointF(x, 13.5));
}

void marker(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kGrey);
    p.drawRect(QRectF(4, 4, 16, 16));
    p.setBrush(Qt::white);
    for (const QPointF& q : {QPointF(8, 8), QPointF(16, 8), QPointF(12, 16)}) p.drawEllipse(q, 2.2, 2.2);
}

// A jaw model seen from the side (working model, wax-up, antagonist): a gum band with teeth.
void model(QPainter& p, const QColor& gum, const QColor& teeth, bool upper = false) {
    p.save();
    if (upper) {
        // The two calls together map y to 24 - y, since Qt applies the later one to the
        // coordinates first: the gum band at 14 to 21 lands at 3 to 10 with the teeth hanging
        // below. Swapping them would move the drawing off the grid.
        p.translate(0, 24);
        p.scale(1, -1);
    }
    p.setPen(pen(kInk, 1.0));
    p.setBrush(gum);
    p.drawRoundedRect(QRectF(2, 14, 20, 7), 2, 2);
    p.setBrush(teeth);
    // Each tooth is 5 wide and the centres are 5 apart, so the row runs from 2 to 22 like the gum;
    // the teeth reach one unit into the gum to leave no gap.
    for (double x : {3.5, 8.5, 13.5, 18.5}) p.drawRoundedRect(QRectF(x - 1.5, 7, 5, 8), 1.5, 1.5);
    p.restore();
}

// Opacity: a model half faded.
void opacity(QPainter& p, const std::function<void(QPainter&)>& subject) {
    subject(p);
    QLinearGradient g(0, 0, 24, 0);
    // Left of x = 12 the veil is fully clear, and from x = 13.2 on it is mostly opaque white; the
    // short ramp between softens the edge. It covers the whole grid, so the empty background on
    // the right is whitened as well.
    g.setColorAt(0.5, QColor(255, 255, 255, 0));
    g.setColorAt(0.55, QColor(255, 255, 255, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(0, 0, 24, 24));
}

void ctVolume(QPainter& p) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(kBone);
    QPainterPath jaw;
    jaw.moveTo(3, 20);
    jaw.cubicTo(2, 3, 22, 3, 21, 20);
    // Outer and inner curve are joined by short straight ends into one closed horseshoe, 4 wide at
    // the ends and 4.5 at the front.
    jaw.lineTo(17, 20);
    jaw.cubicTo(17, 9, 7, 9, 7, 20);
    jaw.closeSubpath();
    p.drawPath(jaw);
}

// A head silhouette seen from one side, for the orientation buttons.
void orientation(QPainter& p, const QString& text) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(225, 235, 250));
    p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 4, 4);
    letter(p, text, QRectF(2.5, 2.5, 19, 19), kBlue, 12);
}

void panel(QPainter& p, const std::function<void(QPainter&)>& subject) {
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(245, 245, 245));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
    p.setPen(pen(kGrey, 1.0));
    p.drawLine(QPointF(1.5, 5.5), QPointF(22.5, 5.5));
    p.save();
    // Shrinks the subject's whole grid into the space under the title line: x from 4 to 20 and y
    // from 6.5 to 22.5. Its pen widths shrink by the same two thirds.
    p.translate(4, 6.5);
    p.scale(16.0 / 24.0, 16.0 / 24.0);
    subject(p);
    p.restore();
}

void tooth(QPainter& p) {
    QPainterPath t;
    t.moveTo(5, 5);
    t.cubicTo(8, 2, 16, 2, 19, 5);
    t.cubicTo(20, 10, 17, 12, 16, 21);
    t.lineTo(13.5, 13);
    t.lineTo(10.5, 13);
    t.lineTo(8, 21);
    t.cubicTo(7, 12, 4, 10, 5, 5);
    p.setPen(pen(kInk, 1.3));
    p.setBrush(Qt::white);
    p.drawPath(t);
}

void cameraMove(QPainter& p) {
    p.setPen(pen(kInk, 1.3));
    p.setBrush(QColor(220, 220, 225));
    p.drawRoundedRect(QRectF(3, 7, 14, 11), 2, 2);
    p.drawPolygon(QPolygonF({QPointF(17, 10), QPointF(22, 7), QPointF(22, 18), QPointF(17, 15)}));
    arrow(p, QPointF(5, 22), QPointF(15, 22), kBlue, 1.4);
}

void move3D(QPainter& p) {
    cube(p, kGrey);
    arrow(p, QPointF(12, 13), QPointF(22, 13), kBlue, 1.6);
    arrow(p, QPointF(12, 13), QPointF(12, 23), kBlue, 1.6);
}

const std::vector<Icon>& icons() {
    // Built on the first call and kept, so main can ask for it repeatedly. Names must differ,
    // because a second entry with the same name would overwrite the first one's file; the order
    // decides only the place on the sheet.
    static const std::vector<Icon> list = {
        // The 2D tool bar of the curved-reformation window.
        {"MXToolImplant", 24, [](QPainter& p) { implant(p, kBlue); }},
        {"MXToolNerveL", 24, [](QPainter& p) { nerve(p, QStringLiteral("L")); }},
        {"MXToolNerveR", 24, [](QPainter& p) { nerve(p, QStringLiteral("R")); }},
        {"MXToolLength", 24, length},
        {"MXToolAngle", 24, angle},
        {"MXToolArrow", 24, [](QPainter& p) { arrow(p, QPointF(4, 20), QPointF(19, 5), kInk, 2.0); }},
        {"MXToolCurve", 24, [](QPainter& p) { arch(p, kBlue); }},
        {"MXToolMove", 24, move},
        {"MXToolZoom", 24, zoom},
        {"MXToolRotate", 24, rotate},
        {"MXToolBrightness", 24, brightness},
        // Toolbar items of the curved-reformation window.
        {"ImplantInfo", 32, [](QPainter& p) { info(p, kBlue); }},
        {"ImplantInfoDisabled", 32, [](QPainter& p) { info(p, kGrey); }},
        {"Reset", 32, reset},
        {"Export", 32, exportPicture},
        {"MPRAxisShow", 32, [](QPainter& p) { crosshair(p, true); }},
        {"MPRAxisHide", 32, [](QPainter& p) { crosshair(p, false); }},
        {"MX3DViewer", 32, [](QPainter& p) { cube(p, kBlue); }},
        {"MXAutoCurve", 32, autoCurve},
        // Mini toolbars of the 3D window.
        {"MXSR3DMove", 24, move3D},
        {"MXSRCameraMove", 24, cameraMove},
        {"MXSR3DPoint", 24, point3D},
        {"MXSRDrillGuide", 24, [](QPainter& p) { guide(p, kBlue); }},
        {"MXSRMeasure", 24, measure3D},
        {"MXSRSmileLine", 24, smileLine},
        {"MXSRMarker", 24, marker},
        {"MXSRModeModelOnCT", 24, [](QPainter& p) {
             // The jaw goes first, since the model's colours are partly transparent and let the
             // bone show through.
             ctVolume(p);
             model(p, QColor(240, 160, 170, 200), QColor(255, 255, 255, 220));
         }},
        {"MXSRModeWaxUp", 24, [](QPainter& p) { model(p, QColor(240, 160, 170), QColor(250, 230, 140)); }},
        {"MXSRModeToothGuide", 24, [](QPainter& p) { guide(p, kGreen); }},
        {"MXSRModeBoneGuide", 24, [](QPainter& p) {
             ctVolume(p);
             guide(p, kRed);
         }},
        {"MXSRTop", 24, [](QPainter& p) { orientation(p, QStringLiteral("T")); }},
        {"MXSRBottom", 24, [](QPainter& p) { orientation(p, QStringLiteral("B")); }},
        {"MXSRFront", 24, [](QPainter& p) { orientation(p, QStringLiteral("F")); }},
        {"MXSRLeft", 24, [](QPainter& p) { orientation(p, QStringLiteral("L")); }},
        {"MXSRRight", 24, [](QPainter& p) { orientation(p, QStringLiteral("R")); }},
        {"MXSROpacityCT", 24, [](QPainter& p) { opacity(p, ctVolume); }},
        {"MXSROpacityModel", 24, [](QPainter& p) {
             opacity(p, [](QPainter& q) { model(q, QColor(240, 160, 170), Qt::white); });
         }},
        {"MXSROpacityWaxUp", 24, [](QPainter& p) {
             opacity(p, [](QPainter& q) { model(q, QColor(240, 160, 170), QColor(250, 230, 140)); });
         }},
        {"MXSROpacityAntagonist", 24, [](QPainter& p) {
             opacity(p, [](QPainter& q) { model(q, QColor(240, 160, 170), Qt::white, true); });
         }},
        {"MXSROpacityPanel", 24, [](QPainter& p) { panel(p, brightness); }},
        {"MXSRImplantPanel", 24, [](QPainter& p) { panel(p, [](QPainter& q) { implant(q, kBlue); }); }},
        {"MXSRToothPanel", 24, [](QPainter& p) { panel(p, tooth); }},
    };
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform when constructed;
    // offscreen lets the tool run in a build without a display. The application itself is needed
    // for the fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && !(argc == 4 && QString::fromLocal8Bit(argv[2]) == QLatin1String("--sheet"))) {
        std::fprintf(stderr, "usage: mx_draw_icons <output folder> [--sheet <file.png>]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.absolutePath())) return 1;
    int failed = 0;
    const int columns = 12, cell = 140;
    // The row count is rounded up: 42 images in 12 columns give (42 + 11) / 12 = 4 rows. A cell of
    // 140 holds the largest image, 32 * 4 = 128, and its margin.
    QImage sheet(columns * cell, int((icons().size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
    sheet.fill(QColor(232, 232, 232));
    QPainter sheetPainter(&sheet);
    int index = 0;
    for (const Icon& icon : icons()) {
        // Drawn at twice the size and scaled down, for smooth edges at the small size.
        QImage image(icon.size * 2, icon.size * 2, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the background has to be cleared first.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            // Maps the 24 unit grid onto the doubled image; a 32 pixel icon gets a factor of 64 /
            // 24, about 2.67.
            painter.scale(icon.size * 2 / 24.0, icon.size * 2 / 24.0);
            icon.draw(painter);
        }
        const QImage small = image.scaled(icon.size, icon.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32);
        const QString path = out.filePath(QString::fromLatin1(icon.name) + QStringLiteral(".png"));
        // A failed file is reported and counted, but the others are still written; the count turns
        // into exit code 1 at the end.
        if (!small.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failed;
        }
        // Fills the sheet row by row: index 13 is column 1 of row 1, so its image starts at (150,
        // 144).
        const QPoint at((index % columns) * cell + 10, (index / columns) * cell + 4);
        sheetPainter.drawImage(QRect(at, QSize(icon.size * 4, icon.size * 4)), small);
        sheetPainter.drawText(QRect(at.x() - 8, at.y() + 112, cell, 20), Qt::AlignLeft, QString::fromLatin1(icon.name));
        ++index;
    }
    // Painting must be finished before the sheet is saved.
    sheetPainter.end();
    if (argc == 4 && !sheet.save(QString::fromLocal8Bit(argv[3]), "PNG")) ++failed;
    return failed ? 1 : 0;
}
