#include "plugin/cpr/CPRControllerSplitView.h"

#include <QDateTime>
#include <QMainWindow>

#include <cmath>

#include "host/cpr/CPRMPRDCMView.h"
#include "host/widgets/SplitView.h"
#include "platform/Events.h"

namespace mx {

namespace {

std::optional<std::array<double, 3>>& keptPositions() {
    static std::optional<std::array<double, 3>> positions;
    return positions;
}

}  // namespace

CPRControllerSplitView::CPRControllerSplitView(CPRController* controller) : controller_(controller) {}

const std::optional<std::array<double, 3>>& CPRControllerSplitView::splitPosition() { return keptPositions(); }

void CPRControllerSplitView::setSplitPosition(std::optional<std::array<double, 3>> positions) { keptPositions() = positions; }

bool CPRControllerSplitView::isSplitViewExpanded() const {
    if (!controller_ || !controller_->mprView2) return false;
    // A collapsed pane keeps a frame out of sight: its split view tells.
    if (controller_->verticalSplit && controller_->verticalSplit->isSubviewCollapsed(controller_->horizontalSplit1)) return false;
    return controller_->mprView2->frame().width() > 0;
}

void CPRControllerSplitView::expandSplitView() {
    if (!controller_ || isSplitViewExpanded()) return;
    // Kept positions come back, each only where it leaves both panes beside the divider a size.
    if (const auto& kept = keptPositions()) {
        const SplitView* splits[3] = {controller_->verticalSplit, controller_->horizontalSplit1, controller_->horizontalSplit2};
        for (int i = 0; i < 3; ++i) {
            SplitView* split = const_cast<SplitView*>(splits[i]);
            if (!split || split->numberOfDividers() < 1) continue;
            const double p = (*kept)[size_t(i)];
            if (std::isfinite(p) && p > split->minPossiblePositionOfDividerAtIndex(0) && p < split->maxPossiblePositionOfDividerAtIndex(0))
                split->setPositionOfDivider(p, 0);
        }
    }
    for (CPRMPRDCMView* view : {controller_->mprView1, controller_->mprView2, controller_->mprView3}) {
        if (!view) continue;
        view->restoreCamera();
        view->camera()->setForceUpdate(true);
        view->updateViewMPR();
    }
    // A double click at (1, 1) of mprView3: the window's double-click hook returns the window from
    // the enlarged view. Once: a second one would enlarge mprView3 and collapse the column again.
    CPRMPRDCMView* view = controller_->mprView3;
    if (!view) return;
    QWidget* window = view->window();
    const QPointF location = view->mapTo(window, QPoint(1, 1));
    const double seconds = std::floor(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    const platform::Event click = platform::Event::mouseEvent(platform::EventType::LeftMouseDown, location, 2, 2, seconds, window, 0.0f);
    view->mouseDown(click);
}

}  // namespace mx
