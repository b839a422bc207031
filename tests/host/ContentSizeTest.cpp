// Sizes that follow what a window shows: a window opens at its content's size but never larger than
// its screen's available area, and a tree's columns take the width of their titles and texts (the
// first column's indentation included) with the tree never narrower than its columns, and a pop-up
// shows its widest item whole where its style draws it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "host/widgets/ContentSize.h"

namespace {

// A widget that asks for `hint` and makes do with 50 x 50.
class Greedy : public QWidget {
public:
    explicit Greedy(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return {50, 50}; }

private:
    QSize hint_;
};

// A window asking for more than its screen opens within the screen's available area; one asking for
// less opens at the size it asks for.
TEST(ContentSize, AWindowOpensAtItsContentsSizeWithinItsScreen) {
    const QSize screen = QWidget().screen()->availableGeometry().size();
    const struct {
        QSize hint;
        QSize opened;
    } cases[] = {
        {screen + QSize(300, 200), screen},
        {QSize(screen.width() + 1, 120), QSize(screen.width(), 120)},
        {QSize(140, screen.height() + 1), QSize(140, screen.height())},
        {QSize(screen.width() - 40, screen.height() - 30), QSize(screen.width() - 40, screen.height() - 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hint.width() << " x " << c.hint.height());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Greedy(c.hint));
        EXPECT_EQ(ContentSize::forWindow(&window), c.opened);
        ContentSize::showWindow(&window);
        EXPECT_EQ(window.size(), c.opened);
    }
}

// Every column as wide as its title and its texts, a series' name indented below its study; the
// stretched first column keeps its stretch, and the tree is at least as wide as all its columns.
TEST(ContentSize, ATreesColumnsFitTheirTexts) {
    QTreeWidget tree;
    tree.setColumnCount(3);
    tree.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Date Added")});
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* study = new QTreeWidgetItem(&tree, {QStringLiteral("Study"), QStringLiteral("31 December 2024 10:20:30"), QStringLiteral("1/1/25")});
    auto* series = new QTreeWidgetItem(study, {QStringLiteral("A series with a rather long name"), QString(), QString()});
    // Rows enough for the vertical scroll bar.
    for (int i = 0; i < 60; ++i) new QTreeWidgetItem(study, {QStringLiteral("Scout %1").arg(i), QString(), QString()});
    tree.expandAll();
    ContentSize::fitColumns(&tree);
    const QFontMetrics metrics(tree.font());
    const int margin = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
    EXPECT_EQ(tree.header()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_GE(tree.header()->sectionSize(1), metrics.horizontalAdvance(study->text(1)) + margin);
    EXPECT_GE(tree.header()->sectionSize(2), tree.header()->sectionSizeHint(2));
    const int name = tree.indentation() + metrics.horizontalAdvance(series->text(0)) + margin;
    EXPECT_GE(tree.minimumWidth(), name + tree.header()->sectionSize(1) + tree.header()->sectionSize(2) +
                                       tree.verticalScrollBar()->sizeHint().width() + 2 * tree.frameWidth());
    // At its least width, the scroll bar shown, the stretched column still shows the indented name
    // whole and the last column lies within the viewport.
    tree.resize(tree.minimumWidth(), 200);
    tree.show();
    QApplication::processEvents();
    ASSERT_TRUE(tree.verticalScrollBar()->isVisible());
    EXPECT_GE(tree.visualItemRect(series).width(), metrics.horizontalAdvance(series->text(0)) + margin);
    EXPECT_GE(tree.header()->sectionSize(0), static_cast<const QAbstractItemView&>(tree).sizeHintForColumn(0));
    EXPECT_LE(tree.header()->sectionViewportPosition(2) + tree.header()->sectionSize(2), tree.viewport()->width());
    // Fitted again while wide, the tree may still be made as narrow as its columns need.
    const int least = tree.minimumWidth();
    tree.resize(3 * least, 200);
    QApplication::processEvents();
    ContentSize::fitColumns(&tree);
    EXPECT_EQ(tree.minimumWidth(), least);
}

// A pop-up fitted to its items, at its minimum width, shows each item whole where the style draws the
// chosen one (its edit field less a pixel each side, left of its arrow), with or without an icon and
// with a wider item added later; one fitted to nothing keeps its own least width. The widest items end
// in digits and wide letters, whose ink is narrower than their advance.
TEST(ContentSize, APopUpShowsItsWidestItemWhole) {
    const auto drawnRoom = [](const QComboBox& box) {
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = box.isEditable();
        option.frame = box.hasFrame();
        option.subControls = QStyle::SC_All;
        QRect room = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box).adjusted(1, 0, -1, 0);
        const QRect arrow = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
        room.setRight(std::min(room.right(), arrow.left() - 1));
        return room.width();
    };
    for (const bool icon : {false, true}) {
        SCOPED_TRACE(icon ? "with icons" : "text only");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* box = new QComboBox;
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(box);
        layout->addStretch();
        QPixmap square(16, 16);
        square.fill(Qt::red);
        for (const QString& item : {QStringLiteral("#1: x:-143.86 y:-147.93 z:17.49"), QStringLiteral("#12: x:-154.86 y:-125.93 z:28.49"),
                                    QStringLiteral("short")}) {
            if (icon)
                box->addItem(QIcon(square), item);
            else
                box->addItem(item);
        }
        for (const QString& later : {QString(), QStringLiteral("#13: x:-1554.86 y:-1125.93 z:-128.49 WWW")}) {
            if (!later.isEmpty()) box->addItem(later);
            ContentSize::fitPopUp(box);
            window.show();
            window.resize(window.minimumSizeHint());
            QApplication::processEvents();
            ASSERT_EQ(box->width(), box->minimumWidth());
            int widest = 0;
            for (int i = 0; i < box->count(); ++i)
                widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)) + (box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4));
            EXPECT_GE(drawnRoom(*box), widest);
        }
    }
    QComboBox empty;
    ContentSize::fitPopUp(&empty);
    EXPECT_EQ(empty.minimumWidth(), empty.minimumSizeHint().width());
}

}  // namespace
