// A toolbar that saves its arrangement fills itself from it (or from its delegate's defaults the
// first time) and saves every change; a button matrix takes the place of a loaded layout's buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

#include <memory>

#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/UserDefaults.h"

namespace {

// The toolbar test builds toolbars with the same identifier one after another, so whatever one
// saves is what the next one reads, and the matrix test turns a row of tool buttons into cells and
// compares them by column. The delegate makes an action for identifiers that start with "item" and
// returns null for others, which gives the toolbar test an item that cannot be made. Autosaving is
// switched on before the delegate is set, and the arrangement is checked right after the delegate
// is set.
class Items : public ToolbarDelegate {
public:
    QAction* toolbarItemForItemIdentifier(Toolbar*, const QString& identifier) override {
        return identifier.startsWith(QLatin1String("item")) ? new QAction(identifier) : nullptr;
    }
    QStringList toolbarDefaultItemIdentifiers(Toolbar*) override { return {QStringLiteral("item1"), QStringLiteral("item2")}; }
};

TEST(ToolbarArrangement, AnAutosavingToolbarStartsWithTheDefaultsThenWithWhatTheUserLeft) {
    Items items;
    {
        // This toolbar lives in an inner block so that it is destroyed before the second one is
        // built, which can then learn the arrangement only from what was saved.
        Toolbar first(QStringLiteral("Arranged"));
        first.setAutosavesConfiguration(true);
        first.setDelegate(&items);
        EXPECT_EQ(first.itemIdentifiers(), (QStringList{QStringLiteral("item1"), QStringLiteral("item2")}));
        first.insertItemWithItemIdentifier(QStringLiteral("item3"), 0);
        // After the insertion the order is item3, item1, item2, so index 2 takes out item2 and
        // leaves item3, item1.
        first.removeItemAtIndex(2);
        first.insertItemWithItemIdentifier(QStringLiteral("unknown"), 0);  // no item, nothing saved for it
    }
    Toolbar second(QStringLiteral("Arranged"));
    second.setAutosavesConfiguration(true);
    second.setDelegate(&items);
    EXPECT_EQ(second.itemIdentifiers(), (QStringList{QStringLiteral("item3"), QStringLiteral("item1")}));
    EXPECT_EQ(second.savedItemIdentifiers(), second.itemIdentifiers());
    // An empty arrangement the user left stays empty.
    second.removeItemAtIndex(0);
    // Index 0 again, because item1 has moved up into the place of item3.
    second.removeItemAtIndex(0);
    Toolbar third(QStringLiteral("Arranged"));
    third.setAutosavesConfiguration(true);
    third.setDelegate(&items);
    // An empty saved list has to be told apart from no saved list, otherwise item1 and item2 would
    // come back as defaults.
    EXPECT_TRUE(third.itemIdentifiers().isEmpty());
    // A toolbar that does not save fills nothing by itself and saves nothing.
    Toolbar plain(QStringLiteral("Plain"));
    plain.setDelegate(&items);
    plain.insertItemWithItemIdentifier(QStringLiteral("item1"), 0);
    EXPECT_EQ(plain.itemIdentifiers(), QStringList{QStringLiteral("item1")});
    // An invalid value means that nothing is stored under the key, which is different from a
    // stored empty list.
    EXPECT_FALSE(platform::UserDefaults::standard().objectForKey(Toolbar::configurationKey(QStringLiteral("Plain"))).isValid());
}

TEST(ButtonMatrixFromLayout, TheButtonsBecomeCellsInLayoutOrder) {
    struct Case {
        const char* name;
        bool radio;  // the container's property; absent counts as radio
        // When false, the property is left unset, so the first case tests the fallback and not an
        // explicit true.
        bool set;
    };
    for (const Case& c : {Case{"radio by default", true, false}, Case{"toggle", false, true}}) {
        SCOPED_TRACE(c.name);
        QWidget container;
        if (c.set) container.setProperty("radio", c.radio);
        auto* layout = new QHBoxLayout(&container);
        // Neither the names nor the tags are in sorted order, so a matrix that sorted its cells
        // would fail the checks below.
        const char* names[] = {"second", "first", "third"};
        // The -1 marks a button that gets no tag property, and the same -1 is expected from its
        // cell.
        const int tags[] = {7, -1, 12};
        for (int i = 0; i < 3; ++i) {
            auto* button = new QToolButton;
            button->setObjectName(QString::fromLatin1(names[i]));
            button->setText(QString::fromLatin1(names[i]));
            button->setToolTip(QStringLiteral("tip %1").arg(i));
            if (tags[i] >= 0) button->setProperty("tag", tags[i]);
            layout->addWidget(button);
        }
        ButtonMatrix* matrix = ButtonMatrix::replacingButtonsOf(&container);
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->objectName(), QStringLiteral("matrix"));
        EXPECT_EQ(matrix->parentWidget(), &container);
        // The search covers direct children only, so buttons nested inside the matrix would not
        // count.
        EXPECT_TRUE(container.findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        ASSERT_EQ(matrix->numberOfColumns(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(matrix->cellAtColumn(i)->objectName(), QString::fromLatin1(names[i]));
            EXPECT_EQ(ButtonMatrix::tagOfCell(matrix->cellAtColumn(i)), tags[i]);
            EXPECT_EQ(matrix->cellAtColumn(i)->toolTip(), QStringLiteral("tip %1").arg(i));
        }
        EXPECT_EQ(matrix->isRadio(), c.radio);
        // Index 0 shows that the matrix sits in the container's own layout, not merely among its
        // children.
        EXPECT_EQ(layout->indexOf(matrix), 0);
    }
    EXPECT_EQ(ButtonMatrix::replacingButtonsOf(nullptr), nullptr);
}

}  // namespace
