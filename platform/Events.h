#pragma once
// Key and mouse events with the codes the plug-in tests: virtual key codes of the Mac keyboard
// layout, the characters of the key, the raw modifier flags (device-independent bits in the
// upper half, device-dependent bits telling left from right keys in the lower half), and the
// event types of the mouse and the keyboard.
//
// Qt events are converted with fromQKeyEvent / fromQMouseEvent / fromQWheelEvent. Qt's Control
// modifier plays the Command key (as Qt does on the Mac), Meta plays Control, Alt plays Option.
// The device-dependent bits come from the modifier keys seen pressed (left unless the right key
// of the pair is down); 0x100 is always set, as in the flags the plug-in compares against.
// Arrow keys carry the numeric-pad and function flags; function keys carry the function flag.
//
// Locations are in the coordinates of the event's window (Qt's: origin top-left, y down).
// The "current event" is the event being handled; the host sets it while it dispatches an event
// (CurrentEventScope), or trackApplicationEvents() follows every input event of the application.
#include <QPointF>
#include <QPointer>
#include <QWidget>  // QPointer<QWidget> members need the complete type wherever an Event is copied
#include <QString>
#include <QtGlobal>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace platform {

enum class EventType : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
};

// Modifier flags. Device-independent bits:
namespace ModifierFlag {
constexpr quint64 CapsLock = 1ull << 16;
constexpr quint64 Shift = 1ull << 17;
constexpr quint64 Control = 1ull << 18;
constexpr quint64 Option = 1ull << 19;
constexpr quint64 Command = 1ull << 20;
constexpr quint64 NumericPad = 1ull << 21;
constexpr quint64 Help = 1ull << 22;
constexpr quint64 Function = 1ull << 23;
constexpr quint64 DeviceIndependentMask = 0xffff0000ull;
// Device-dependent bits:
constexpr quint64 DeviceBase = 0x100;  // always present in real events
constexpr quint64 LeftControl = 0x1;
constexpr quint64 LeftShift = 0x2;
constexpr quint64 RightShift = 0x4;
constexpr quint64 LeftCommand = 0x8;
constexpr quint64 RightCommand = 0x10;
constexpr quint64 LeftOption = 0x20;
constexpr quint64 RightOption = 0x40;
constexpr quint64 RightControl = 0x2000;
}  // namespace ModifierFlag

// Virtual key codes of the Mac keyboard (ANSI layout positions).
namespace KeyCode {
constexpr int A = 0, S = 1, D = 2, F = 3, H = 4, G = 5, Z = 6, X = 7, C = 8, V = 9, B = 11, Q = 12, W = 13, E = 14,
              R = 15, Y = 16, T = 17, Digit1 = 18, Digit2 = 19, Digit3 = 20, Digit4 = 21, Digit6 = 22, Digit5 = 23,
              Equal = 24, Digit9 = 25, Digit7 = 26, Minus = 27, Digit8 = 28, Digit0 = 29, RightBracket = 30, O = 31,
              U = 32, LeftBracket = 33, I = 34, P = 35, Return = 36, L = 37, J = 38, Quote = 39, K = 40,
              Semicolon = 41, Backslash = 42, Comma = 43, Slash = 44, N = 45, M = 46, Period = 47, Tab = 48,
              Space = 49, Grave = 50, Delete = 51, Escape = 53, Command = 55, Shift = 56, CapsLock = 57, Option = 58,
              Control = 59, RightShift = 60, RightOption = 61, RightControl = 62, Function = 63, KeypadEnter = 76,
              F5 = 96, F6 = 97, F7 = 98, F3 = 99, F8 = 100, F9 = 101, F11 = 103, F10 = 109, F12 = 111, Help = 114,
              Home = 115, PageUp = 116, ForwardDelete = 117, F4 = 118, End = 119, F2 = 120, PageDown = 121, F1 = 122,
              LeftArrow = 123, RightArrow = 124, DownArrow = 125, UpArrow = 126;
constexpr int Unknown = 0xffff;
}  // namespace KeyCode

