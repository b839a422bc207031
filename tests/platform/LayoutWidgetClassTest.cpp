// Widget classes of the program named in layouts: a layout that names a registered class gets an
// instance from its factory (with the layout's object name and properties); an unregistered custom
// class falls back to its base class.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <memory>

#include "platform/Bundle.h"

namespace {

class MarkedSlider : public QSlider {
public:
    using QSlider::QSlider;
};

const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Panel</class>
 <widget class="QWidget" name="Panel">
  <widget class="MarkedSlider" name="marked">
   <property name="maximum"><number>40</number></property>
  </widget>
  <widget class="UnknownSlider" name="plain">
   <property name="maximum"><number>30</number></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>MarkedSlider</class><extends>QSlider</extends><header>MarkedSlider.h</header></customwidget>
  <customwidget><class>UnknownSlider</class><extends>QSlider</extends><header>UnknownSlider.h</header></customwidget>
 </customwidgets>
</ui>
)";

TEST(LayoutWidgetClass, RegisteredClassesAreMadeByTheirFactories) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("layouts/en"));
    QFile file(dir.filePath("layouts/en/Panel.ui"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLayout);
    file.close();
    int made = 0;
    platform::Bundle::registerLayoutWidgetClass("MarkedSlider", [&made](QWidget* parent) {
        ++made;
        return new MarkedSlider(parent);
    });
    platform::Bundle bundle(dir.path());
    std::unique_ptr<QWidget> panel(bundle.loadLayout("Panel", "en"));
    ASSERT_TRUE(panel);
    auto* marked = panel->findChild<QSlider*>("marked");
    ASSERT_NE(marked, nullptr);
    EXPECT_NE(dynamic_cast<MarkedSlider*>(marked), nullptr);
    EXPECT_EQ(marked->maximum(), 40);
    EXPECT_EQ(marked->parentWidget(), panel.get());
    EXPECT_EQ(made, 1);
    auto* plain = panel->findChild<QSlider*>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<MarkedSlider*>(plain), nullptr);
    EXPECT_EQ(plain->maximum(), 30);
}

}  // namespace
