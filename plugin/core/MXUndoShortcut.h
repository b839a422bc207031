#pragma once
// The undo and redo keys of every window of the plug-in (they were MXUndoManager::shortcutForEvent).
//
// Main thread only.
#include "platform/Events.h"

namespace mx {

// 1 undo (Z with Command), 2 redo (Z with Shift and Command), 0 none. The left- and right-hand
// Command and Shift keys count alike; Caps Lock is ignored; any other modifier (Option, Control)
// makes the key no shortcut.
int undoShortcutForEvent(const platform::Event& event);
// The same for the 3D workspace's panels (tooth window, ruler windows), which take only the keys of
// the left hand: Z with raw modifier flags exactly 0x100108 undoes, exactly 0x12010A redoes; any
// other combination is no shortcut.
int panelUndoShortcutForEvent(const platform::Event& event);

}  // namespace mx
