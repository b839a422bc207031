// Every window and panel of a planning run, opened as the user opens it (menu items, tools, the
// context menu of an implant) and left at the size it opens with on the 1280 x 1024 screen of the
// tests (an X display under Xvfb): the window lies on the screen, and every label, button, check
// box, pop-up, field, group title, tab title, table header and table cell shows its text whole,
// measured with the widget's own font metrics against the part of the widget its window shows.
// Windows with tabs are measured on every tab, and the guide window again at the smallest size the
// user can give it (its minimum size). A pop-up's items are measured where the style draws the chosen one,
// left of its arrow. Beside the windows, the workspace's views at the size the window opens with: the
// panoramic marks of implants at both ends of the curve, and the views after a JPEG export.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/database/BrowserController.h"
#include "host/database/DatabaseWindow.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/analysis/MXArticulatorWindowController.h"
#include "plugin/analysis/MXOrthoRulerWindowController.h"
#include "plugin/analysis/MXRulerWindowController.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/ImageExportWindowController.h"
#include "plugin/guide/GuideCalibration.h"
#include "plugin/guide/GuideSettingsWindow.h"
#include "plugin/guide/MXTSDrillGuideWindowController.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/MXAboutWindowController.h"
#include "plugin/hub/MXPreferences.h"
#include "plugin/implant/ImplantNumberWindowController.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/models/MXBooleanWindowController.h"
#include "plugin/models/MXClipPlaneWindowController.h"
#include "plugin/models/MXSRICPWindowController.h"
#include "plugin/models/ModelsBooleans.h"
#include "plugin/models/SRViewMXClipping.h"
#include "plugin/models/SRViewMXMatching.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXDrillGuideElement.h"
#include "platform/BoxedValues.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/MXToothExport.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/view3d/DisplayPanel.h"
#include "plugin/view3d/MXSRDisplayWindowController.h"
#include "tests/support/host/DatabaseFixtures.h"
#include "tests/support/host/HostFixtures.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "tests/support/plugin/MenuChoice.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/PanelDriving.h"

namespace defaultwindowsizes_test {

using namespace mx;

// ---- Measures ------------------------------------------------------------------------------------

// The item view whose viewport holds `widget` (a table's cell widget), if any.
const QAbstractItemView* itemViewHolding(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (const auto* view = qobject_cast<const QAbstractItemView*>(w->parentWidget()); view && view->viewport() == w) return view;
    return nullptr;
}

// The part of `widget` (in its own coordinates) that its window shows: its rectangle cut by the
// rectangle of each of its parents up to the window. A table's cell widget only across the
// table's viewport, whose rows scroll.
QRect shownRect(const QWidget* widget) {
    QRect shown = widget->rect();
    QPoint offset(0, 0);
    const QAbstractItemView* view = itemViewHolding(widget);
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        QRect parent(-offset, w->parentWidget()->size());
        if (view && w->parentWidget() == view->viewport()) {
            // The view itself is measured as a widget of its own.
            parent.setTop(shown.top());
            parent.setBottom(shown.bottom());
            return shown & parent;
        }
        shown &= parent;
    }
    return shown;
}

