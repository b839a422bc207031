// The user's mouse on a 2D view (see Mouse.h).
#include "apps/demo/steps/Mouse.h"

#include <QApplication>
#include <QMouseEvent>

#include "host/view2d/DCMView.h"

namespace mxdemo {

// Turns image points into Qt mouse events sent synchronously to the view, each carrying its point
// in view, window and screen coordinates. A line is a press, two moves and a release.
QPointF windowPoint(DCMView& view, const QPointF& imagePoint) {
    return view.ConvertFromGL2NSView(imagePoint) + QPointF(view.mapTo(view.window(), QPoint(0, 0)));
}

void mouse(DCMView& view, QEvent::Type type, Qt::MouseButtons buttons, const QPointF& imagePoint) {
    static ulong milliseconds = 1000;
    const QPointF local = view.ConvertFromGL2NSView(imagePoint);
    QMouseEvent event(type, local, windowPoint(view, imagePoint), local + QPointF(view.mapToGlobal(QPoint(0, 0))),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // The counter is shared by all calls and rises before use: the first event is stamped 2000,
    // the next 3000.
    event.setTimestamp(milliseconds += 1000);
    QApplication::sendEvent(&view, &event);
}

void drawLine(DCMView& view, const QPointF& from, const QPointF& to) {
    mouse(view, QEvent::MouseButtonPress, Qt::LeftButton, from);
    mouse(view, QEvent::MouseMove, Qt::LeftButton, (from + to) / 2.0);
    mouse(view, QEvent::MouseMove, Qt::LeftButton, to);
    // The left button is already up here, so none is held.
    mouse(view, QEvent::MouseButtonRelease, Qt::NoButton, to);
}

}  // namespace mxdemo
