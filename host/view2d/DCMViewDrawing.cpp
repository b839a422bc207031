/*
 * Paints the view: the damaged area turns black, the current image goes over it as 8-bit grey, its
 * regions are drawn on top, and observers are then told that drawing is done. The image passes
 * through the imageToView transform, while regions are converted to view coordinates point by
 * point, so pen widths, labels and handles keep their size in pixels at any zoom. textRegionRect
 * also serves hit testing, which keeps the clickable box of a text where it is drawn.
 */
#include "host/view2d/DCMView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "host/plugins/HostNotifications.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"

namespace {

QColor regionColor(const ROI& roi) {
    const RGBColor c = roi.rgbcolor();
    // Dividing by 257 brings 16-bit channels down to 8 bits: 65535 / 257 = 255 and 32896 / 257 =
    // 128.
    QColor color(c.red / 257, c.green / 257, c.blue / 257);
    color.setAlphaF(std::clamp(double(roi.opacity()), 0.0, 1.0));
    return color;
}

// The point given is the baseline of the first line, not its top. Each further line moves down by
// the font height, and a dark copy one pixel right and down keeps the text legible on bright image
// areas.
void drawLabel(QPainter& painter, const QPointF& at, const QString& text, const QColor& color) {
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(painter.font());
    QPointF line = at;
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        painter.setPen(QColor(0, 0, 0, 200));
        painter.drawText(line + QPointF(1, 1), part);
        painter.setPen(color);
        painter.drawText(line, part);
        line.ry() += metrics.height();
    }
}

QString lengthText(const ROI& roi) {
    const MyPointList& pts = roi.points();
    if (pts.size() < 2) return QString();
    const double cm = roi.LengthFrom(pts[0]->point(), pts[1]->point(), false);
    if (!std::isfinite(cm)) return QString();
    // The length is in centimetres and switches to millimetres below one: 1.25 gives "1.25 cm",
    // 0.5 gives "5.00 mm".
    if (cm >= 1.0) return QString::asprintf("%.2f cm", cm);
    return QString::asprintf("%.2f mm", cm * 10.0);
}

}  // namespace

void DCMView::paintEvent(QPaintEvent* event) {
    platform::hookPoint<"DCMView", "drawRect:", void(QRectF)>(this, &DCMView::drawRect, QRectF(event->rect()));
    // Posted once the drawRect call has returned and its QPainter is gone, because Qt allows one
    // active painter on a widget at a time and an observer may want to paint too.
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixDrawObjectsNotification),
                                                       static_cast<const void*>(static_cast<DCMView*>(this)));
}

void DCMView::drawRect(const QRectF& rect) {
    QPainter painter(this);
    painter.fillRect(rect, Qt::black);
    drawImage(painter);
    drawROIs(painter);
}

QRectF DCMView::textRegionRect(const ROI& roi) const {
    const QFontMetricsF metrics(font());
    const QStringList lines = roi.name().split(QLatin1Char('\n'));
    double width = 0.0;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    const QPointF at = ConvertFromGL2NSView(roi.rect().origin);
    // One pixel more each way for the shadow drawLabel draws beside the text.
    QRectF box(at.x(), at.y() - metrics.ascent(), width + 1.0, metrics.height() * double(lines.size()) + 1.0);
    const QRectF view(QPointF(0.0, 0.0), QSizeF(size()));
    // A text whose anchor has left the view is not pulled back, so it scrolls away with the image.
    // Only a text with a visible anchor is pushed inside the edges.
    if (!view.contains(at)) return box;
    // With a view 200 wide, a box from 180 to 231 moves to 149 to 200. Left and top are corrected
    // last, so a text larger than the view shows its beginning rather than its end.
    if (box.right() > view.right()) box.moveRight(view.right());
    if (box.bottom() > view.bottom()) box.moveBottom(view.bottom());
    if (box.left() < view.left()) box.moveLeft(view.left());
    if (box.top() < view.top()) box.moveTop(view.top());
    return box;
}