QString plainText(const QString& text, Qt::TextFormat format) {
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

// The width of a text as drawn, mnemonic ampersands left out, the widest line of several.
int textWidth(const QFontMetrics& metrics, const QString& text) {
    return metrics.size(Qt::TextShowMnemonic, text).width();
}

class Cuts {
public:
    explicit Cuts(QString window) : window_(std::move(window)) {}

    void add(const QWidget* widget, const QString& text, const QString& what) {
        problems_ << QStringLiteral("%1: %2 %3 \"%4\": %5")
                         .arg(window_, QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text, what);
    }
    const QStringList& problems() const { return problems_; }

    // Whether `widget` lies whole within what its window shows.
    bool shownWhole(const QWidget* widget, const QString& text) {
        const QRect shown = shownRect(widget);
        const bool whole = shown == widget->rect();
        if (!whole)
            add(widget, text,
                QStringLiteral("%1 x %2 of %3 x %4 shown").arg(shown.width()).arg(shown.height()).arg(widget->width()).arg(widget->height()));
        return whole;
    }

    // A text that needs `needed` drawn in `room`.
    void fits(const QWidget* widget, const QString& text, QSize needed, const QRect& room) {
        if (needed.width() > room.width() || needed.height() > room.height())
            add(widget, text,
                QStringLiteral("needs %1 x %2, has %3 x %4").arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height()));
    }

    void label(const QLabel* label) {
        const QString text = plainText(label->text(), label->textFormat());
        if (text.trimmed().isEmpty() || !shownWhole(label, text)) return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const QRect wrapped = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, text);
            fits(label, text, wrapped.size(), room);
        } else {
            fits(label, text, metrics.size(Qt::TextShowMnemonic, text), room);
        }
    }

    void button(const QAbstractButton* button) {
        const QString text = button->text();
        if (text.isEmpty() || !shownWhole(button, text)) return;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
        if (qobject_cast<const QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
        if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return;
            // A tool button draws its text in its whole rectangle less the frame.
            fits(button, text, QSize(textWidth(button->fontMetrics(), text), button->fontMetrics().height()), button->rect().adjusted(2, 2, -2, -2));
            return;
        }
        const QRect room = button->style()->subElementRect(element, &option, button);
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        fits(button, text, QSize(textWidth(button->fontMetrics(), text) + icon, button->fontMetrics().height()), room);
    }

    // The current text and every item of the pop-up, each as it shows once chosen: the style draws
    // the text of a pop-up that cannot be typed into one pixel inside its edit field on either side
    // (and clips it there), and it must end before the arrow.
    void comboBox(const QComboBox* box) {
        if (!shownWhole(box, box->currentText())) return;
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        QRect room = box->isEditable() ? field : field.adjusted(1, 0, -1, 0);
        if (arrow.isValid() && arrow.left() > room.left()) room.setRight(std::min(room.right(), arrow.left() - 1));
        const auto measure = [&](const QString& text, const QIcon& itemIcon) {
            if (text.isEmpty()) return;
            const int icon = itemIcon.isNull() ? 0 : box->iconSize().width() + 4;
            fits(box, text, QSize(box->fontMetrics().horizontalAdvance(text) + icon, box->fontMetrics().height()), room);
        };
        if (box->currentIndex() < 0) measure(box->currentText(), QIcon());
        for (int i = 0; i < box->count(); ++i) measure(box->itemText(i), box->itemIcon(i));
    }

    // A spin box's text beside its arrows: within the edit field the arrows leave (its line edit
    // keeps two pixels free on either side). A spin box narrowed to its arrows, beside a field that
    // shows the value, draws no text: its edit field is hidden or has no width, or its text no colour.
    void spinBox(const QAbstractSpinBox* box) {
        const QString text = box->text();
        if (text.isEmpty() || !shownWhole(box, text)) return;
        const QLineEdit* field = box->findChild<QLineEdit*>();
        if (field && (!field->isVisibleTo(box) || field->width() <= 0 || field->palette().color(QPalette::Text).alpha() == 0)) return;
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.frame = box->hasFrame();
        option.buttonSymbols = box->buttonSymbols();
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        const QRect room = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, box).adjusted(2, 0, -2, 0);
        fits(box, text, QSize(box->fontMetrics().horizontalAdvance(text), box->fontMetrics().height()), room);
    }

    void lineEdit(const QLineEdit* field) {
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (!shownWhole(field, text) || text.isEmpty()) return;
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QMargins margins = field->textMargins();
        // QLineEdit keeps two pixels free on either side of its text.
        const QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).marginsRemoved(margins).adjusted(2, 0, -2, 0);
        fits(field, text, QSize(field->fontMetrics().horizontalAdvance(text), field->fontMetrics().height()), room);
    }

    void groupBox(const QGroupBox* box) {
        const QString text = box->title();
        if (text.isEmpty() || !shownWhole(box, text)) return;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = text;
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = Qt::Alignment(box->alignment());
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
        // The style makes the title's rectangle as large as the title: it must lie within the box.
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        if (!box->rect().contains(label))
            add(box, text, QStringLiteral("title at %1..%2 of a box %3 wide").arg(label.left()).arg(label.right()).arg(box->width()));
    }

    void tabBar(const QTabBar* bar) {
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            const QString text = bar->tabText(i);
            if (!bar->isTabVisible(i)) continue;
            if (!shownWhole(bar, text)) return;
            const QRect tab = bar->tabRect(i);
            const QRect room = tab & bar->rect();
            if (room != tab) {
                add(bar, text, QStringLiteral("tab %1 x %2 of %3 x %4 shown").arg(room.width()).arg(room.height()).arg(tab.width()).arg(tab.height()));
                continue;
            }
            fits(bar, text, QSize(textWidth(bar->fontMetrics(), text) + space, bar->fontMetrics().height()), room);
        }
    }

    // The items of a list or a tree (every row, children of expanded rows too): each cell's text,
    // with its icon, within the cell's rectangle and the cell within the viewport's width; the
    // column titles of a tree as for a table.
    void itemRows(const QAbstractItemView* view, const QModelIndex& parent) {
        const QAbstractItemModel* model = view->model();
        const auto* tree = qobject_cast<const QTreeView*>(view);
        const int cellMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int visible = view->viewport()->width();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (tree && tree->isColumnHidden(column)) continue;
                const QModelIndex index = model->index(row, column, parent);
                const QString text = model->data(index, Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const QRect cell = view->visualRect(index);
                if (cell.left() < 0 || cell.right() >= visible) {
                    add(view, text, QStringLiteral("cell (%1, %2) at %3..%4 of a viewport %5 wide").arg(row).arg(column).arg(cell.left()).arg(cell.right() + 1).arg(visible));
                    continue;
                }
                const bool icon = !model->data(index, Qt::DecorationRole).isNull();
                const int needed = textWidth(view->fontMetrics(), text) + 2 * cellMargin + (icon ? view->iconSize().width() + 2 * cellMargin : 0);
                if (needed > cell.width())
                    add(view, text, QStringLiteral("cell (%1, %2) needs %3, has %4").arg(row).arg(column).arg(needed).arg(cell.width()));
            }
            const QModelIndex first = model->index(row, 0, parent);
            if (tree && tree->isExpanded(first)) itemRows(view, first);
        }
    }

    // The titles of the columns and the texts of the cells: each column whole within the view's
    // viewport, as wide as its title and every cell's text.
    void itemView(const QAbstractItemView* view) {
        if (!view->model() || !shownWhole(view, view->objectName())) return;
        if (const auto* tree = qobject_cast<const QTreeView*>(view)) {
            const QHeaderView* header = tree->header();
            const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int column = 0; header->isVisible() && column < view->model()->columnCount(); ++column) {
                if (tree->isColumnHidden(column)) continue;
                const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
                const int needed = textWidth(header->fontMetrics(), title) + 2 * headerMargin;
                if (needed > header->sectionSize(column))
                    add(view, title, QStringLiteral("column title needs %1, column is %2 wide").arg(needed).arg(header->sectionSize(column)));
            }
        }
        if (qobject_cast<const QTreeView*>(view) || qobject_cast<const QListView*>(view)) {
            itemRows(view, view->rootIndex());
            return;
        }
        const auto* table = qobject_cast<const QTableView*>(view);
        if (!table) return;
        const QHeaderView* header = table->horizontalHeader();
        const QAbstractItemModel* model = view->model();
        const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int cellMargin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int visible = view->viewport()->width();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (table->isColumnHidden(column)) continue;
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            const int left = header->sectionViewportPosition(column), width = header->sectionSize(column);
            if (left < 0 || left + width > visible) {
                add(view, title, QStringLiteral("column %1 at %2..%3 of a viewport %4 wide").arg(column).arg(left).arg(left + width).arg(visible));
                continue;
            }
            if (header->isVisible() && textWidth(header->fontMetrics(), title) + 2 * headerMargin > width)
                add(view, title, QStringLiteral("column title needs %1, column is %2 wide").arg(textWidth(header->fontMetrics(), title) + 2 * headerMargin).arg(width));
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->data(model->index(row, column)).toString();
                if (text.isEmpty()) continue;
                const int needed = textWidth(view->fontMetrics(), text) + 2 * cellMargin;
                if (needed > width) add(view, text, QStringLiteral("cell (%1, %2) needs %3, column is %4 wide").arg(row).arg(column).arg(needed).arg(width));
            }
        }
    }

    // Every visible widget of `window` that shows a text.
    void widgets(const QWidget* window) {
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || w->isWindow()) continue;
            if (const auto* l = qobject_cast<const QLabel*>(w)) label(l);
            else if (const auto* b = qobject_cast<const QAbstractButton*>(w)) button(b);
            else if (const auto* c = qobject_cast<const QComboBox*>(w)) comboBox(c);
            else if (const auto* sb = qobject_cast<const QAbstractSpinBox*>(w)) spinBox(sb);
            else if (const auto* f = qobject_cast<const QLineEdit*>(w)) {
                // The field of a pop-up or of a spin box shows their text, measured with them.
                if (qobject_cast<const QComboBox*>(w->parentWidget()) || qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) continue;
                lineEdit(f);
            } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) groupBox(g);
            else if (const auto* t = qobject_cast<const QTabBar*>(w)) tabBar(t);
            else if (const auto* v = qobject_cast<const QAbstractItemView*>(w)) itemView(v);
        }
    }

    // The window on the screen, measured as it shows and on every other page of its tabs (chosen as
    // the user chooses them; the pages shown are chosen again afterwards).
    void window(QWidget* window) {
        const QRect screen = window->screen()->availableGeometry();
        if (!screen.contains(window->frameGeometry()))
            problems_ << QStringLiteral("%1: the window (%2, %3, %4 x %5) leaves the screen (%6 x %7)")
                             .arg(window_)
                             .arg(window->frameGeometry().x())
                             .arg(window->frameGeometry().y())
                             .arg(window->frameGeometry().width())
                             .arg(window->frameGeometry().height())
                             .arg(screen.width())
                             .arg(screen.height());
        widgets(window);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisibleTo(window)) continue;
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (i == shown || !tabs->isTabEnabled(i)) continue;
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                widgets(tabs->widget(i));
            }
            tabs->setCurrentIndex(shown);
            QApplication::processEvents();
        }
    }

