/*
 * Turns Qt key, mouse and wheel events into the platform's own Event, with flags, key codes and
 * characters in which Qt's Control counts as Command and Qt's Meta as Control. An application-wide
 * filter does this before a widget sees the event and stores the result as the current event;
 * CurrentEventScope puts another one there for a while. Qt does not tell left from right in its
 * modifier flags, so fromQKeyEvent records the held modifier keys and later conversions read that
 * record. In the same way a mouse release takes its click count from the press before it.
 */
#include "platform/Events.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <optional>

namespace platform {

namespace {

// X11 key symbols of the modifier keys, which tell the left key from the right one.
constexpr quint32 kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4, kMetaL = 0xffe7,
                  kMetaR = 0xffe8, kAltL = 0xffe9, kAltR = 0xffea, kSuperL = 0xffeb, kSuperR = 0xffec,
                  kAltGr = 0xfe03;

std::atomic<quint64> gModifierKeysDown{0};  // device-dependent bits of the modifier keys held
// A Qt release event carries no click count, so the last press leaves its own here. The start
// value 1 serves a release with no press before it.
std::atomic<int> gLastClickCount{1};

std::optional<Event>& currentSlot() {
    static std::optional<Event> slot;
    return slot;
}

// One row per kind of modifier: the Qt flag, the flag that ignores sides, and the two device bits.
// Both modifierFlagsFromQt and flagsFromKeysDown walk the table, and deviceBitOfModifierKey must
// agree with it.
struct ModifierClass {
    Qt::KeyboardModifier qt;
    quint64 independent;
    quint64 left;
    quint64 right;
};

// Qt's Control is the Command key, Meta the Control key, Alt the Option key.
constexpr ModifierClass kModifierClasses[] = {
    {Qt::ShiftModifier, ModifierFlag::Shift, ModifierFlag::LeftShift, ModifierFlag::RightShift},
    {Qt::MetaModifier, ModifierFlag::Control, ModifierFlag::LeftControl, ModifierFlag::RightControl},
    {Qt::AltModifier, ModifierFlag::Option, ModifierFlag::LeftOption, ModifierFlag::RightOption},
    {Qt::ControlModifier, ModifierFlag::Command, ModifierFlag::LeftCommand, ModifierFlag::RightCommand},
};

// Decides which branch fromQKeyEvent takes. Caps Lock belongs here but has no device bit, so it
// yields a FlagsChanged event whose flags come from the other held keys alone.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
            return true;
        default:
            return false;
    }
}

// The device bit of a modifier key (from its Qt key and, when known, its X11 key symbol).
quint64 deviceBitOfModifierKey(int key, quint32 keysym) {
    // The left bit is the fallback when the key symbol is 0 or unknown. Right Super and AltGr need
    // no symbol, as their Qt keys already name the side. Control maps to Command here, in step
    // with kModifierClasses.
    switch (key) {
        case Qt::Key_Shift: return keysym == kShiftR ? ModifierFlag::RightShift : ModifierFlag::LeftShift;
        case Qt::Key_Control: return keysym == kControlR ? ModifierFlag::RightCommand : ModifierFlag::LeftCommand;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return (keysym == kMetaR || keysym == kSuperR || key == Qt::Key_Super_R) ? ModifierFlag::RightControl
                                                                                      : ModifierFlag::LeftControl;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return (keysym == kAltR || keysym == kAltGr || key == Qt::Key_AltGr) ? ModifierFlag::RightOption
                                                                                  : ModifierFlag::LeftOption;
        default:
            return 0;
    }
}

int keyCodeOfModifierKey(quint64 deviceBit) {
    switch (deviceBit) {
        case ModifierFlag::LeftShift: return KeyCode::Shift;
        case ModifierFlag::RightShift: return KeyCode::RightShift;
        case ModifierFlag::LeftCommand: return KeyCode::Command;
        case ModifierFlag::RightCommand: return 54;  // the right Command key
        case ModifierFlag::LeftControl: return KeyCode::Control;
        case ModifierFlag::RightControl: return KeyCode::RightControl;
        case ModifierFlag::LeftOption: return KeyCode::Option;
        case ModifierFlag::RightOption: return KeyCode::RightOption;
        default: return KeyCode::Unknown;
    }
}

