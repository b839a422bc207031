#pragma once
// Driving the plug-in's real windows as the user does: choosing in pop-ups, clicking, typing into
// fields and dragging sliders, through the widgets' own event paths.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>

#include <functional>

namespace panelfx {

// Chooses the entry `text` of a pop-up (the choice of the user: activated).
inline bool choose(QComboBox* popUp, const QString& text) {
    const int index = popUp ? popUp->findText(text) : -1;
    if (index < 0) return false;
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
    return true;
}

inline bool chooseIndex(QComboBox* popUp, int index) {
    if (!popUp || index < 0 || index >= popUp->count()) return false;
    popUp->setCurrentIndex(index);
    emit popUp->activated(index);
    return true;
}

inline void sendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Replaces a field's text as typed and ends the editing with Return.
inline void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    field->insert(text);
    sendKey(field, Qt::Key_Return);
}

inline QStyleOptionSlider sliderOption(const QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = slider->orientation() == Qt::Horizontal ? slider->invertedAppearance() : !slider->invertedAppearance();
    if (slider->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    return option;
}

inline QRect handleRect(const QSlider* slider) {
    const QStyleOptionSlider option = sliderOption(slider);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

// Where the handle's centre is when the slider shows `value` (horizontal sliders).
inline QPoint pointForValue(const QSlider* slider, int value) {
    const QStyleOptionSlider option = sliderOption(slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = handleRect(slider);
    const int span = groove.width() - handle.width();
    const int x = groove.x() + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span) + handle.width() / 2;
    return QPoint(x, handle.center().y());
}

inline void mouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapTo(widget->window(), at)), QPointF(widget->mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A click of the left button where the user clicks `button`: a check box's or a radio button's
// indicator, any other button's middle.
inline void click(QAbstractButton* button) {
    QPoint at = button->rect().center();
    const bool box = qobject_cast<QCheckBox*>(button) != nullptr;
    if (box || qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        at = button->style()->subElementRect(box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button).center();
    }
    mouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(button, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// A pop-up takes its next entry (the previous one at the end of its list) from the keyboard, as the
// user steps through it with the arrow keys.
inline void stepWithKeys(QComboBox* popUp) {
    popUp->setFocus(Qt::TabFocusReason);
    sendKey(popUp, popUp->currentIndex() + 1 < popUp->count() ? Qt::Key_Down : Qt::Key_Up);
}

// Presses the handle, drags it in `steps` moves to where `value` lies, and lets it go (unless
// `release` is false).
inline void drag(QSlider* slider, int value, int steps = 4, bool release = true) {
    const QPoint from = handleRect(slider).center();
    const QPoint to = pointForValue(slider, value);
    mouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) mouse(slider, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    if (release) mouse(slider, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

}  // namespace panelfx