private:
    QString window_;
    QStringList problems_;
};

// ---- The windows ---------------------------------------------------------------------------------

// Paired points along a U-shaped arch, from the patient's right to the left.
std::vector<std::array<double, 3>> archPoints(int count) {
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < count; ++i) {
        const double x = -20.0 + 40.0 * i / (count - 1);
        points.push_back({x, 0.04 * x * x, 1.0 + 0.1 * i});
    }
    return points;
}

// A planning run on the mandible's phantom with its 3D view, and the windows opened as the user
// opens them.
class PlanningWindows : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "the windows are measured on an X display";
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        ASSERT_GE(screen.width(), 1280);
        ASSERT_GE(screen.height(), 1024);
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        srView = filter->getSRView();
        ASSERT_NE(srView, nullptr);
    }

    // Chooses the "Maxillon" menu's item of `action` as the user does.
    void chooseMenuItem(const char* action) { pluginfx::chooseMenuItem(filter, action); }

    // Until the window system shows `window`.
    static bool shown(QWidget* window) {
        return pluginfx::processEventsUntil([window] { return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed(); });
    }

    SRView* srView = nullptr;
};

// The application font of a case: the platform's own (a point size of 0) or one of that size.
class DefaultWindowSizes : public PlanningWindows, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        platformFont = QApplication::font();
        if (GetParam() > 0) {
            QFont font = platformFont;
            font.setPointSize(GetParam());
            QApplication::setFont(font);
        }
        PlanningWindows::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gaps = gapCrests();
        ASSERT_FALSE(gaps.empty());
        place(gaps[0]);
    }
    void TearDown() override {
        PlanningWindows::TearDown();
        QApplication::setFont(platformFont);
    }

    // Measures the window as it opened, once the window system has shown it; `smallest`: at the
    // smallest size the user can give it too (its minimum size).
    void measure(const char* name, QWidget* window, bool smallest = false) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(shown(window));
        // Widgets a refill replaced go as the application's event loop would let them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Layouts a refill asked for are done as the event loop would do them before the next paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Cuts cuts{QString::fromLatin1(name)};
        cuts.window(window);
        EXPECT_TRUE(cuts.problems().isEmpty()) << cuts.problems().join(QLatin1Char('\n')).toStdString();
        if (!smallest) return;
        const QSize opened = window->size();
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint()).boundedTo(opened);
        if (least == opened) return;
        window->resize(least);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        Cuts small{QStringLiteral("%1 at %2 x %3").arg(QString::fromLatin1(name)).arg(window->width()).arg(window->height())};
        small.window(window);
        EXPECT_TRUE(small.problems().isEmpty()) << small.problems().join(QLatin1Char('\n')).toStdString();
        window->resize(opened);
        QApplication::processEvents();
    }

    QFont platformFont;
    std::vector<N3Vector> gaps;
};

