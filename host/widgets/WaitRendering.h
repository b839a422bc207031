#pragma once
// The host's wait windows: a small non-modal window with a message (and a busy indicator) shown
// while the program works.
//
// Every member may be called from any thread. The window itself is created, changed and closed
// on the main thread: calls on the main thread act at once, calls from other threads are handed
// to the main queue and act in the order they were made. Destroying the object closes its window.
//
// showWindow places the window over the given window (centred on it), else in the middle of the
// primary screen; it stays above other windows without taking the keyboard focus.
#include <QString>

#include <memory>

class QWidget;

class WaitRendering {
public:
    // A wait window with `message` (not shown yet).
    explicit WaitRendering(const QString& message);
    virtual ~WaitRendering();
    WaitRendering(const WaitRendering&) = delete;
    WaitRendering& operator=(const WaitRendering&) = delete;

    // Shows the window (over `over`'s window when given).
    void showWindow(QWidget* over = nullptr);
    // Changes the message.
    void setString(const QString& message);
    QString string() const;
    // Closes the window; showWindow shows it again.
    void close();

private:
    struct State;
    static void apply(const std::shared_ptr<State>& state);
    void update();

    std::shared_ptr<State> state_;
};
