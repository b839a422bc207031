#pragma once
// The renderer behind an MPR view (the view draws its picture itself; this object carries the
// renderer's settings and commands):
// - setCurrentTool / currentTool: the view's tool (CPRMPRDCMView::setCurrentTool).
// - setWindowCenter(p): p in the view's backing-store pixels (convertPointToBacking); pans the view
//   so that the picture point shown at p comes to the centre of the view. windowCenter() answers
//   the last point set.
// - resetImage: the view's picture back to its start: angle 0, camera reset, zoom and pan to fit.
// - lowResLODFactor: how much coarser the renderer draws at low detail; 1 (the view always draws
//   at full resolution) unless set.
//
// Main thread only.
#include <QPointF>

class CPRMPRDCMView;
class QObject;

class CPRVRView {
public:
    explicit CPRVRView(CPRMPRDCMView* view) : view_(view) {}

    int currentTool() const;
    void setCurrentTool(int tool);
    QPointF windowCenter() const { return windowCenter_; }
    void setWindowCenter(const QPointF& backingPoint);
    void resetImage(QObject* sender = nullptr);
    float lowResLODFactor() const { return lowResLODFactor_; }
    void setLowResLODFactor(float factor) { lowResLODFactor_ = factor; }

private:
    CPRMPRDCMView* view_;
    QPointF windowCenter_;
    float lowResLODFactor_ = 1.0f;
};