TEST_P(DefaultWindowSizes, EveryWindowShowsItsTextsWhole) {
    // ---- The host's database window, with a study of two series imported into it.
    {
        BrowserController* browser = BrowserController::currentBrowser();
        const QString folder = mxtest::homePath(QStringLiteral("windowsizes-study"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int series = 1; series <= 2; ++series) {
            hostfx::SliceSpec slice;
            slice.studyUID = QStringLiteral("1.2.826.0.1.3680043.9.7001.64");
            slice.seriesUID = slice.studyUID + QStringLiteral(".%1").arg(series);
            slice.sopUID = slice.seriesUID + QStringLiteral(".1");
            slice.patientName = QStringLiteral("Phantom^Jaw");
            slice.studyDate = QStringLiteral("20241231");
            ASSERT_TRUE(hostfx::writeSlice(QDir(folder).filePath(QStringLiteral("%1.dcm").arg(series)), slice));
        }
        ASSERT_TRUE(hostfx::importAndWait(browser, {folder}).ok());
        browser->window()->show();
        measure("database", browser->window());
        browser->window()->close();
    }

    // ---- The workspace's windows.
    chooseMenuItem("showImplantInformationPanel");
    measure("implant information", filter->implantPanel().implantInfoWindowController()->window());

    implantfx::contextMenuAt(view, current()->parentROI()->points()[0]->point(), QStringLiteral("Implant Number..."));
    ASSERT_NE(ImplantNumberWindowController::current(), nullptr);
    measure("implant number", ImplantNumberWindowController::current()->panel());
    ImplantNumberWindowController::current()->cancelButton();

    chooseMenuItem("_openPreferencesWindow");
    measure("preferences", filter->appWindows().preferencesWindowController()->window());
    filter->appWindows().preferencesWindowController()->close();

    chooseMenuItem("_openAboutWindow");
    measure("about", filter->appWindows().aboutWindowController()->window());
    filter->appWindows().aboutWindowController()->window()->close();

    chooseMenuItem("launchImageExportWindow");
    ASSERT_NE(cpr::ImageExportHolder::current(), nullptr);
    ASSERT_NE(cpr::ImageExportHolder::current()->settingsWindow(), nullptr);
    measure("image export", cpr::ImageExportHolder::current()->settingsWindow()->window());
    cpr::ImageExportHolder::stop();

    // ---- The 3D view's windows, with a working model and a wax-up.
    ASSERT_TRUE(mxtest::putModel(srView, MXImportedActorStudyModel));
    ASSERT_TRUE(mxtest::putModel(srView, MXImportedActorWaxUp));
    MXModelServices::shared()->setIsMaxillary(srView, false);

    // The ruler window with three measures.
    chooseMenuItem("_loadRuler");
    SRViewMXRuler rulers(srView);
    for (const auto& p : archPoints(6)) rulers.addMeasure3DPoint(p.data());
    // The window shows the view's measures once their announcement is delivered.
    mxtest::clock().drain();
    ASSERT_EQ(rulers.rulerWindowController()->tableView1()->rowCount(), 3);
    measure("ruler", rulers.rulerWindowController()->window());
    rulers.rulerWindowController()->window()->close();

    // The orthodontic window with twelve teeth measured on each jaw: both tables full.
    chooseMenuItem("_loadOrthoRuler");
    MXOrthoRulerWindowController* ortho = rulers.orthoRulerWindowController();
    ASSERT_NE(ortho, nullptr);
    for (const char* tab : {"tabViewMandibular", "tabViewMaxillary"}) {
        ortho->tabView()->setCurrentWidget(ortho->tabItem(tab));
        for (const auto& p : archPoints(24)) rulers.addMeasure3DPoint(p.data());
        mxtest::clock().drain();
    }
    ortho->tabView()->setCurrentWidget(ortho->tabItem("tabViewMandibular"));
    ASSERT_EQ(ortho->tableView3()->rowCount(), 24);
    measure("orthodontic", ortho->window());
    ortho->window()->close();

    mxtest::expectAlert().message(QStringLiteral("Model required")).press(QStringLiteral("OK"));
    chooseMenuItem("_showArticulator");
    measure("articulator", SRViewMXArticulator(srView).articulatorWindowController()->window());
    SRViewMXArticulator(srView).articulatorWindowController()->close();

    chooseMenuItem("_add3DTooth");
    QWidget* toothWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("MXToothWindowController") && w->isVisible()) toothWindow = w;
    measure("tooth", toothWindow);
    toothWindow->close();

    const double at[3] = {gaps[0].x, gaps[0].y, gaps[0].z + 2.0};
    ASSERT_NE(teeth::Placement(srView).addToothAtPoint(at, QStringLiteral("111"), false), nullptr);
    chooseMenuItem("_buildTemporaryCrown");
    ASSERT_NE(teeth::Crown(srView).toothExportWindow(), nullptr);
    measure("temporary crown", teeth::Crown(srView).toothExportWindow()->window());
    teeth::Crown(srView).toothExportWindow()->close();

    // The guide window open while the user picks twelve nodes far from the patient origin, as on a
    // whole-head CT whose origin is a corner: the node pop-up's items are as wide as they get.
    chooseMenuItem("_drillGuide");
    ASSERT_NE(guide::SettingsWindow(srView).existing(), nullptr);
    ASSERT_TRUE(shown(guide::SettingsWindow(srView).existing()->window()));
    {
        auto nodes = std::make_shared<MXDrillGuide>();
        nodes->setType(MXDrillGuideTypeBoneSupported);
        for (int i = 0; i < 12; ++i) {
            nodes->point3DPositionArray.append(platform::boxed(platform::Point3D(-143.86 - i, -147.93 + 2 * i, -112.47)));
            nodes->drillGuideElements.append(std::make_shared<MXDrillGuideElement>(3.0f, 3.0f, 4.0f));
        }
        SRViewMXDrillGuide(srView).setDrillGuide(nodes);
        ASSERT_EQ(SRViewMXDrillGuide(srView).getDrillGuide()->nodeCount(), 12);
        MXGuideServices::shared()->announceGuideChange(srView);
    }
    measure("guide settings", guide::SettingsWindow(srView).existing()->window(), true);
    guide::SettingsWindow(srView).close();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();

    mxtest::expectAlert().message(QStringLiteral("Calibration Drill Guide")).type(QStringLiteral("5")).press(QStringLiteral("Continue"));
    chooseMenuItem("_calibrationDrillGuide");
    ASSERT_NE(guide::Calibration::stateOf(srView).wait, nullptr);
    measure("calibration", guide::Calibration::stateOf(srView).wait->cancelButton()->window());
    guide::Calibration::stateOf(srView).wait->cancelButton()->click();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();

    chooseMenuItem("_clipIsoSurface");
    ASSERT_NE(SRViewMXClipping(srView).clipPlaneWindowController(), nullptr);
    measure("clipping", SRViewMXClipping(srView).clipPlaneWindowController()->window());
    SRViewMXClipping(srView).clipPlaneWindowController()->cancel();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();

    mxtest::expectAlert().message(QStringLiteral("Drill Guide Found")).press(QStringLiteral("Yes"));
    chooseMenuItem("_matchWaxUpOnStudyModel");
    ASSERT_NE(SRViewMXMatching(srView).windowController(), nullptr);
    measure("matching", SRViewMXMatching(srView).windowController()->window());
    SRViewMXMatching(srView).windowController()->cancel();

    chooseMenuItem("_loadBoolean");
    ASSERT_NE(models::Booleans(srView).booleanWindowController(), nullptr);
    measure("boolean", models::Booleans(srView).booleanWindowController()->window());
    models::Booleans(srView).closeBooleanWindow();

    chooseMenuItem("_showOpacityPanel");
    ASSERT_NE(view3d::DisplayPanel(srView).controller(), nullptr);
    measure("display", view3d::DisplayPanel(srView).controller()->window());
    view3d::DisplayPanel(srView).controller()->close();
}

