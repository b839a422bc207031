#pragma once
// A slider that draws its bar as a thin white rounded stripe (the knob is drawn as usual). No code
// makes one: window layouts name it as the class of a slider ("MXSliderCell", a custom widget
// extending QSlider); the class is registered with the bundle's layout loader when the plug-in
// library loads.
//
// The bar: b is the groove rectangle r moved 5 points to the right and 5 wide (its y and height
// kept), filled as a rounded rectangle of radius 2.5; then b2, b with the height
// (1 - f) * (H - 8), f = (value - minimum) / (maximum - minimum) and H the slider's height, filled
// the same way. Both in white.
//
// Main thread only.
#include <QRectF>
#include <QSlider>

#include <utility>

namespace mx {

class MXSliderCell : public QSlider {
public:
    explicit MXSliderCell(QWidget* parent = nullptr);

    // The two stripes of the bar for the groove rectangle `bar` of a slider `viewHeight` high.
    // A slider without range (maximum = minimum) counts as at its minimum.
    static std::pair<QRectF, QRectF> barStripes(const QRectF& bar, double value, double minimum, double maximum, double viewHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mx
