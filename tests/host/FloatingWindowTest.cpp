// The floating tool window of the 3D window's panels: it stays on top from the floating level on,
// a shown window is shown again when its level changes, the program's close can be told apart from
// the user's, and a controller without its window passes over everything.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <vector>

#include "host/widgets/FloatingWindow.h"

namespace {

// A controller whose window tells it of every close, and whether the program closed it.
class Panel : public QObject, public FloatingWindow {
public:
    explicit Panel(bool withWindow = true) {
        if (!withWindow) return;
        window_ = std::make_unique<QWidget>();
        window_->installEventFilter(this);
    }
    std::vector<bool> closesByProgram;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_.get() && event->type() == QEvent::Close) closesByProgram.push_back(closing_);
        return QObject::eventFilter(watched, event);
    }
};

TEST(FloatingWindow, StaysOnTopFromTheFloatingLevelOn) {
    const struct {
        int level;
        bool onTop;
    } cases[] = {{0, false}, {24, false}, {FloatingWindow::kFloatingLevel, true}, {26, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Panel panel;
        panel.setWindowLevel(c.level);
        EXPECT_EQ(panel.windowLevel(), c.level);
        EXPECT_TRUE(panel.window()->windowFlags().testFlag(Qt::Tool));
        EXPECT_EQ(panel.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
    }
}

TEST(FloatingWindow, AShownWindowStaysShownWhenItsLevelChangesAndAHiddenOneStaysHidden) {
    Panel shown;
    shown.showWindow();
    ASSERT_TRUE(shown.isVisible());
    shown.setWindowLevel(25);
    EXPECT_TRUE(shown.isVisible());
    shown.setWindowLevel(0);
    EXPECT_TRUE(shown.isVisible());

    Panel hidden;
    hidden.setWindowLevel(25);
    EXPECT_FALSE(hidden.isVisible());
}

TEST(FloatingWindow, TheProgramsCloseIsToldApartFromTheUsers) {
    Panel panel;
    panel.showWindow();
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    panel.showWindow();
    ASSERT_TRUE(panel.isVisible());
    panel.window()->close();  // the user's
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.closesByProgram, (std::vector<bool>{true, false}));
}

TEST(FloatingWindow, WithoutItsWindowEverythingPassesOver) {
    Panel panel(false);
    EXPECT_EQ(panel.window(), nullptr);
    EXPECT_FALSE(panel.isVisible());
    panel.showWindow();
    panel.setWindowLevel(25);
    panel.close();
    EXPECT_EQ(panel.windowLevel(), 25);
    EXPECT_TRUE(panel.closesByProgram.empty());
}

}  // namespace
