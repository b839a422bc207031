/*
 * Wraps a QDialog whose two ways out, a click on the button and a rejection of the dialog, both
 * lead to the callback given at construction; neither one hides or deletes the dialog.
 */
#include "plugin/view3d/CancelWindow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

#include "plugin/core/MXLocalization.h"

namespace mx::view3d {

namespace {
QString L(const QString& english) { return MXLocalization::localizedString(english); }
}  // namespace

// Closing the window (Escape, the title bar) runs onCancel like the Cancel button.
class CancelWindow::Dialog : public QDialog {
public:
    explicit Dialog(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    // QDialog::reject is deliberately left uncalled, so Escape leaves the dialog visible and a
    // second Escape runs the callback again.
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
    // A push button in a QDialog is auto-default, so without this Enter could press Cancel.
    cancel_->setAutoDefault(false);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    QObject::connect(cancel_, &QPushButton::clicked, dialog_.get(), [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
}

// Defined here because unique_ptr needs the complete Dialog type to delete it.
CancelWindow::~CancelWindow() = default;

void CancelWindow::show(QWidget* over) {
    if (over && over->window()) {
        // The size must be settled before it is read: a 300 by 100 dialog over a frame centred at
        // (500, 400) moves to (350, 350).
        dialog_->adjustSize();
        const QRect frame = over->window()->frameGeometry();
        dialog_->move(frame.center() - QPoint(dialog_->width() / 2, dialog_->height() / 2));
    }
    dialog_->show();
    dialog_->raise();
}

bool CancelWindow::isVisible() const { return dialog_->isVisible(); }

QDialog* CancelWindow::dialog() const { return dialog_.get(); }

}  // namespace mx::view3d
