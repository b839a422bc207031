#include "plugin/implant/MXImplantInfoWindowController.h"

#include <QWidget>

#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/core/MXConstants.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx {

MXImplantInfoWindowController::MXImplantInfoWindowController(MXPluginHub* plugin)
    : plugin_(plugin), window_(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)) {
    window_->setWindowTitle(MXLocalization::localizedString(QStringLiteral("Implant Info")));
    window_->resize(320, 200);
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(MXPluginOffNotification), QVariant(),
                                                              this, [this](const platform::Notification&) { close(); });
}

std::unique_ptr<MXImplantInfoWindowController> MXImplantInfoWindowController::initWIthPlugin(MXPluginHub* plugin) {
    return std::make_unique<MXImplantInfoWindowController>(plugin);
}

MXImplantInfoWindowController::~MXImplantInfoWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    platform::log("ImplantInfoWindow dealloc");
}

void MXImplantInfoWindowController::configure() {
    sortedKeys_.clear();
    if (!plugin_) return;
    const TransverseViewDataDic& records = plugin_->transverseViewDataDic();
    // The dictionary is ordered by key: the order along the arch.
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        if (it.value() && it.value()->containsImplant()) sortedKeys_ << it.key();
}

void MXImplantInfoWindowController::toggleVisibility() {
    configure();
    if (window_->isVisible()) {
        window_->close();
    } else {
        window_->show();
        window_->raise();
    }
}

void MXImplantInfoWindowController::setSelectedFtspKey(const QString& key) {
    configure();
    const qsizetype index = sortedKeys_.indexOf(key);
    if (index >= 0) {
        selectedFtspKey_ = key;
        if (plugin_) {
            plugin_->setIndexOfSelectedImplant(index);
            plugin_->setSelectedFtspKey(key);
        }
    } else {
        platform::logError("setSelectedFtspKey : invalid Key");
        selectedFtspKey_.clear();
        if (plugin_) plugin_->setSelectedFtspKey(QString());
    }
    configure();
}

QWidget* MXImplantInfoWindowController::window() const { return window_.get(); }

void MXImplantInfoWindowController::close() { window_->close(); }

}  // namespace mx
