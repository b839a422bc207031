// The implant dimensions popover: its texts in millimetres and its sizing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "platform/Log.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/MXDimPopoverViewController.h"

using mx::MXCatalogueDyn;
using mx::MXDimPopoverViewController;

namespace {

// Checks the popover against a real catalogue: an implant id goes in through setImplantId, and the
// tests read back the two labels' texts, the labels' geometry and the view's size. The fixture
// makes the C locale the default for each test, since the expected texts use a decimal point, and
// restores the earlier default afterwards. Popovers are locals of the test bodies, so the
// fixture's catalogue outlives them. The last test also shows the popover beside a button and
// counts its close signal.
class DimPopover : public testing::Test {
protected:
    void SetUp() override {
        // A default-constructed QLocale copies the current default, so it has to be taken before
        // the next line replaces that default.
        previousLocale_ = QLocale();
        QLocale::setDefault(QLocale::c());
    }
    // Runs even after a failed ASSERT, so a locale set inside a test does not leak into the next
    // one.
    void TearDown() override { QLocale::setDefault(previousLocale_); }

    MXCatalogueDyn catalogue;

private:
    QLocale previousLocale_;
};

}  // namespace

TEST_F(DimPopover, LoadsItsLayoutWithBothTextFields) {
    MXDimPopoverViewController popover(catalogue);
    ASSERT_NE(popover.view(), nullptr);
    ASSERT_NE(popover.widthsLabel(), nullptr);
    ASSERT_NE(popover.lengthsLabel(), nullptr);
    EXPECT_TRUE(popover.widthsLabel()->text().isEmpty());
}

TEST_F(DimPopover, SizesInMillimetres) {
    struct Case {
        qint64 id;
        QString widths, lengths;
    };
    // Sizes have one decimal and each is followed by a space, the last one too, so every expected
    // text ends in a space.
    const Case cases[] = {
        {9, "3.3 4.1 4.8 ", "6.0 8.0 10.0 12.0 14.0 16.0 "},
        {31, "1.5 ", "20.0 "},
        {30, "0.9 1.0 1.1 1.2 1.3 1.4 1.5 1.6 1.7 1.8 2.0 ", "6.0 7.0 8.0 9.0 10.0 11.0 12.0 "},
        // Widths between tenths round half to even on their decimal value.
        {23, "3.8 ", "8.0 10.0 11.5 13.0 16.0 "},
        {26, "6.0 ", "8.0 10.0 11.5 13.0 "},
        {25, "5.0 ", "8.0 10.0 11.5 13.0 16.0 "},
        {41, "4.6 ", "8.0 11.0 14.0 "},
    };
    for (const Case& c : cases) {
        MXDimPopoverViewController popover(catalogue);
        popover.setImplantId(c.id);
        EXPECT_EQ(popover.implantId(), c.id);
        EXPECT_EQ(popover.widthsLabel()->text(), c.widths) << c.id;
        EXPECT_EQ(popover.lengthsLabel()->text(), c.lengths) << c.id;
    }
}

// The second call replaces the texts of the first: nothing of id 30's lists may remain in front of
// "1.5 ".
TEST_F(DimPopover, TheLastIdSetWins) {
    MXDimPopoverViewController popover(catalogue);
    popover.setImplantId(30);
    popover.setImplantId(31);
    EXPECT_EQ(popover.widthsLabel()->text(), "1.5 ");
    EXPECT_EQ(popover.lengthsLabel()->text(), "20.0 ");
}

TEST_F(DimPopover, UsesTheUsersDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MXDimPopoverViewController popover(catalogue);
    popover.setImplantId(9);
    EXPECT_EQ(popover.widthsLabel()->text(), "3,3 4,1 4,8 ");
}

