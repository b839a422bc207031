// The window's set-up and close, the refresh after a curve change and the curve deletion. The
// tools, the toolbar, the layouts, the commands and the hooks are in the other
// CPRControllerMXAdd*.cpp files.
#include "plugin/cpr/CPRControllerMXAdd.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QMainWindow>

#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/plugins/HostNotifications.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerToolbarDelegate.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/MXCPRClusterView.h"
#include "plugin/cpr/MXCPRViewContainerController.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

namespace {

QHash<const CPRController*, CPRControllerMXAdd*>& registry() {
    // Never destroyed: the plug-in (and with it its extensions) may be destroyed by the host's own
    // exit-time destructors, after the function statics made later than the host's.
    static auto* extensions = new QHash<const CPRController*, CPRControllerMXAdd*>;
    return *extensions;
}

// The host tool the column with tag 32 carries; the plug-in drops it from the tools matrix.
constexpr int kDroppedToolTag = 32;

}  // namespace

CPRControllerMXAdd::CPRControllerMXAdd(CPRController* controller) : controller_(controller) {
    if (controller) registry().insert(controller, this);
}

CPRControllerMXAdd::~CPRControllerMXAdd() {
    *alive_ = false;
    pluginWillClose();
    if (controller_) {
        controller_->setWindowShouldCloseDelegate(nullptr);
        controller_->setSplitViewConstraint(nullptr);
    }
    for (auto it = registry().begin(); it != registry().end();) it = it.value() == this ? registry().erase(it) : std::next(it);
}

CPRControllerMXAdd* CPRControllerMXAdd::forController(const CPRController* controller) {
    return controller ? registry().value(controller, nullptr) : nullptr;
}

MXPluginHub* CPRControllerMXAdd::hub() { return MXPluginHub::plugin(); }

// ---- Set-up --------------------------------------------------------------------------------------

void CPRControllerMXAdd::configure() {
    CPRController* controller = controller_.data();
    // The shared state of a new run (the plug-in tool, the toolbar and its delegate stay).
    cprViewContainerController_.reset();
    clusterView_.clear();
    isFrameZoomed_ = isTVFrameZoomed_ = isCPRViewFrameZoomed_ = false;
    transverseViewIsZooming_ = transverseViewIsZoomingWaitForChange_ = false;
    cprControllerForBlock_.clear();
    aspectArray_.clear();
    aspectArrayExists_ = false;
    closingDirectly_ = false;
    if (!controller) return;
    // The window asks these extensions before it closes.
    controller->setWindowShouldCloseDelegate([this](CPRController*) { return windowShouldClose(nullptr); });
    // Cross lines on the MPR views (and the toolbar's axis image).
    _mx_showAxis();
    // Tool tips of the host tools.
    if (ButtonMatrix* matrix = controller->toolsMatrix) {
        const std::pair<int, const char*> tips[] = {
            {28, "Panoramic Curve"}, {0, "WL/WW (Contrast/Brigthness)"}, {1, "Move"}, {2, "Zoom"},
            {3, "Rotate"},           {4, "Scroll"},                      {18, "Plane Rotate"},
        };
        for (const auto& [tag, text] : tips)
            if (QAction* cell = matrix->cellWithTag(tag)) cell->setToolTip(MXLocalization::localizedString(QString::fromLatin1(text)));
    }
    // The region pop-up's length item is spelled with a capital.
    if (QComboBox* popup = controller->popupRoi; popup && popup->count() > 1 && popup->itemText(1) == QLatin1String("longueur"))
        popup->setItemText(1, QStringLiteral("Longueur"));
    // The host tool with tag 32 goes; an empty cell at column 0 keeps the number of columns.
    if (ButtonMatrix* matrix = controller->toolsMatrix) {
        for (int column = 0; column < matrix->numberOfColumns(); ++column) {
            if (ButtonMatrix::tagOfCell(matrix->cellAtRow(0, column)) != kDroppedToolTag) continue;
            matrix->removeColumn(column);
            matrix->insertColumn(0);
            matrix->putCell(nullptr, 0, 0);
            break;
        }
    }
}

bool CPRControllerMXAdd::windowShouldClose(QObject* sender) {
    (void)sender;
    if (!MXPluginHub::isPluginON() || closingDirectly_) return true;
    CPRController* controller = controller_.data();
    QMainWindow* window = controller ? controller->window() : nullptr;
    if (!window || !qobject_cast<CPRTransverseView*>(window->focusWidget())) return true;
    // A transverse view has the focus: it gives it up first, and the window closes a moment later.
    if (controller->mprView1) controller->mprView1->setFocus(Qt::OtherFocusReason);
    std::weak_ptr<bool> alive = alive_;
    QPointer<QMainWindow> target = window;
    platform::Dispatch::after(0.1, [this, alive, target] {
        if (alive.expired() || !*alive.lock() || !target) return;
        closingDirectly_ = true;
        target->close();
        if (!alive.expired() && *alive.lock()) closingDirectly_ = false;
    });
    return false;
}

// ---- Curve ---------------------------------------------------------------------------------------

void CPRControllerMXAdd::refresh() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->curvedPath()) return;
    if (controller->middleTransverseView) controller->middleTransverseView->setCurvedPath(*controller->curvedPath());
    controller->CPRViewWillEditCurvedPath(controller->middleTransverseView);
    controller->CPRViewDidEditCurvedPath(controller->middleTransverseView);
}

void CPRControllerMXAdd::mx_refresh() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->curvedPath()) return;
    CPRCurvedPathMXAdd(controller->curvedPath()).mx_changeNodes();
    refresh();
}

void CPRControllerMXAdd::mx_deleteCurvedPath() {
    CPRController* controller = controller_.data();
    if (!controller || !controller->mprView3) return;
    controller->mprView3->deleteCurrentCurvedPath();
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixDeletedCurvedPathNotification));
}

MXCPRClusterView* CPRControllerMXAdd::clusterView() const { return clusterView_.data(); }

}  // namespace mx
