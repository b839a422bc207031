#pragma once
// The window of a long computation that may be stopped: a small window that is not modal, with a
// line of text and a Cancel button (the guide's build and calibration guide, the wax-up and the
// temporary crown, the model booleans). Cancel, and closing the window (Escape, the title bar), run
// onCancel; the window itself stays until its owner drops it, which the computation's end does.
//
// Main thread only.
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace mx::view3d {

class CancelWindow {
public:
    CancelWindow(const QString& text, std::function<void()> onCancel);
    ~CancelWindow();
    CancelWindow(const CancelWindow&) = delete;
    CancelWindow& operator=(const CancelWindow&) = delete;

    // Shows the window, centred over `over`'s window when there is one.
    void show(QWidget* over = nullptr);
    bool isVisible() const;
    QDialog* dialog() const;
    QLabel* label() const { return label_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    class Dialog;
    std::unique_ptr<Dialog> dialog_;
    QLabel* label_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace mx::view3d
