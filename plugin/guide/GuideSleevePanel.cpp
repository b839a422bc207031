#include "plugin/guide/GuideSleevePanel.h"

#include <QVBoxLayout>

namespace mx::guide {

// Placeholder panel: an empty page until the sleeve controls are built.
struct SleevePanel::Impl {
    SRView* view = nullptr;
    Host host;
    QWidget* root = nullptr;
};

SleevePanel::SleevePanel(SRView* view, QWidget* page, Host host) : d_(std::make_unique<Impl>()) {
    d_->view = view;
    d_->host = std::move(host);
    d_->root = new QWidget(page);
    if (page && !page->layout()) (new QVBoxLayout(page))->addWidget(d_->root);
}

SleevePanel::~SleevePanel() = default;

void SleevePanel::configure(const QStringList&, int) {}
std::optional<SleeveField> SleevePanel::fieldOf(const QObject*) const { return std::nullopt; }
MXDrillSleeve* SleevePanel::selectedDrillSleeve() const { return nullptr; }
double SleevePanel::sumOfFields() const { return 0.0; }
QWidget* SleevePanel::widget() const { return d_->root; }

}  // namespace mx::guide
