/*
 * Paints the slider in two layers: two white stripes in place of the style's groove, then the
 * style's own knob. The geometry is a separate static function that needs no widget, and painting
 * feeds it the groove rectangle and the slider's current state. The layout class is registered by
 * initialising a namespace constant.
 */
#include "plugin/core/MXSliderCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

#include "platform/Bundle.h"

namespace mx {

namespace {

constexpr double kStripeOffset = 5.0;
constexpr double kStripeWidth = 5.0;
constexpr double kStripeRadius = 2.5;
constexpr double kStripeInset = 8.0;

// Layouts that name the class get one.
const bool registered = (platform::Bundle::registerLayoutWidgetClass(QStringLiteral("MXSliderCell"),
                                                                     [](QWidget* parent) { return new MXSliderCell(parent); }),
                         true);

}  // namespace

MXSliderCell::MXSliderCell(QWidget* parent) : QSlider(parent) { (void)registered; }

std::pair<QRectF, QRectF> MXSliderCell::barStripes(const QRectF& bar, double value, double minimum, double maximum, double viewHeight) {
    const QRectF first(bar.x() + kStripeOffset, bar.y(), kStripeWidth, bar.height());
    // The guard avoids a division by zero when the range is empty.
    const double fraction = maximum > minimum ? (value - minimum) / (maximum - minimum) : 0.0;
    QRectF second = first;
    // A slider 100 high at 25 of 0 to 100 gives 0.75 * 92 = 69; at the maximum the height is 0.
    second.setHeight((1.0 - fraction) * (viewHeight - kStripeInset));
    return {first, second};
}

void MXSliderCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const auto [first, second] = barStripes(groove, value(), minimum(), maximum(), height());
    for (const QRectF& stripe : {first, second}) {
        QPainterPath path;
        path.addRoundedRect(stripe, kStripeRadius, kStripeRadius);
        painter.fillPath(path, Qt::white);
    }
    // The knob as the style draws it.
    option.subControls = QStyle::SC_SliderHandle;
    // With only the handle left in subControls, the style paints no groove over the stripes. The
    // knob comes last so that it lies on top.
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

}  // namespace mx