TEST_F(DimPopover, LabelsTakeTheirNaturalWidthAndTheViewFollows) {
    for (qint64 id : {qint64(31), qint64(9), qint64(30), qint64(0)}) {
        SCOPED_TRACE(id);
        MXDimPopoverViewController popover(catalogue);
        // These are copies taken before the id is set; read afterwards, they would already hold
        // the new layout.
        const QRect widthsBefore = popover.widthsLabel()->geometry();
        const QRect lengthsBefore = popover.lengthsLabel()->geometry();
        const QRect viewBefore = popover.view()->geometry();
        popover.setImplantId(id);
        QLabel* widths = popover.widthsLabel();
        QLabel* lengths = popover.lengthsLabel();
        // Origins and heights stay; widths become the natural content widths.
        EXPECT_EQ(widths->pos(), widthsBefore.topLeft());
        EXPECT_EQ(widths->height(), widthsBefore.height());
        EXPECT_EQ(widths->width(), widths->sizeHint().width());
        EXPECT_EQ(lengths->pos(), lengthsBefore.topLeft());
        EXPECT_EQ(lengths->height(), lengthsBefore.height());
        EXPECT_EQ(lengths->width(), lengths->sizeHint().width());
        // The view: the wider label plus 50 points, at least 180.
        const int widest = std::max(widths->width(), lengths->width());
        // A widest label of 100 gives 150, raised to 180; one of 200 gives 250. The two limits
        // meet at 130.
        EXPECT_EQ(popover.view()->width(), std::max(widest + 50, 180));
        EXPECT_EQ(popover.view()->pos(), viewBefore.topLeft());
        EXPECT_EQ(popover.view()->height(), viewBefore.height());
        if (widest < 130) {
            EXPECT_EQ(popover.view()->width(), 180);
        }
        EXPECT_EQ(popover.size(), popover.view()->size());
    }
    // The short texts of the anchor pin leave the view at its narrowest; the generic system's
    // 26 widths make it wider.
    MXDimPopoverViewController pin(catalogue);
    pin.setImplantId(31);
    EXPECT_EQ(pin.view()->width(), 180);
    MXDimPopoverViewController generic(catalogue);
    generic.setImplantId(0);
    EXPECT_GT(generic.view()->width(), 180);
}

TEST_F(DimPopover, UnknownIdShowsTheFirstSystemAfterALogLine) {
    // Has to exist before setImplantId, which is the call expected to write the line.
    platform::LogCapture capture;
    MXDimPopoverViewController popover(catalogue);
    popover.setImplantId(42);
    // The text ends in a space, so without SkipEmptyParts the split would count an empty 27th
    // entry.
    EXPECT_EQ(popover.widthsLabel()->text().split(' ', Qt::SkipEmptyParts).size(), 26);
    EXPECT_TRUE(capture.contains("Catalogue : Implant id 42 out of index"));
}

TEST_F(DimPopover, ShowsAsAPopupWindowBesideItsAnchor) {
    // Declared before the popover, so the panel and the button it owns outlive it.
    QWidget panel;
    panel.resize(300, 200);
    auto* button = new QPushButton("System", &panel);
    button->setGeometry(20, 40, 100, 30);
    panel.show();

    MXDimPopoverViewController popover(catalogue);
    popover.setImplantId(9);
    int closed = 0;
    QObject::connect(&popover, &MXDimPopoverViewController::popoverDidClose, [&closed] { ++closed; });
    popover.showRelativeToWidget(button);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_TRUE(popover.isWindow());
    EXPECT_EQ(popover.windowType(), Qt::Popup);
    // A widget has no window handle until its native window is created, so this holds only after
    // showing.
    ASSERT_NE(popover.windowHandle(), nullptr);
    // The button's width is one pixel past its last column: 20 + 100 puts the popover's left edge
    // 120 from the panel's left.
    const QPoint buttonRight = button->mapToGlobal(QPoint(button->width(), 0));
    EXPECT_EQ(popover.geometry().x(), buttonRight.x());
    EXPECT_EQ(popover.geometry().center().y(), button->mapToGlobal(button->rect().center()).y());
    popover.close();
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closed, 1);
}
