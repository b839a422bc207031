/*
 * Checks how Qt key, mouse and wheel events are turned into platform::Event values, and which of
 * them Event::current() reports. Each test builds a Qt event by hand, converts it with one of the
 * from... functions and compares type, characters, flags, position or click count with exact
 * numbers. The conversions are not independent of each other: which side a modifier key is on and
 * how many clicks a release has come from events converted earlier, so the order of calls inside a
 * test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "TestSupport.h"
#include "platform/Events.h"

using platform::Event;
using platform::EventType;
namespace Flag = platform::ModifierFlag;
namespace Key = platform::KeyCode;

namespace {

// X11 key symbols of the left and right modifier keys.
constexpr quint32 kControlL = 0xffe3, kControlR = 0xffe4, kShiftL = 0xffe1, kShiftR = 0xffe2;

// The three zeros are the native scan code, virtual key and modifiers. The event itself therefore
// cannot tell a left modifier key from a right one; that has to come from earlier holdModifierKey
// calls.
Event press(int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, mods, 0, 0, 0, text);
    return Event::fromQKeyEvent(e);
}

// Passes the key symbol as the native virtual key, where left and right differ. The converted
// Event is dropped: the call is made for what the conversion remembers, which later press()
// results show.
void holdModifierKey(int key, quint32 keysym, bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, 0, keysym, 0);
    Event::fromQKeyEvent(e);
}

}  // namespace

// The flags add up bit by bit: 0x100000 for Command, 0x20000 for Shift, 0x100 in every case, then
// the device bits, 0x08 left Command and 0x02 left Shift. Command-Z is 0x100000 + 0x100 + 0x08 =
// 0x100108. With no modifier key seen yet, the left one is assumed.
TEST(Events, UndoAndRedoShortcutsHaveTheExactFlags) {
    // Qt's Control plays Command: Command-Z with the left key, Shift-Command-Z with both left keys.
    const Event undo = press(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(undo.type(), EventType::KeyDown);
    EXPECT_EQ(undo.modifierFlags(), 0x100108u);
    // Qt's text for this press is the control character 0x1a, yet the plain letter is expected, so
    // the text cannot simply be passed on.
    EXPECT_EQ(undo.characters(), "z");
    EXPECT_EQ(undo.charactersIgnoringModifiers(), "z");
    EXPECT_EQ(undo.keyCode(), Key::Z);

    const Event redo = press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a");
    EXPECT_EQ(redo.modifierFlags(), 0x12010Au);
    EXPECT_EQ(redo.charactersIgnoringModifiers(), "Z");

    // The right Command key gives other device bits, so the exact comparison fails as it should.
    holdModifierKey(Qt::Key_Control, kControlR, true);
    EXPECT_EQ(press(Qt::Key_Z, Qt::ControlModifier).modifierFlags(), 0x100110u);
    // The right key has to be released before the left one goes down, so that only 0x08 is
    // expected below. Right Shift gives 0x04 in place of 0x02, hence 0x12010C.
    holdModifierKey(Qt::Key_Control, kControlR, false);
    holdModifierKey(Qt::Key_Control, kControlL, true);
    holdModifierKey(Qt::Key_Shift, kShiftR, true);
    EXPECT_EQ(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier).modifierFlags(), 0x12010Cu);
}

// Qt's Meta plays Control here, as its Control plays Command above. Arrow keys come with empty
// text and must still yield a character from U+F700 to U+F703 plus the NumericPad and Function
// flags. Device bits combine: Control 0x01 and left Shift 0x02 with 0x100 make the 0x103 of the
// Down case.
TEST(Events, KeyCodesCharactersAndFlagsOfTheKeysThePlugInReads) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        const char* text;
        int keyCode;
        QString characters;
        quint64 flags;
    } cases[] = {
        {Qt::Key_C, Qt::NoModifier, "c", Key::C, "c", 0x100},
        {Qt::Key_D, Qt::NoModifier, "d", Key::D, "d", 0x100},
        {Qt::Key_P, Qt::NoModifier, "p", Key::P, "p", 0x100},
        {Qt::Key_X, Qt::NoModifier, "x", Key::X, "x", 0x100},
        {Qt::Key_A, Qt::ShiftModifier, "A", Key::A, "A", Flag::Shift | 0x102},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", Key::Delete, QString(QChar(0x7f)), 0x100},
        {Qt::Key_Left, Qt::NoModifier, "", Key::LeftArrow, QString(QChar(0xF702)), Flag::NumericPad | Flag::Function | 0x100},
        {Qt::Key_Right, Qt::ShiftModifier, "", Key::RightArrow, QString(QChar(0xF703)),
         Flag::NumericPad | Flag::Function | Flag::Shift | 0x102},
        {Qt::Key_Down, Qt::MetaModifier | Qt::ShiftModifier, "", Key::DownArrow, QString(QChar(0xF701)),
         Flag::NumericPad | Flag::Function | Flag::Shift | Flag::Control | 0x103},
        {Qt::Key_Up, Qt::NoModifier, "", Key::UpArrow, QString(QChar(0xF700)), Flag::NumericPad | Flag::Function | 0x100},
        {Qt::Key_A, Qt::AltModifier, "a", Key::A, "a", Flag::Option | 0x120},
        {Qt::Key_A, Qt::MetaModifier, "", Key::A, QString(QChar(0x01)), Flag::Control | 0x101},
        {Qt::Key_Return, Qt::NoModifier, "\r", Key::Return, "\r", 0x100},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", Key::Escape, QString(QChar(0x1b)), 0x100},
    };
    for (const Case& c : cases) {
        const Event e = press(c.qtKey, c.mods, c.text);
        EXPECT_EQ(e.keyCode(), c.keyCode) << c.qtKey;
        EXPECT_EQ(e.characters(), c.characters) << c.qtKey;
        EXPECT_EQ(e.modifierFlags(), c.flags) << std::hex << c.qtKey << " " << e.modifierFlags();
    }
    // Delete (127) and Backspace both reach the "characters ignoring modifiers" test.
    EXPECT_EQ(press(Qt::Key_Backspace, Qt::NoModifier).charactersIgnoringModifiers().at(0).unicode(), 127);
}

TEST(Events, ModifierKeysAloneChangeFlags) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 0, kShiftL, 0);
    const Event e = Event::fromQKeyEvent(down);
    EXPECT_EQ(e.type(), EventType::FlagsChanged);
    EXPECT_EQ(e.modifierFlags(), Flag::Shift | 0x102);
    EXPECT_EQ(e.keyCode(), Key::Shift);
    // The release carries no Shift modifier, so both the Shift flag and its device bit 0x02 must
    // go, leaving 0x100.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, 0, kShiftL, 0);
    EXPECT_EQ(Event::fromQKeyEvent(up).modifierFlags(), 0x100u);
}

TEST(Events, MouseEventsCarryTypeLocationClicksAndModifiers) {
    QWidget window;
    // Three different points, so that a mix-up of widget, window and screen coordinates shows; the
    // window one is expected.
    const QPointF local(5, 6), inWindow(40, 50), global(140, 150);
    struct Case {
        QEvent::Type qtType;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        EventType type;
        int clicks;
    } cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, EventType::LeftMouseDown, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, EventType::LeftMouseDragged, 0},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, EventType::LeftMouseUp, 1},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, EventType::LeftMouseDown, 2},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, EventType::LeftMouseUp, 2},
        {QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, EventType::RightMouseDown, 1},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, EventType::MouseMoved, 0},
    };
    // The cases run as one sequence. A Qt release does not say how many clicks it ends, so the
    // same release is expected to give 1 after the single press and 2 after the double click.
    // Reordering the table would change those counts.
    for (const Case& c : cases) {
        QMouseEvent qe(c.qtType, local, inWindow, global, c.button, c.buttons, Qt::AltModifier);
        const Event e = Event::fromQMouseEvent(qe, &window);
        EXPECT_EQ(e.type(), c.type) << int(c.qtType);
        EXPECT_EQ(int(e.type()), int(c.type));
        EXPECT_EQ(e.clickCount(), c.clicks) << int(c.qtType);
        EXPECT_EQ(e.locationInWindow(), inWindow);
        EXPECT_EQ(e.window(), &window);
        EXPECT_EQ(e.modifierFlags(), 0x80120u);  // Option held: the 3D view tests 0x80000
    }
    // Pins the raw numbers, which the comparisons between enumerators above would not notice
    // changing.
    EXPECT_EQ(int(EventType::LeftMouseDown), 1);
    EXPECT_EQ(int(EventType::LeftMouseUp), 2);

    // Qt counts wheel angles in eighths of a degree, 120 to a usual notch, so 240 is expected as a
    // deltaY of 2.
    QWheelEvent wheel(local, global, QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const Event w = Event::fromQWheelEvent(wheel);
    EXPECT_EQ(w.type(), EventType::ScrollWheel);
    EXPECT_DOUBLE_EQ(w.deltaY(), 2.0);
}

TEST(Events, CurrentEventFollowsScopesAndTheApplication) {
    EXPECT_EQ(Event::current(), nullptr);
    const Event down = Event::mouseEvent(EventType::LeftMouseDown, {1, 1});
    {
        platform::CurrentEventScope outer(down);
        ASSERT_NE(Event::current(), nullptr);
        {
            // This Event is a temporary that ends with the statement, while the next line still
            // reads it through current(); the scope needs more than a reference to it.
            platform::CurrentEventScope inner(Event::mouseEvent(EventType::LeftMouseUp, {2, 2}));
            EXPECT_EQ(Event::current()->type(), EventType::LeftMouseUp);
        }
        EXPECT_EQ(Event::current()->type(), EventType::LeftMouseDown);
    }
    EXPECT_EQ(Event::current(), nullptr);

    // Tracking the application: a slider action sees the mouse-down that moved it.
    Event::trackApplicationEvents();
    QWidget window;
    QWidget child(&window);
    QMouseEvent qe(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(13, 14), QPointF(113, 114), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
    // Sent to the child, but the event is expected to name the top-level window and the position
    // in it, (13, 14), not the child's (3, 4). It also stays current after delivery has returned.
    QApplication::sendEvent(&child, &qe);
    ASSERT_NE(Event::current(), nullptr);
    EXPECT_EQ(Event::current()->type(), EventType::LeftMouseDown);
    EXPECT_EQ(Event::current()->window(), &window);
    EXPECT_EQ(Event::current()->locationInWindow(), QPointF(13, 14));
}
