#pragma once
// A window's refresh only shows: it reads the records and sets its controls. refreshOnlyShows runs a
// refresh after every waiting announcement was delivered and tells whether it took no undo step (no
// registration on the run's undo manager, no step on its undo stack; without a run there is none to
// take) and announced nothing (no announcement waits after it).
#include <gtest/gtest.h>

#include <functional>

#include "platform/Announcements.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"

namespace refreshfx {

inline ::testing::AssertionResult refreshOnlyShows(mx::MXUndoManager* undo, const std::function<void()>& refresh) {
    platform::Announcements::deliverPending();
    const size_t registrations = undo ? undo->registrations().size() : 0;
    const int steps = undo && undo->undoManager() ? undo->undoManager()->undoCount() : 0;
    refresh();
    const int announced = platform::Announcements::deliverPending();
    if (announced != 0) return ::testing::AssertionFailure() << "the refresh announced " << announced << " change(s)";
    if (undo && undo->registrations().size() != registrations) return ::testing::AssertionFailure() << "the refresh registered an undo step";
    if (undo && undo->undoManager() && undo->undoManager()->undoCount() != steps)
        return ::testing::AssertionFailure() << "the refresh put a step on the undo stack";
    return ::testing::AssertionSuccess();
}

}  // namespace refreshfx
