/*
 * Keeps one small busy window in step with a requested state that any thread may change. Each
 * public change writes to a shared State under its mutex, releases the lock and calls update(),
 * which runs apply() at once on the main thread or queues it there. apply() copies the request out
 * under the lock, then creates, changes or deletes the window without holding it.
 */
#include "host/widgets/WaitRendering.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <mutex>

#include "platform/Dispatch.h"

struct WaitRendering::State {
    std::mutex mutex;  // guards the requested state below
    QString text;
    bool visible = false;
    bool finished = false;  // the owner is gone: the window goes too
    QPointer<QWidget> over;

    // Main thread only.
    QPointer<QWidget> window;
    // A child of the window: both pointers clear themselves when the window is deleted.
    QPointer<QLabel> label;
};

WaitRendering::WaitRendering(const QString& message) : state_(std::make_shared<State>()) { state_->text = message; }

// The window is not touched here, since the last owner may be a worker. finished is never reset,
// so a showing still in the queue finds it set and cannot bring the window back.
WaitRendering::~WaitRendering() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->finished = true;
    }
    // The lock must be released by now: on the main thread apply() runs inside this call and takes
    // the same non-recursive mutex.
    update();
}

void WaitRendering::showWindow(QWidget* over) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->visible = true;
        state_->over = over;
    }
    update();
}

void WaitRendering::setString(const QString& message) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->text = message;
    }
    update();
}

QString WaitRendering::string() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->text;
}

void WaitRendering::close() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->visible = false;
    }
    update();
}

void WaitRendering::update() {
    if (platform::Dispatch::isMainThread()) {
        apply(state_);
    } else {
        std::shared_ptr<State> state = state_;
        // The task holds the state, not this object, which may be destroyed before the main queue
        // gets to it.
        platform::Dispatch::mainAsync([state] { apply(state); });
    }
}

// Makes the window match the requested state (main thread). Each request applies the latest
// state, so requests queued from a worker never bring back a window closed since.
void WaitRendering::apply(const std::shared_ptr<State>& state) {
    QString text;
    bool visible = false;
    QPointer<QWidget> over;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        text = state->text;
        visible = state->visible && !state->finished;
        over = state->over;
    }
    if (!visible) {
        // Deleting null does nothing, so a repeated close is harmless. The next showing builds a
        // new window.
        delete state->window.data();
        return;
    }
    const bool created = !state->window;
    if (created) {
        auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window->setObjectName(QStringLiteral("WaitRendering"));
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->setWindowTitle(QStringLiteral(" "));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(20, 16, 20, 16);
        auto* label = new QLabel(window);
        label->setObjectName(QStringLiteral("message"));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(260);
        auto* busy = new QProgressBar(window);
        // An empty range makes the bar show endless activity instead of a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        layout->addWidget(label);
        layout->addWidget(busy);
        state->window = window;
        state->label = label;
    }
    QWidget* window = state->window.data();
    if (state->label->text() != text) state->label->setText(text);
    window->adjustSize();
    if (!window->isVisible()) {
        window->show();
        // Only a new window is placed; one already up stays where it is even if showWindow names
        // another widget.
        if (created) {
            QRect area;
            if (over && over->window()) area = over->window()->frameGeometry();
            else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
            if (area.isValid()) {
                // Measured after show(), when the frame's size can be known. An area of 1000 x 600
                // at (0, 0) and a frame of 300 x 100 give the top left corner (350, 250).
                QRect frame = window->frameGeometry();
                frame.moveCenter(area.center());
                window->move(frame.topLeft());
            }
        }
        // Painted at once: the main thread usually goes on working right after showing it.
        window->repaint();
    }
}
