#pragma once
// Mouse and key input sent straight to a widget, as the window system would deliver it: the tests
// of the 2D viewer and of the MPR planes drive their views with these.
#include <QEvent>
#include <QPointF>

class QWidget;

namespace inputfx {

// A point of the widget in its window's coordinates.
QPointF windowPoint(QWidget* w, const QPointF& local);

// One mouse event at `pos` (widget coordinates).
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons);

// A left-button drag from `a` to `b` through a point half-way.
void drag(QWidget* w, const QPointF& a, const QPointF& b);

// A left click, and a left double click (a click, then the double-click press and its release).
void click(QWidget* w, const QPointF& p);
void doubleClick(QWidget* w, const QPointF& p);

// A key pressed and released, without modifiers.
void pressKey(QWidget* w, int key);

}  // namespace inputfx
