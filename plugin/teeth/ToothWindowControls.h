#pragma once
// Small helpers of the teeth's windows (the tooth window with its panels, the temporary crown
// window): setting a control without sending its action, reading a button's state (the plug-in's
// window helpers, MXWindowControls.h), a slider's value in its layout's unit and the mouse event
// that an action sees. A missing control (a layout without it) is passed over.
//
// Main thread only.
#include <QObject>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QVariant>
#include <QWidget>

#include <cmath>

#include "platform/Events.h"
#include "plugin/core/MXWindowControls.h"

namespace mx::toothwindow {

using windowcontrols::isChecked;
using windowcontrols::setChecked;
using windowcontrols::setEnabled;

inline void setShown(QWidget* widget, bool on) {
    if (widget) widget->setVisible(on);
}

// An indeterminate progress bar animates while it shows; hidden it is stopped.
inline void setAnimated(QProgressBar* bar, bool on) {
    if (!bar) return;
    bar->setRange(0, on ? 0 : 1);
    bar->setVisible(on);
}

// The layout's "tag" of a control (0 without one).
inline int tagOf(const QObject* object) { return object ? object->property("tag").toInt() : 0; }

// A slider's value: its position times the layout's "mxStep" property (1 without one); 0 for no
// slider.
inline double sliderValue(const QSlider* slider) {
    if (!slider) return 0.0;
    const QVariant step = slider->property("mxStep");
    return slider->value() * (step.isValid() ? step.toDouble() : 1.0);
}

// Puts a slider at the position nearest to `value` without sending its action.
inline void setSliderValue(QSlider* slider, double value) {
    if (!slider) return;
    const QVariant step = slider->property("mxStep");
    const double s = step.isValid() && step.toDouble() > 0 ? step.toDouble() : 1.0;
    const QSignalBlocker block(slider);
    slider->setValue(int(std::lround(value / s)));
}

// The event the current action sees: a slider's left-mouse-down (its press) and left-mouse-up (its
// release).
inline bool isLeftMouseDown() {
    const platform::Event* event = platform::Event::current();
    return event && event->type() == platform::EventType::LeftMouseDown;
}
inline bool isLeftMouseUp() {
    const platform::Event* event = platform::Event::current();
    return event && event->type() == platform::EventType::LeftMouseUp;
}

}  // namespace mx::toothwindow
