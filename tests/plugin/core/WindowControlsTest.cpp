// The windows' control helpers: a button set by the window sends no action (its toggled and clicked
// signals stay silent) whatever it held before, a missing control is passed over, and enabling
// follows the value asked for.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSlider>

#include "plugin/core/MXWindowControls.h"

namespace {

namespace controls = mx::windowcontrols;

TEST(WindowControls, SettingAButtonSendsNoActionAndReadsBack) {
    QCheckBox box;
    int toggled = 0, clicked = 0;
    QObject::connect(&box, &QCheckBox::toggled, [&toggled] { ++toggled; });
    QObject::connect(&box, &QCheckBox::clicked, [&clicked] { ++clicked; });
    struct Step {
        bool on;
    };
    // On from off, on again, off from on, off again.
    for (const Step step : {Step{true}, Step{true}, Step{false}, Step{false}}) {
        controls::setChecked(&box, step.on);
        EXPECT_EQ(box.isChecked(), step.on);
        EXPECT_EQ(controls::isChecked(&box), step.on);
    }
    EXPECT_EQ(toggled, 0);
    EXPECT_EQ(clicked, 0);
    // The signals are blocked only while the helper sets the button.
    EXPECT_FALSE(box.signalsBlocked());
    box.setChecked(true);
    EXPECT_EQ(toggled, 1);
}

TEST(WindowControls, EnablesAndDisablesAndPassesOverMissingControls) {
    QSlider slider;
    controls::setEnabled(&slider, false);
    EXPECT_FALSE(slider.isEnabled());
    controls::setEnabled(&slider, true);
    EXPECT_TRUE(slider.isEnabled());

    controls::setChecked(nullptr, true);
    controls::setEnabled(nullptr, false);
    EXPECT_FALSE(controls::isChecked(nullptr));
}

}  // namespace