// Flags from the modifier keys held alone (for the events of the modifier keys themselves).
quint64 flagsFromKeysDown(quint64 down) {
    // The sideless flag stays as long as either side is down: with both Shift keys held and the
    // left one released, RightShift and Shift remain.
    quint64 flags = ModifierFlag::DeviceBase | down;
    for (const auto& c : kModifierClasses)
        if (down & (c.left | c.right)) flags |= c.independent;
    return flags;
}

// The characters of keys without a printable character; 0 when the key has printable ones.
char16_t specialCharacter(int key) {
    switch (key) {
        case Qt::Key_Up: return KeyCharacter::UpArrow;
        case Qt::Key_Down: return KeyCharacter::DownArrow;
        case Qt::Key_Left: return KeyCharacter::LeftArrow;
        case Qt::Key_Right: return KeyCharacter::RightArrow;
        case Qt::Key_Backspace: return KeyCharacter::Backspace;
        case Qt::Key_Return: return KeyCharacter::Return;
        case Qt::Key_Enter: return KeyCharacter::Enter;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return KeyCharacter::Tab;
        case Qt::Key_Escape: return KeyCharacter::Escape;
        case Qt::Key_Delete: return KeyCharacter::ForwardDelete;
        case Qt::Key_Home: return KeyCharacter::Home;
        case Qt::Key_End: return KeyCharacter::End;
        case Qt::Key_PageUp: return KeyCharacter::PageUp;
        case Qt::Key_PageDown: return KeyCharacter::PageDown;
        default:
            // Works by offset, so both sets of function keys must be numbered without gaps: F3 is
            // F1 + 2.
            if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return char16_t(KeyCharacter::F1 + (key - Qt::Key_F1));
            return 0;
    }
}

bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

