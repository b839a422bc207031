// The window's set-up and close, and the roles' registry by controller. The tools, the toolbar, the
// layouts, the commands, the automatic curve and the hooks are the roles' (plugin/cpr/Workspace*).
#include "plugin/cpr/CPRControllerMXAdd.h"

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QMainWindow>

#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/widgets/ButtonMatrix.h"
#include "platform/Dispatch.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/cpr/WorkspaceSplitViews.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/WorkspaceViewHooks.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"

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

CPRControllerMXAdd::CPRControllerMXAdd(CPRController* controller, MXPluginHub* hub)
    : controller_(controller),
      hub_(hub ? hub : MXPluginHub::plugin()),
      tools_(std::make_unique<cpr::Tools>(*this)),
      toolbar_(std::make_unique<cpr::PluginToolbar>(controller)),
      splitViews_(std::make_unique<cpr::SplitViews>(*this)),
      commands_(std::make_unique<cpr::Commands>(*this)),
      autoCurve_(std::make_unique<cpr::AutoCurve>(*this)),
      hooks_(std::make_unique<cpr::ViewHooks>(controller, hub_)) {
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

// ---- Set-up --------------------------------------------------------------------------------------

void CPRControllerMXAdd::setUpWindow() {
    CPRController* controller = controller_.data();
    // The shared state of a new run (the plug-in tool, the toolbar and its delegate stay).
    splitViews_->reset();
    hooks_->reset();
    closingDirectly_ = false;
    if (!controller) return;
    // The window asks these extensions before it closes.
    controller->setWindowShouldCloseDelegate([this](CPRController*) { return windowShouldClose(nullptr); });
    // Cross lines on the MPR views (and the toolbar's axis image).
    tools_->_mx_showAxis();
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
    if (!MXRun::isOn() || closingDirectly_) return true;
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

// ---- Close ---------------------------------------------------------------------------------------

void CPRControllerMXAdd::pluginWillClose() {
    // A pending automatic curve ends with the run (its wait window closes).
    cpr::AutoCurve::cancelComputeCurvedPath();
    hooks_->removeHooks();
    toolbar_->releaseToolbar();
}

}  // namespace mx
