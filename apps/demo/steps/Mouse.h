#pragma once
// The user's mouse on a 2D view: presses, moves and releases at image points, one second apart.

#include <QEvent>
#include <QPointF>

class DCMView;

namespace mxdemo {

QPointF windowPoint(DCMView& view, const QPointF& imagePoint);

// Events carry times one second apart, as a user's would: the workspace ignores presses repeated
// within 0.3 s.
void mouse(DCMView& view, QEvent::Type type, Qt::MouseButtons buttons, const QPointF& imagePoint);

// The user draws a line with the left button.
void drawLine(DCMView& view, const QPointF& from, const QPointF& to);

}  // namespace mxdemo