bool isFunctionKey(int key) {
    // Not the same set as specialCharacter: Help has no character there but counts as a function
    // key, while Return, Tab, Escape and Backspace have one and do not count.
    return isArrow(key) || key == Qt::Key_Delete || key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown || key == Qt::Key_Help || (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

bool printable(const QString& text) {
    if (text.isEmpty()) return false;
    // One control code spoils the whole text. Ctrl+C, for example, may arrive as the single code
    // 3, and the caller then falls back to the key itself.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

// Watches without taking part: each path returns false, so delivery goes on as usual. Qt runs
// application filters before the receiver's own handlers, so a handler that asks for the current
// event finds the one it is handling.
class ApplicationEventTracker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;  // the same event also reaches its widget
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                Event::setCurrent(Event::fromQKeyEvent(*static_cast<QKeyEvent*>(event), widget->window()));
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                Event::setCurrent(Event::fromQMouseEvent(*static_cast<QMouseEvent*>(event), widget->window()));
                break;
            case QEvent::Wheel:
                Event::setCurrent(Event::fromQWheelEvent(*static_cast<QWheelEvent*>(event), widget->window()));
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

Event Event::keyEvent(EventType type, quint64 modifierFlags, const QString& characters,
                      const QString& charactersIgnoringModifiers, int keyCode, bool isARepeat, double timestamp,
                      QWidget* window, QPointF locationInWindow) {
    Event e;
    e.type_ = type;
    e.modifierFlags_ = modifierFlags;
    e.characters_ = characters;
    e.charactersIgnoringModifiers_ = charactersIgnoringModifiers;
    e.keyCode_ = keyCode;
    e.isARepeat_ = isARepeat;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.location_ = locationInWindow;
    return e;
}

Event Event::mouseEvent(EventType type, QPointF locationInWindow, quint64 modifierFlags, int clickCount,
                        double timestamp, QWidget* window, float pressure) {
    Event e;
    e.type_ = type;
    e.location_ = locationInWindow;
    e.modifierFlags_ = modifierFlags;
    e.clickCount_ = clickCount;
    e.timestamp_ = timestamp;
    e.window_ = window;
    e.pressure_ = pressure;
    // The button number follows from the type alone: 1 for right, 2 for other, 0 for left, moves
    // and the wheel. fromQMouseEvent then tells the middle button from further ones.
    switch (type) {
        case EventType::RightMouseDown:
        case EventType::RightMouseUp:
        case EventType::RightMouseDragged: e.buttonNumber_ = 1; break;
        case EventType::OtherMouseDown:
        case EventType::OtherMouseUp:
        case EventType::OtherMouseDragged: e.buttonNumber_ = 2; break;
        default: e.buttonNumber_ = 0; break;
    }
    return e;
}

quint64 Event::modifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    const quint64 down = gModifierKeysDown.load();
    quint64 flags = ModifierFlag::DeviceBase;
    for (const auto& c : kModifierClasses) {
        // Qt decides whether a kind of modifier is down; a recorded side bit is ignored when Qt
        // does not report its kind.
        if (!modifiers.testFlag(c.qt)) continue;
        flags |= c.independent;
        const quint64 held = down & (c.left | c.right);
        // With RightShift recorded, Shift gives Shift and RightShift. With nothing recorded, as
        // when the key went down before tracking began, the left side is assumed.
        flags |= held ? held : c.left;
    }
    if (modifiers.testFlag(Qt::KeypadModifier)) flags |= ModifierFlag::NumericPad;
    return flags;
}

int Event::keyCodeFromQtKey(int key) {
    // The shifted pairs follow a US keyboard, where ! shares the key of 1. Right-hand modifier
    // keys are absent, because fromQKeyEvent works out their codes from the device bit.
    static const struct {
        int qt;
        int mac;
    } table[] = {
        {Qt::Key_A, KeyCode::A}, {Qt::Key_B, KeyCode::B}, {Qt::Key_C, KeyCode::C}, {Qt::Key_D, KeyCode::D},
        {Qt::Key_E, KeyCode::E}, {Qt::Key_F, KeyCode::F}, {Qt::Key_G, KeyCode::G}, {Qt::Key_H, KeyCode::H},
        {Qt::Key_I, KeyCode::I}, {Qt::Key_J, KeyCode::J}, {Qt::Key_K, KeyCode::K}, {Qt::Key_L, KeyCode::L},
        {Qt::Key_M, KeyCode::M}, {Qt::Key_N, KeyCode::N}, {Qt::Key_O, KeyCode::O}, {Qt::Key_P, KeyCode::P},
        {Qt::Key_Q, KeyCode::Q}, {Qt::Key_R, KeyCode::R}, {Qt::Key_S, KeyCode::S}, {Qt::Key_T, KeyCode::T},
        {Qt::Key_U, KeyCode::U}, {Qt::Key_V, KeyCode::V}, {Qt::Key_W, KeyCode::W}, {Qt::Key_X, KeyCode::X},
        {Qt::Key_Y, KeyCode::Y}, {Qt::Key_Z, KeyCode::Z},
        {Qt::Key_0, KeyCode::Digit0}, {Qt::Key_1, KeyCode::Digit1}, {Qt::Key_2, KeyCode::Digit2},
        {Qt::Key_3, KeyCode::Digit3}, {Qt::Key_4, KeyCode::Digit4}, {Qt::Key_5, KeyCode::Digit5},
        {Qt::Key_6, KeyCode::Digit6}, {Qt::Key_7, KeyCode::Digit7}, {Qt::Key_8, KeyCode::Digit8},
        {Qt::Key_9, KeyCode::Digit9},
        // Shifted symbols sit on the same keys.
        {Qt::Key_ParenRight, KeyCode::Digit0}, {Qt::Key_Exclam, KeyCode::Digit1}, {Qt::Key_At, KeyCode::Digit2},
        {Qt::Key_NumberSign, KeyCode::Digit3}, {Qt::Key_Dollar, KeyCode::Digit4}, {Qt::Key_Percent, KeyCode::Digit5},
        {Qt::Key_AsciiCircum, KeyCode::Digit6}, {Qt::Key_Ampersand, KeyCode::Digit7},
        {Qt::Key_Asterisk, KeyCode::Digit8}, {Qt::Key_ParenLeft, KeyCode::Digit9},
        {Qt::Key_Minus, KeyCode::Minus}, {Qt::Key_Underscore, KeyCode::Minus}, {Qt::Key_Equal, KeyCode::Equal},
        {Qt::Key_Plus, KeyCode::Equal}, {Qt::Key_BracketLeft, KeyCode::LeftBracket},
        {Qt::Key_BraceLeft, KeyCode::LeftBracket}, {Qt::Key_BracketRight, KeyCode::RightBracket},
        {Qt::Key_BraceRight, KeyCode::RightBracket}, {Qt::Key_Backslash, KeyCode::Backslash},
        {Qt::Key_Bar, KeyCode::Backslash}, {Qt::Key_Semicolon, KeyCode::Semicolon}, {Qt::Key_Colon, KeyCode::Semicolon},
        {Qt::Key_Apostrophe, KeyCode::Quote}, {Qt::Key_QuoteDbl, KeyCode::Quote}, {Qt::Key_Comma, KeyCode::Comma},
        {Qt::Key_Less, KeyCode::Comma}, {Qt::Key_Period, KeyCode::Period}, {Qt::Key_Greater, KeyCode::Period},
        {Qt::Key_Slash, KeyCode::Slash}, {Qt::Key_Question, KeyCode::Slash}, {Qt::Key_QuoteLeft, KeyCode::Grave},
        {Qt::Key_AsciiTilde, KeyCode::Grave},
        {Qt::Key_Return, KeyCode::Return}, {Qt::Key_Enter, KeyCode::KeypadEnter}, {Qt::Key_Tab, KeyCode::Tab},
        {Qt::Key_Backtab, KeyCode::Tab}, {Qt::Key_Space, KeyCode::Space}, {Qt::Key_Backspace, KeyCode::Delete},
        {Qt::Key_Escape, KeyCode::Escape}, {Qt::Key_Delete, KeyCode::ForwardDelete}, {Qt::Key_Home, KeyCode::Home},
        {Qt::Key_End, KeyCode::End}, {Qt::Key_PageUp, KeyCode::PageUp}, {Qt::Key_PageDown, KeyCode::PageDown},
        {Qt::Key_Left, KeyCode::LeftArrow}, {Qt::Key_Right, KeyCode::RightArrow}, {Qt::Key_Down, KeyCode::DownArrow},
        {Qt::Key_Up, KeyCode::UpArrow}, {Qt::Key_Help, KeyCode::Help},
        {Qt::Key_F1, KeyCode::F1}, {Qt::Key_F2, KeyCode::F2}, {Qt::Key_F3, KeyCode::F3}, {Qt::Key_F4, KeyCode::F4},
        {Qt::Key_F5, KeyCode::F5}, {Qt::Key_F6, KeyCode::F6}, {Qt::Key_F7, KeyCode::F7}, {Qt::Key_F8, KeyCode::F8},
        {Qt::Key_F9, KeyCode::F9}, {Qt::Key_F10, KeyCode::F10}, {Qt::Key_F11, KeyCode::F11},
        {Qt::Key_F12, KeyCode::F12},
        {Qt::Key_Shift, KeyCode::Shift}, {Qt::Key_Control, KeyCode::Command}, {Qt::Key_Meta, KeyCode::Control},
        {Qt::Key_Alt, KeyCode::Option}, {Qt::Key_CapsLock, KeyCode::CapsLock},
    };
    for (const auto& entry : table)
        if (entry.qt == key) return entry.mac;
    return KeyCode::Unknown;
}

Event Event::fromQKeyEvent(const QKeyEvent& event, QWidget* window) {
    const int key = event.key();
    const bool press = event.type() == QEvent::KeyPress;
    Event e;
    e.timestamp_ = event.timestamp() / 1000.0;
    e.window_ = window;
    e.isARepeat_ = event.isAutoRepeat();
    e.keyCode_ = keyCodeFromQtKey(key);

    if (isModifierKey(key)) {
        // A modifier key alone: the flags change; its own device bit is followed.
        const quint64 bit = deviceBitOfModifierKey(key, event.nativeVirtualKey());
        if (bit) {
            // The record changes before the flags are read from it. Pressing the right Shift alone
            // gives Shift and RightShift with the RightShift code; releasing it gives neither
            // flag, since its bit is already gone.
            if (press)
                gModifierKeysDown.fetch_or(bit);
            else
                gModifierKeysDown.fetch_and(~bit);
            e.keyCode_ = keyCodeOfModifierKey(bit);
        }
        e.type_ = EventType::FlagsChanged;
        // Taken from the record, not from event.modifiers(), so the flags already include this
        // very press or release.
        e.modifierFlags_ = flagsFromKeysDown(gModifierKeysDown.load());
        return e;
    }

    e.type_ = press ? EventType::KeyDown : EventType::KeyUp;
    const Qt::KeyboardModifiers mods = event.modifiers();
    e.modifierFlags_ = modifierFlagsFromQt(mods);
    if (isArrow(key)) e.modifierFlags_ |= ModifierFlag::NumericPad;
    if (isFunctionKey(key)) e.modifierFlags_ |= ModifierFlag::Function;

    // These keys ignore the event's text, so Shift or Command leaves their character unchanged,
    // and Backtab reads as Tab.
    if (const char16_t special = specialCharacter(key)) {
        e.characters_ = e.charactersIgnoringModifiers_ = QString(QChar(special));
        return e;
    }
    const QString text = event.text();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar lower = QChar(char16_t(u'a' + (key - Qt::Key_A)));
        // Shift is the one modifier that still counts here: Shift+C gives C, Command+C gives c.
        e.charactersIgnoringModifiers_ = mods.testFlag(Qt::ShiftModifier) ? lower.toUpper() : lower;
        // Qt's Meta is Control, which turns a letter into its control code: C is 67 - 65 + 1 = 3.
        // The code is computed instead of read from the text, and Shift makes no difference to it.
        if (mods.testFlag(Qt::MetaModifier))
            e.characters_ = QString(QChar(char16_t(key - Qt::Key_A + 1)));  // the control character
        else
            e.characters_ = printable(text) ? text : e.charactersIgnoringModifiers_;
        return e;
    }
    // For other keys both strings hold the text, so Shift+1 gives ! in each. With no printable
    // text the key value serves if it is printable ASCII; other keys leave both strings unset.
    if (printable(text)) {
        e.characters_ = e.charactersIgnoringModifiers_ = text;
    } else if (key >= 0x20 && key < 0x7f) {
        // Command plus a symbol: Qt gives a control code or nothing; the key's own character.
        e.characters_ = e.charactersIgnoringModifiers_ = QString(QChar(char16_t(key)));
    }
    return e;
}

Event Event::fromQMouseEvent(const QMouseEvent& event, QWidget* window) {
    EventType type = EventType::None;
    // The button that changed, which is set for presses and releases. A move has none, so the drag
    // types below are chosen from buttons(), the ones held.
    const Qt::MouseButton button = event.button();
    const auto byButton = [button](EventType left, EventType right, EventType other) {
        return button == Qt::LeftButton ? left : button == Qt::RightButton ? right : other;
    };
    int clicks = 0;
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            type = byButton(EventType::LeftMouseDown, EventType::RightMouseDown, EventType::OtherMouseDown);
            clicks = 1;
            gLastClickCount.store(1);
            break;
        // Qt sends a double click as press, release, double click, release, which gives the counts
        // 1, 1, 2, 2. No count goes above 2.
        case QEvent::MouseButtonDblClick:
            type = byButton(EventType::LeftMouseDown, EventType::RightMouseDown, EventType::OtherMouseDown);
            clicks = 2;
            gLastClickCount.store(2);
            break;
        case QEvent::MouseButtonRelease:
            type = byButton(EventType::LeftMouseUp, EventType::RightMouseUp, EventType::OtherMouseUp);
            clicks = gLastClickCount.load();
            break;
        case QEvent::MouseMove:
            // With several buttons held, left goes before right and right before the rest.
            if (event.buttons() & Qt::LeftButton)
                type = EventType::LeftMouseDragged;
            else if (event.buttons() & Qt::RightButton)
                type = EventType::RightMouseDragged;
            else if (event.buttons() != Qt::NoButton)
                type = EventType::OtherMouseDragged;
            else
                type = EventType::MouseMoved;
            break;
        default:
            break;
    }
    // Qt measures windowPos in the top-level window that received the event.
    Event e = mouseEvent(type, event.windowPos(), modifierFlagsFromQt(event.modifiers()), clicks, event.timestamp() / 1000.0,
                         window, (event.buttons() != Qt::NoButton) ? 1.0f : 0.0f);
    // Middle gives 2, further buttons 3. The held buttons are looked at too, because in a drag
    // event button() is empty.
    if (type == EventType::OtherMouseDown || type == EventType::OtherMouseUp || type == EventType::OtherMouseDragged)
        e.buttonNumber_ = button == Qt::MiddleButton || (event.buttons() & Qt::MiddleButton) ? 2 : 3;
    return e;
}