// Xvfb's small font of 9 points, and 12 points as a desktop may give.
INSTANTIATE_TEST_SUITE_P(Fonts, DefaultWindowSizes, ::testing::Values(12, 0),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param > 0 ? "Points" + std::to_string(info.param) : std::string("PlatformFont"); });

// ---- The workspace's views at the size the window opens with -------------------------------------------

// Implants at the curve's first and last sections, drawn with the mouse: each one's panoramic mark,
// its line included (half the line's width lies outside the outline), and its number lie whole within
// the part of the panoramic view the window shows.
TEST_F(PlanningWindows, ImplantsAtBothEndsOfTheCurveShowTheirPanoramicMarksWhole) {
    const mx::phantom::Geometry& g = jaw->volume.geometry;
    CPRStraightenedView* panoramic = filter->cprController()->cprView->reformationView();
    ASSERT_TRUE(shown(filter->cprController()->window()));
    for (const float end : {0.0f, 1.0f}) {
        filter->curvedPath()->setTransverseSectionPosition(end);
        const N3Vector c = filter->curvedPath()->bezierPath().vectorAtRelativePosition(end);
        const N3Vector crest = N3VectorMake(c.x, c.y, g.crestZ);
        drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -12.0)));
        ASSERT_TRUE(current() && current()->containsImplant()) << end;
    }
    QApplication::processEvents();
    const QRectF room = shownRect(panoramic);
    for (const float end : {0.0f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "section " << end);
        const QString key = mx::MaxillonPluginFilter::ftspKeyWithFtsp(end);
        const mx::CPRViewDataPtr marks = filter->implantRecords().cprViewDataDic.value(key);
        ASSERT_TRUE(marks && marks->markROI() && marks->textROI());
        const ROIPtr& mark = marks->markROI();
        ASSERT_GE(mark->points().size(), 3u);
        QRectF drawn;
        for (const MyPointPtr& p : mark->points()) drawn |= QRectF(panoramic->ConvertFromGL2NSView(p->point()), QSizeF(0.0, 0.0));
        const double half = double(mark->thickness()) / 2.0;
        drawn.adjust(-half, -half, half, half);
        EXPECT_GE(drawn.left(), room.left() - 1e-3);
        EXPECT_LE(drawn.right(), room.right() + 1.0 + 1e-3);
        const QRectF number = panoramic->textRegionRect(*marks->textROI());
        EXPECT_GE(number.left(), room.left() - 1e-3);
        EXPECT_LE(number.right(), room.right() + 1.0 + 1e-3);
    }
}

