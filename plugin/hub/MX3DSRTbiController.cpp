/*
 * Loads a toolbar button from a bundle layout and sends its click to the running plug-in filter,
 * which opens the 3D viewer. The constructor loads the view at once, and view() loads it again
 * after it was destroyed.
 */
#include "plugin/hub/MX3DSRTbiController.h"

#include "platform/Bundle.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mx {

MX3DSRTbiController::MX3DSRTbiController() { viewDidLoad(); }

MX3DSRTbiController::~MX3DSRTbiController() {
    // The click handler captures this, and a button that a toolbar parent owns can outlive the
    // controller.
    QObject::disconnect(connection_);
    // A view with a parent is deleted by that parent.
    if (view_ && !view_->parent()) delete view_.data();
}

void MX3DSRTbiController::viewDidLoad() {
    view_ = platform::Bundle::plugin().loadLayout(QStringLiteral("MX3DSRTbiController"), MXLocalization::currentLanguage());
    button_ = platform::findControl<QAbstractButton>(view_.data(), QStringLiteral("button"));
    if (QAbstractButton* button = button_.data()) {
        button->setText(MXLocalization::localizedStringForKey(QStringLiteral("SR_VIEWER_TOOLBARITEM"), QStringLiteral("3D")));
        button->setToolTip(MXLocalization::localizedStringForKey(QStringLiteral("SR_VIEWER_TOOLBARITEM"), QStringLiteral("3D View")));
        connection_ = QObject::connect(button, &QAbstractButton::clicked, button, [this] { openSRViewer(); });
    }
}

QWidget* MX3DSRTbiController::view() {
    if (!view_) viewDidLoad();
    return view_.data();
}

void MX3DSRTbiController::openSRViewer() {
    if (MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin()) filter->view3DWindow().openSRViewer();
}

}  // namespace mx
