#pragma once
// The transverse cluster of the curved-reformation window: it holds the three transverse views.
// Every resize goes through the virtual setFrame, which lays the three views out side by side;
// subclasses override setFrame and mainView.
//
// Main thread only.
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "host/cpr/CPRTransverseView.h"

class QPaintEvent;
class QResizeEvent;

class CPRClusterView : public QWidget {
    Q_OBJECT

public:
    explicit CPRClusterView(QWidget* parent = nullptr);
    ~CPRClusterView() override;

    // Takes the three transverse views as children (top, middle, bottom).
    void setTransverseViews(CPRTransverseView* top, CPRTransverseView* middle, CPRTransverseView* bottom);
    CPRTransverseView* topTransverseView() const { return top_; }
    CPRTransverseView* middleTransverseView() const { return middle_; }
    CPRTransverseView* bottomTransverseView() const { return bottom_; }

    // Moves and resizes the cluster, then lays the three views out side by side (every resize of
    // the cluster comes here). Subclasses lay them out their own way.
    virtual void setFrame(const QRect& frame);
    QRect frame() const { return geometry(); }
    // The view the cluster belongs to: the middle transverse view here.
    virtual QWidget* mainView() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Draws the background between the views.
    virtual void drawRect(const QRectF& rect);

private:
    CPRTransverseView* top_ = nullptr;
    CPRTransverseView* middle_ = nullptr;
    CPRTransverseView* bottom_ = nullptr;
    bool inSetFrame_ = false;
};
