#pragma once
// The undo keys of the 3D workspace's panels (tooth window, ruler windows), case by case: Z with
// the raw modifier flags exactly 0x100108 undoes, exactly 0x12010A redoes; the same keys typed
// with the right-hand modifiers, other modifiers, other characters and repeated characters do
// nothing.
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <ios>

#include "platform/Events.h"
#include "plugin/core/MXUndoManager.h"

namespace panelfx {

// `keyDown` is the panel's key handler (true when the key was an undo key); `undo` counts the
// undo and redo requests it makes.
inline void expectPanelUndoKeys(const std::function<bool(const platform::Event&)>& keyDown, mx::MXUndoManager* undo) {
    const struct {
        const char* characters;
        quint64 flags;
        int undos, redos;
    } cases[] = {
        {"z", 0x100108, 1, 0},  // Cmd-Z, left Command
        {"Z", 0x100108, 1, 0},
        {"Z", 0x12010A, 0, 1},  // Cmd-Shift-Z, left keys
        {"z", 0x12010A, 0, 1},
        {"z", 0x100110, 0, 0},  // right Command
        {"Z", 0x120114, 0, 0},  // right Shift and right Command
        {"z", 0x100000, 0, 0},  // no device bits
        {"z", 0x140109, 0, 0},  // Command and Control
        {"y", 0x100108, 0, 0},
        {"zz", 0x100108, 0, 0},
    };
    for (const auto& c : cases) {
        const int undos = undo->undoRequests(), redos = undo->redoRequests();
        const auto event = platform::Event::keyEvent(platform::EventType::KeyDown, c.flags, QString::fromLatin1(c.characters),
                                                     QString::fromLatin1(c.characters), platform::KeyCode::Z);
        EXPECT_EQ(keyDown(event), c.undos + c.redos > 0) << c.characters << " " << std::hex << c.flags;
        EXPECT_EQ(undo->undoRequests() - undos, c.undos) << c.characters << " " << std::hex << c.flags;
        EXPECT_EQ(undo->redoRequests() - redos, c.redos) << c.characters << " " << std::hex << c.flags;
    }
}

}  // namespace panelfx
