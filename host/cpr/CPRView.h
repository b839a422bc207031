#pragma once
// The panoramic pane of the curved-reformation window: it holds the CPRStraightenedView
// `reformationView`, which fills it. Its frame is observable ("frame", read as "self.frame"; told
// inside every move or resize of the pane).
//
// Main thread only.
#include <QRect>
#include <QWidget>

#include "host/cpr/CPRObservableFrame.h"
#include "host/cpr/CPRStraightenedView.h"

class QMoveEvent;
class QResizeEvent;

class CPRView : public QWidget, public CPRObservableFrame {
    Q_OBJECT

public:
    explicit CPRView(QWidget* parent = nullptr);
    ~CPRView() override;
    CPRStraightenedView* reformationView() const { return reformationView_; }
    void setFrame(const QRect& frame) { setGeometry(frame); }
    QRect frame() const { return geometry(); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CPRStraightenedView* reformationView_ = nullptr;
};