void DCMView::drawImage(QPainter& painter) {
    const DCMPix* pix = curDCM();
    const float* values = pix ? pix->fImage() : nullptr;
    if (!values) return;
    const int w = int(pix->pwidth());
    const int h = int(pix->pheight());
    QImage image(w, h, QImage::Format_Grayscale8);
    if (image.isNull()) return;
    // With level 40 and width 400, low is -160 and factor 0.6375: a value of 40 gives 127.5 and is
    // stored as 128, and 240 or more gives 255. The minimum width of 1 avoids dividing by zero.
    const float low = wl_ - ww_ / 2.0f;
    const float factor = 255.0f / std::max(ww_, 1.0f);
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one at a time because QImage may pad them, while the source values are
        // packed w to a row.
        uchar* line = image.scanLine(y);
        const float* row = values + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const float g = (row[x] - low) * factor;
            // The clamp has to come before the cast, since converting an out-of-range float to
            // uchar is undefined. Values that are not finite become black.
            line[x] = std::isfinite(g) ? uchar(std::clamp(g + 0.5f, 0.0f, 255.0f)) : 0;
        }
    }
    painter.save();
    painter.setTransform(imageToView());
    // From a scale of 4 upwards smoothing is off, so single image pixels show as blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 4.0f);
    painter.drawImage(QPointF(0.0, 0.0), image);
    painter.restore();
}

void DCMView::drawROIs(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Later regions cover earlier ones. clickInROI walks the list backwards to match, so the
    // region seen on top is the one hit.
    for (const ROIPtr& roi : curRoiList())
        if (roi) drawROI(painter, *roi);
    painter.restore();
}

void DCMView::drawROI(QPainter& painter, const ROI& roi) const {
    const QColor color = regionColor(roi);
    const bool selected = roi.ROImode() == ROIModeSelected || roi.ROImode() == ROIModeSelectedForEditing;
    QPen pen(color, std::max(1.0, double(roi.thickness())));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QString name = roi.displayTextualData() ? roi.name() : QString();
    QPointF labelAt;
    QString label = name;

    switch (roi.type()) {
        case ROITypeOval: {
            const QPolygonF outline = regionOutline(roi);
            painter.drawPolygon(outline);
            labelAt = outline.boundingRect().topRight() + QPointF(4, 0);
            break;
        }
        case ROITypeText: {
            const QRectF box = textRegionRect(roi);
            drawLabel(painter, box.topLeft() + QPointF(0.0, QFontMetricsF(painter.font()).ascent()), roi.name(), color);
            if (selected) {
                painter.setPen(QPen(color, 1.0, Qt::DashLine));
                painter.drawRect(box.adjusted(-3, -3, 3, 3));
            }
            // A text is finished here: its name is its body, shown whatever displayTextualData
            // says, and it has no handles.
            return;
        }
        case ROITypePoint2D: {
            const QPointF at = ConvertFromGL2NSView(roi.rect().origin);
            painter.setBrush(color);
            painter.drawEllipse(at, 3.0, 3.0);
            painter.setBrush(Qt::NoBrush);
            if (selected) {
                painter.setPen(QPen(Qt::white, 1.0));
                painter.drawEllipse(at, 6.0, 6.0);
            }
            labelAt = at + QPointF(8, -8);
            break;
        }
        default: {
            const QPolygonF line = regionOutline(roi);
            // Nothing to draw, and line.back() below needs at least one point.
            if (line.isEmpty()) return;
            if (roi.type() == ROITypeClosedPolygon && line.size() > 2)
                painter.drawPolygon(line);
            else if (line.size() == 1)
                painter.drawPoint(line[0]);
            else
                painter.drawPolyline(line);
            // The label hangs on the last point, so it follows the newest point while a polygon is
            // being drawn.
            labelAt = line.back() + QPointF(8, -8);
            if (roi.type() == ROITypeLength && roi.displayTextualData()) {
                const QString length = lengthText(roi);
                label = name.isEmpty() ? length : name + QLatin1Char('\n') + length;
            }
            break;
        }
    }
    drawLabel(painter, labelAt, label, color);
    if (selected) {
        painter.setPen(QPen(color, 1.0));
        painter.setBrush(Qt::white);
        for (const QPointF& h : handlesOf(roi)) {
            const QPointF v = ConvertFromGL2NSView(h);
            painter.drawRect(QRectF(v.x() - 3.0, v.y() - 3.0, 6.0, 6.0));
        }
        painter.setBrush(Qt::NoBrush);
    }
}