// An export of the sections with implants, chosen from the menu and the settings window with the
// mouse, leaves every view of the workspace where it was, at its size and zoom.
TEST_F(PlanningWindows, AnExportOfTheSectionsWithImplantsLeavesEveryViewAsItWas) {
    place(gapCrests()[0]);
    CPRController* c = filter->cprController();
    ASSERT_TRUE(shown(c->window()));
    const auto views = [c] {
        QStringList shownViews;
        const std::pair<const char*, QWidget*> all[] = {{"axial", c->mprView1},   {"coronal", c->mprView2},       {"third MPR", c->mprView3},
                                                        {"panoramic", c->cprView}, {"top", c->topTransverseView}, {"middle", c->middleTransverseView},
                                                        {"bottom", c->bottomTransverseView}};
        for (const auto& [name, view] : all) {
            const QRect r(view->mapTo(c->window(), QPoint(0, 0)), view->size());
            shownViews << QStringLiteral("%1 at %2,%3 %4 x %5").arg(QLatin1String(name)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        for (CPRMPRDCMView* view : {c->mprView1, c->mprView2, c->mprView3}) shownViews << QStringLiteral("scale %1").arg(double(view->scaleValue()));
        return shownViews;
    };
    const QStringList before = views();
    const QString folder = mxtest::homePath(QStringLiteral("jpeg"));
    ASSERT_TRUE(QDir().mkpath(folder));
    chooseMenuItem("launchImageExportWindow");
    ImageExportWindowController* settings = cpr::ImageExportHolder::current() ? cpr::ImageExportHolder::current()->settingsWindow() : nullptr;
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(shown(settings->window()));
    settings->imageNameTextField()->setText(QStringLiteral("implants"));
    panelfx::click(settings->sequenceRow(2));
    panelfx::click(settings->tvRow(1));
    ASSERT_TRUE(settings->tvRow(1)->isChecked());
    mxtest::expectOpenPanel().choose(folder);
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QStringLiteral("Export successful."));
    panelfx::click(settings->exportButton());
    for (int i = 0; i < 200 && cpr::ImageExportHolder::current(); ++i) mxtest::clock().advance(ImageExport::kReloadDelay);
    mxtest::clock().drain();
    ASSERT_FALSE(cpr::ImageExportHolder::current());
    QApplication::processEvents();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).contains(QStringLiteral("implants-000.jpg")));
    EXPECT_EQ(views().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
}

