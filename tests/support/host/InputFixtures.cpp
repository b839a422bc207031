/*
 * Builds Qt mouse and key events and delivers them with sendEvent, which calls the widget's
 * handlers before it returns, so a test can check the effect on the next line. The gestures are
 * sequences of sendMouse calls.
 */
#include "tests/support/host/InputFixtures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace inputfx {

// Only the widget's corner is mapped, in whole pixels; adding the point afterwards keeps its
// fraction.
QPointF windowPoint(QWidget* w, const QPointF& local) { return QPointF(w->mapTo(w->window(), QPoint(0, 0))) + local; }

void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, windowPoint(w, pos), QPointF(w->mapToGlobal(QPoint(0, 0))) + pos, button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget* w, const QPointF& a, const QPointF& b) {
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    // In Qt a move names no button of its own, while the held ones stay in the button state.
    sendMouse(w, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    // The state describes what is still held after the event, so a release no longer lists the
    // left button.
    sendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

void click(QWidget* w, const QPointF& p) {
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void doubleClick(QWidget* w, const QPointF& p) {
    click(w, p);
    sendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void pressKey(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace inputfx
