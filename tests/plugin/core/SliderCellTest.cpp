// The slider that draws its bar as two white stripes: their geometry over the slider's range, and
// a layout of the plug-in bundle that names the class gets one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Bundle.h"
#include "plugin/core/MXSliderCell.h"

namespace {

using mx::MXSliderCell;

TEST(SliderCell, SecondStripeShrinksFromTheViewHeightLessEightToNothing) {
    const QRectF bar(10, 4, 3, 120);
    struct Case {
        double value, height;
    };
    const Case cases[] = {{0.0, 132.0 - 8.0}, {100.0, 0.0}, {25.0, 0.75 * 124.0}, {50.0, 62.0}};
    for (const Case& c : cases) {
        const auto [first, second] = MXSliderCell::barStripes(bar, c.value, 0.0, 100.0, 132.0);
        EXPECT_EQ(first, QRectF(15, 4, 5, 120)) << c.value;
        EXPECT_EQ(second.topLeft(), first.topLeft()) << c.value;
        EXPECT_DOUBLE_EQ(second.width(), 5.0) << c.value;
        EXPECT_DOUBLE_EQ(second.height(), c.height) << c.value;
    }
    // A slider without range is at its minimum.
    EXPECT_DOUBLE_EQ(MXSliderCell::barStripes(bar, 3.0, 3.0, 3.0, 50.0).second.height(), 42.0);
}

TEST(SliderCell, LayoutsThatNameTheClassGetOneAndItPaints) {
    ASSERT_NE(pluginfx::loadedPlugin(), nullptr);  // the plug-in library registers the class
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("layouts/en")));
    QFile file(dir.filePath(QStringLiteral("layouts/en/Panel.ui")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="MXSliderCell" name="opacitySlider">
   <property name="geometry"><rect><x>0</x><y>0</y><width>22</width><height>120</height></rect></property>
   <property name="orientation"><enum>Qt::Vertical</enum></property>
  </widget>
 </widget>
 <customwidgets><customwidget><class>MXSliderCell</class><extends>QSlider</extends><header>MXSliderCell.h</header></customwidget></customwidgets>
</ui>
)");
    file.close();
    platform::Bundle bundle(dir.path());
    std::unique_ptr<QWidget> panel(bundle.loadLayout(QStringLiteral("Panel"), QStringLiteral("en")));
    ASSERT_TRUE(panel);
    auto* slider = dynamic_cast<MXSliderCell*>(panel->findChild<QSlider*>(QStringLiteral("opacitySlider")));
    ASSERT_NE(slider, nullptr);
    slider->setValue(slider->minimum());
    const QImage picture = slider->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // A white stripe along the bar: a column white over far more than the knob's height.
    int longest = 0;
    for (int x = 0; x < picture.width(); ++x) {
        int run = 0;
        for (int y = 0; y < picture.height(); ++y) {
            run = picture.pixelColor(x, y) == QColor(Qt::white) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GT(longest, 60);
}

}  // namespace