// Only a window's first opening gives it its content's size: a window the user made larger, closed
// and opened again keeps the user's size (windows shown by the three ways the controllers show them).
TEST_F(PlanningWindows, ReopenedWindowsKeepTheSizeTheUserGaveThem) {
    // The preferences window lives as long as the process: opened here first, it is sized at the
    // largest font the size cases above measure, so that its first size holds for each of them
    // whatever their order.
    const QFont platformFont = QApplication::font();
    QFont largest = platformFont;
    largest.setPointSize(12);
    QApplication::setFont(largest);
    const struct RestoreFont {
        QFont font;
        ~RestoreFont() { QApplication::setFont(font); }
    } restore{platformFont};
    const struct {
        const char* action;
        std::function<QWidget*()> window;
    } cases[] = {
        {"_loadRuler", [this] { return SRViewMXRuler(srView).rulerWindowController()->window(); }},
        {"_showOpacityPanel", [this] { return view3d::DisplayPanel(srView).controller()->window(); }},
        {"_openPreferencesWindow", [this] { return filter->appWindows().preferencesWindowController()->window(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        chooseMenuItem(c.action);
        QWidget* window = c.window();
        ASSERT_TRUE(shown(window));
        const QSize larger = window->size() + QSize(80, 60);
        window->resize(larger);
        QApplication::processEvents();
        window->close();
        ASSERT_FALSE(window->isVisible());
        chooseMenuItem(c.action);
        ASSERT_TRUE(shown(c.window()));
        EXPECT_EQ(c.window()->width(), larger.width());
        EXPECT_EQ(c.window()->height(), larger.height());
    }
}

}  // namespace defaultwindowsizes_test

