/*
 * Publishes a stored rectangle under the key "frame" and notifies observers when a different one
 * is handed in.
 */
#include "host/cpr/CPRObservableFrame.h"

#include <QVariant>

CPRObservableFrame::CPRObservableFrame() {
    declareGetter(QStringLiteral("frame"), [](const platform::Observable& o) {
        return QVariant(static_cast<const CPRObservableFrame&>(o).frame_);
    });
}

void CPRObservableFrame::frameMayHaveChanged(const QRect& frame) {
    if (frame == frame_) return;
    setObserved(QStringLiteral("frame"), frame_, frame);
}