// Characters the Mac keyboard gives for keys without a printable character.
namespace KeyCharacter {
constexpr char16_t UpArrow = 0xF700, DownArrow = 0xF701, LeftArrow = 0xF702, RightArrow = 0xF703, F1 = 0xF704,
                   Home = 0xF729, End = 0xF72B, PageUp = 0xF72C, PageDown = 0xF72D, ForwardDelete = 0xF728;
constexpr char16_t Backspace = 0x7F, Return = 0x0D, Tab = 0x09, Escape = 0x1B, Enter = 0x03;
}  // namespace KeyCharacter

class Event {
public:
    Event() = default;

    static Event keyEvent(EventType type, quint64 modifierFlags, const QString& characters,
                          const QString& charactersIgnoringModifiers, int keyCode, bool isARepeat = false,
                          double timestamp = 0, QWidget* window = nullptr, QPointF locationInWindow = {});
    static Event mouseEvent(EventType type, QPointF locationInWindow, quint64 modifierFlags = ModifierFlag::DeviceBase,
                            int clickCount = 1, double timestamp = 0, QWidget* window = nullptr, float pressure = 1.0f);

    // Conversions. `window` is the top-level window the event belongs to (kept with the event).
    // Mouse locations are Qt's window positions; wheel locations are mapped into `window` when
    // given, else taken relative to the receiving widget.
    static Event fromQKeyEvent(const QKeyEvent& event, QWidget* window = nullptr);
    static Event fromQMouseEvent(const QMouseEvent& event, QWidget* window = nullptr);
    static Event fromQWheelEvent(const QWheelEvent& event, QWidget* window = nullptr);
    // The modifier flags of a Qt modifier state, with the device bits of the keys seen pressed.
    static quint64 modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
    // The Mac key code of a Qt key (KeyCode::Unknown when there is none).
    static int keyCodeFromQtKey(int qtKey);

    EventType type() const { return type_; }
    bool isKeyEvent() const { return type_ == EventType::KeyDown || type_ == EventType::KeyUp || type_ == EventType::FlagsChanged; }
    bool isMouseEvent() const { return !isKeyEvent() && type_ != EventType::None; }
    quint64 modifierFlags() const { return modifierFlags_; }
    bool hasModifier(quint64 flag) const { return (modifierFlags_ & flag) == flag; }
    double timestamp() const { return timestamp_; }  // seconds
    QWidget* window() const { return window_.data(); }
    QPointF locationInWindow() const { return location_; }

    // Keys.
    int keyCode() const { return keyCode_; }
    QString characters() const { return characters_; }
    QString charactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
    bool isARepeat() const { return isARepeat_; }

    // Mouse.
    int clickCount() const { return clickCount_; }
    float pressure() const { return pressure_; }
    int buttonNumber() const { return buttonNumber_; }  // 0 left, 1 right, 2 middle...
    double deltaX() const { return deltaX_; }          // scroll wheel, in lines
    double deltaY() const { return deltaY_; }

    void setLocationInWindow(QPointF p) { location_ = p; }
    void setModifierFlags(quint64 flags) { modifierFlags_ = flags; }
    void setTimestamp(double t) { timestamp_ = t; }
    void setClickCount(int n) { clickCount_ = n; }

    // The event being handled (nullptr when none).
    static const Event* current();
    static void setCurrent(const Event& event);
    static void clearCurrent();
    // Makes every input event of the application the current event before it is delivered, and
    // keeps the left/right state of the modifier keys. Idempotent.
    static void trackApplicationEvents();
    // Forgets which modifier keys are down (tests).
    static void resetModifierKeys();

private:
    EventType type_ = EventType::None;
    quint64 modifierFlags_ = 0;
    double timestamp_ = 0;
    QPointer<QWidget> window_;
    QPointF location_;
    int keyCode_ = KeyCode::Unknown;
    QString characters_;
    QString charactersIgnoringModifiers_;
    bool isARepeat_ = false;
    int clickCount_ = 0;
    float pressure_ = 0;
    int buttonNumber_ = 0;
    double deltaX_ = 0;
    double deltaY_ = 0;
};

// Sets the current event for its lifetime and restores the previous one afterwards.
class CurrentEventScope {
public:
    explicit CurrentEventScope(const Event& event);
    ~CurrentEventScope();
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    bool hadPrevious_ = false;
    Event previous_;
};

}  // namespace platform
