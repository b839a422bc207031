/*
 * Ties a combo box to the run's arch position, using the item index as the position. A user's
 * choice goes from popUpAction to the run services and is then kept in curvedPathPosition_; a
 * position set from code changes only the kept value and the shown item. The kept value outlives
 * the widget, so load can restore it in a fresh one.
 */
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"

#include <QSignalBlocker>

#include "platform/Bundle.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

MXCurvedPathToolbarItemViewController::MXCurvedPathToolbarItemViewController(MXPluginHub* plugin) : plugin_(plugin) { load(); }

MXCurvedPathToolbarItemViewController::~MXCurvedPathToolbarItemViewController() {
    QObject::disconnect(connection_);
    if (view_ && !view_->parent()) delete view_.data();
}

void MXCurvedPathToolbarItemViewController::load() {
    view_ = platform::Bundle::plugin().loadLayout(QStringLiteral("MXCurvedPathToolbarItemViewController"),
                                                  MXLocalization::currentLanguage());
    popUp_ = platform::findControl<QComboBox>(view_.data(), QStringLiteral("popUp"));
    if (QComboBox* popUp = popUp_.data()) {
        {
            const QSignalBlocker quiet(popUp);
            popUp->setCurrentIndex(int(curvedPathPosition_));
        }
        // activated is emitted for user choices only, so setCurrentIndex from code never switches
        // the run's position.
        connection_ = QObject::connect(popUp, QOverload<int>::of(&QComboBox::activated), popUp, [this, popUp](int) { popUpAction(popUp); });
    }
}

QWidget* MXCurvedPathToolbarItemViewController::view() {
    if (!view_) load();
    return view_.data();
}

void MXCurvedPathToolbarItemViewController::setCurvedPathPosition(qint64 position) {
    curvedPathPosition_ = position;
    if (QComboBox* popUp = popUp_.data()) {
        const QSignalBlocker quiet(popUp);
        popUp->setCurrentIndex(int(position));
    }
}

void MXCurvedPathToolbarItemViewController::popUpAction(QComboBox* sender) {
    if (!sender) return;
    const qint64 index = sender->currentIndex();
    // activated also fires when the user picks the item already shown, so this test keeps the run
    // from switching to the position it has.
    if (index == curvedPathPosition_) return;
    if (plugin_) MXRunServices::of(*plugin_).setCurrentCurvedPathPosition(index);
    setCurvedPathPosition(index);
}

}  // namespace mx
