#include "plugin/guide/GuideBuildProgress.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "plugin/core/MXLocalization.h"

namespace mx::guide {

namespace {
QString L(const QString& english) { return MXLocalization::localizedString(english); }
}  // namespace

// Closing the window (Escape, the title bar) asks the build to stop like the Cancel button; the
// window itself stays until the build has ended.
class BuildProgress::Dialog : public QDialog {
public:
    explicit Dialog(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    void reject() override {
        if (onCancel_) onCancel_();
    }

private:
    std::function<void()> onCancel_;
};

QString BuildProgress::title(bool implants) {
    return L(implants ? QStringLiteral("Generating Drill Guide") : QStringLiteral("Generating Splint"));
}

QString BuildProgress::stepText(const QString& title, int counter) {
    if (counter <= 0) return QStringLiteral("%1 ...").arg(title);
    const int percent = counter * 100 / kSteps;
    const int shown = 10 * int(std::ceil(percent / 10.0));
    return QStringLiteral("%1 %2% ...").arg(title).arg(shown);
}

QString BuildProgress::cancellingText() { return L(QStringLiteral("Cancelling Drill Guide Build...")); }

BuildProgress::BuildProgress(const QString& title, std::function<void()> onCancel)
    : dialog_(std::make_unique<Dialog>(onCancel)), title_(title) {
    dialog_->setModal(false);
    dialog_->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog_.get());
    label_ = new QLabel(stepText(title, 0), dialog_.get());
    label_->setMinimumWidth(280);
    layout->addWidget(label_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(L(QStringLiteral("Cancel")), dialog_.get());
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    QObject::connect(cancel_, &QPushButton::clicked, dialog_.get(), [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
}

BuildProgress::~BuildProgress() = default;

void BuildProgress::show() {
    dialog_->show();
    dialog_->raise();
}

void BuildProgress::advance(int step) {
    if (cancelling_) return;
    label_->setText(stepText(title_, step - 1));
}

void BuildProgress::cancelling() {
    cancelling_ = true;
    label_->setText(cancellingText());
    cancel_->setEnabled(false);
}

QString BuildProgress::text() const { return label_->text(); }

bool BuildProgress::isVisible() const { return dialog_->isVisible(); }

}  // namespace mx::guide
