#include "plugin/guide/GuideBuildProgress.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <utility>

#include "plugin/core/MXLocalization.h"

namespace mx::guide {

namespace {
QString L(const QString& english) { return MXLocalization::localizedString(english); }
}  // namespace

// Closing the window (Escape, the title bar) runs onCancel like the Cancel button.
class CancelWindow::Dialog : public QDialog {
public:
    explicit Dialog(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    void reject() override {
        if (onCancel_) onCancel_();
    }

private:
    std::function<void()> onCancel_;
};

CancelWindow::CancelWindow(const QString& text, std::function<void()> onCancel)
    : dialog_(std::make_unique<Dialog>(onCancel)) {
    dialog_->setModal(false);
    auto* layout = new QVBoxLayout(dialog_.get());
    label_ = new QLabel(text, dialog_.get());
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

CancelWindow::~CancelWindow() = default;

void CancelWindow::show(QWidget* over) {
    if (over && over->window()) {
        dialog_->adjustSize();
        const QRect frame = over->window()->frameGeometry();
        dialog_->move(frame.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2));
    }
    dialog_->show();
    dialog_->raise();
}

bool CancelWindow::isVisible() const { return dialog_->isVisible(); }

QDialog* CancelWindow::dialog() const { return dialog_.get(); }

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
    : window_(std::make_unique<CancelWindow>(stepText(title, 0), std::move(onCancel))), title_(title) {
    window_->dialog()->setWindowTitle(title);
}

BuildProgress::~BuildProgress() = default;

void BuildProgress::show() { window_->show(); }

void BuildProgress::advance(int step) {
    if (cancelling_) return;
    window_->label()->setText(stepText(title_, step - 1));
}

void BuildProgress::cancelling() {
    cancelling_ = true;
    window_->label()->setText(cancellingText());
    window_->cancelButton()->setEnabled(false);
}

QString BuildProgress::text() const { return window_->label()->text(); }

bool BuildProgress::isVisible() const { return window_->isVisible(); }

}  // namespace mx::guide
