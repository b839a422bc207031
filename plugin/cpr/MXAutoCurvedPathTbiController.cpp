/*
 * Loads a toolbar button and passes its clicks on to the automatic curve of the workspace window
 * that the hub currently has. The window's extensions are looked up at the click, so without a hub
 * or extensions the click does nothing.
 */
#include "plugin/cpr/MXAutoCurvedPathTbiController.h"

#include "platform/Bundle.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceAutoCurve.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

MXAutoCurvedPathTbiController::MXAutoCurvedPathTbiController(MXPluginHub* hub) : hub_(hub) { load(); }

MXAutoCurvedPathTbiController::~MXAutoCurvedPathTbiController() {
    // The click handler holds this controller, and a view with a parent outlives it, so the
    // connection must go first. A view without a parent has no other owner here and is deleted.
    QObject::disconnect(connection_);
    if (view_ && !view_->parent()) delete view_.data();
}

void MXAutoCurvedPathTbiController::load() {
    view_ = platform::Bundle::plugin().loadLayout(QStringLiteral("MXAutoCurvedPathTbiController"), MXLocalization::currentLanguage());
    button_ = platform::findControl<QAbstractButton>(view_.data(), QStringLiteral("button"));
    if (QAbstractButton* button = button_.data()) {
        button->setToolTip(MXLocalization::localizedStringForKey(QStringLiteral("AUTO_CURVED_PATH_TITLE_SHORT"), QStringLiteral("Auto Curve")));
        connection_ = QObject::connect(button, &QAbstractButton::clicked, button, [this] { computeAutoCurvedPath(); });
    }
}

QWidget* MXAutoCurvedPathTbiController::view() {
    if (!view_) load();
    return view_.data();
}

void MXAutoCurvedPathTbiController::computeAutoCurvedPath() {
    if (CPRControllerMXAdd* extensions = hub_ ? CPRControllerMXAdd::forController(hub_->cprController()) : nullptr)
        extensions->autoCurve().computeCurvedPath();
}

}  // namespace mx
