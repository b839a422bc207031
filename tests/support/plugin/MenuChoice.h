#pragma once
// The user's choice of an item of the application menu, in a planning run of the real host.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <functional>

#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/Menu.h"
#include "tests/support/TestSupport.h"

namespace pluginfx {

// The application menu's item of `action` ("_openPreferencesWindow") chosen as the menu shows it
// (configured first; the item must be enabled); its queued work is run.
inline void chooseMenuItem(mx::MaxillonPluginFilter* filter, const char* action) {
    filter->menu().configureMenuItems();
    QAction* found = nullptr;
    const std::function<void(const QMenu*)> search = [&](const QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->property("mxTableAction").toString() == QLatin1String(action)) found = a;
            if (a->menu()) search(a->menu());
        }
    };
    search(filter->menu().applicationMenu());
    ASSERT_NE(found, nullptr) << action;
    ASSERT_TRUE(found->isEnabled()) << action;
    found->trigger();
    mxtest::clock().drain();
}

}  // namespace pluginfx