Event Event::fromQWheelEvent(const QWheelEvent& event, QWidget* window) {
    // Qt gives the position relative to the receiving widget, so the global one is mapped into the
    // window. Without a window the widget's own position has to do.
    const QPointF location =
        window ? QPointF(window->mapFromGlobal(event.globalPosition().toPoint())) : event.position();
    Event e = mouseEvent(EventType::ScrollWheel, location, modifierFlagsFromQt(event.modifiers()), 0,
                         event.timestamp() / 1000.0, window, 0.0f);
    // A usual wheel notch is 120 units, giving 1.0; a finer device that sends 30 gives 0.25.
    e.deltaX_ = event.angleDelta().x() / 120.0;
    e.deltaY_ = event.angleDelta().y() / 120.0;
    return e;
}

const Event* Event::current() {
    // The pointer leads into the shared slot, so the next setCurrent changes what it shows and
    // clearCurrent ends it. Copy the event to keep it.
    auto& slot = currentSlot();
    return slot ? &*slot : nullptr;
}

void Event::setCurrent(const Event& event) { currentSlot() = event; }

void Event::clearCurrent() { currentSlot().reset(); }

void Event::trackApplicationEvents() {
    static QPointer<ApplicationEventTracker> tracker;
    QCoreApplication* app = QCoreApplication::instance();
    // Repeated calls install one filter. The tracker is a child of the application and goes with
    // it; the QPointer then reads null, so a later application gets its own. Before an application
    // exists the call does nothing.
    if (!app || tracker) return;
    tracker = new ApplicationEventTracker(app);
    app->installEventFilter(tracker);
}

// After this, modifiers that Qt reports count as left ones until their keys are pressed again.
void Event::resetModifierKeys() { gModifierKeysDown.store(0); }

CurrentEventScope::CurrentEventScope(const Event& event) {
    if (const Event* previous = Event::current()) {
        hadPrevious_ = true;
        // A copy, because setCurrent overwrites the slot that previous points into.
        previous_ = *previous;
    }
    Event::setCurrent(event);
}

CurrentEventScope::~CurrentEventScope() {
    // Restores what the constructor saw and discards whatever was made current in between. Nested
    // scopes must end in reverse order, as local objects do.
    if (hadPrevious_)
        Event::setCurrent(previous_);
    else
        Event::clearCurrent();
}

}  // namespace platform
