/*
 * Carries out showing, levels and closing on the window held by window_, doing nothing to a window
 * that is absent.
 */
#include "host/widgets/FloatingWindow.h"

#include "host/widgets/ContentSize.h"

void FloatingWindow::showWindow() { ContentSize::showWindow(window_.get()); }

void FloatingWindow::setWindowLevel(int level) {
    windowLevel_ = level;
    if (!window_) return;
    // Read before setWindowFlags, which hides the window and would lose the answer.
    const bool shown = window_->isVisible();
    Qt::WindowFlags flags = Qt::Tool;
    if (level >= kFloatingLevel) flags |= Qt::WindowStaysOnTopHint;
    window_->setWindowFlags(flags);
    if (shown) window_->show();
}

void FloatingWindow::close() {
    if (!window_) return;
    closing_ = true;
    window_->close();
    closing_ = false;
}
