/*
 * Shows the database's studies as top-level rows of a tree, with their series as children. The
 * browser drives it: a database change rebuilds the whole tree, and a finished import is told in
 * the status bar. Each row carries its record's id and a series flag in column 0, and the
 * selection, the open command and activation read them back from there. Requests leave the window
 * in two ways: chosen folders go to the browser, and series ids go out through
 * seriesOpenRequested.
 */
#include "host/database/DatabaseWindow.h"

#include <QAction>
#include <QHeaderView>
#include <QLocale>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QScreen>
#include <QWindow>

#include "host/database/BrowserController.h"
#include "host/widgets/ContentSize.h"
#include "platform/Alerts.h"
#include "platform/NotificationCenter.h"

namespace {

// These values index the tree's columns, so their order must match the header labels set in the
// constructor. ColumnCount stays last, because its value is the number of columns.
enum Column { NameColumn, PatientIDColumn, DateColumn, ModalityColumn, ImagesColumn, DateAddedColumn, ColumnCount };

QString shortDate(const QDateTime& moment) {
    return moment.isValid() ? QLocale().toString(moment, QLocale::ShortFormat) : QString();
}

}  // namespace

DatabaseWindow::DatabaseWindow(BrowserController* browser, QWidget* parent)
    : QMainWindow(parent), browser_(browser), tree_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("DatabaseWindow"));
    setWindowTitle(tr("Database"));
    resize(900, 500);

    tree_->setObjectName(QStringLiteral("studyTree"));
    tree_->setColumnCount(ColumnCount);
    tree_->setHeaderLabels({tr("Name"), tr("Patient ID"), tr("Date"), tr("Modality"), tr("Images"), tr("Date Added")});
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setAlternatingRowColors(true);
    tree_->setUniformRowHeights(true);
    // With stretching of the last section off, the spare width goes to the name column.
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    setCentralWidget(tree_);

    importAction_ = new QAction(tr("Import..."), this);
    importAction_->setObjectName(QStringLiteral("importAction"));
    importAction_->setShortcut(QKeySequence(tr("Ctrl+Shift+I")));
    openAction_ = new QAction(tr("Open Series"), this);
    openAction_->setObjectName(QStringLiteral("openSeriesAction"));
    connect(importAction_, &QAction::triggered, this, &DatabaseWindow::importFolder);
    connect(openAction_, &QAction::triggered, this, &DatabaseWindow::openSelectedSeries);

    QMenu* fileMenu = menuBar()->addMenu(tr("File"));
    // Menu and toolbar share the same two actions, so enabling or disabling one changes both
    // places.
    fileMenu->addAction(importAction_);
    fileMenu->addAction(openAction_);
    QToolBar* toolbar = addToolBar(tr("Database"));
    toolbar->setObjectName(QStringLiteral("databaseToolbar"));
    toolbar->addAction(importAction_);
    toolbar->addAction(openAction_);
    statusBar()->setObjectName(QStringLiteral("databaseStatus"));

    connect(tree_, &QTreeWidget::itemSelectionChanged, this, &DatabaseWindow::updateActions);
    // Activating a study row emits nothing; only series rows carry a true flag.
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, IsSeriesRole).toBool()) emit seriesOpenRequested(item->data(0, IdRole).toLongLong());
    });
    connect(browser_, &BrowserController::databaseDidChange, this, &DatabaseWindow::reload);
    connect(browser_, &BrowserController::importDidFinish, this, &DatabaseWindow::importFinished);

    // The first fill comes last because reload() ends in updateActions(), which needs openAction_
    // to exist.
    reload();
}

void DatabaseWindow::reload() {
    // Keep the selected series or study selected across the reload.
    qint64 selectedId = 0;
    // An id alone does not tell a study from a series, so the kind is kept with it: when series 7
    // was selected, a study with id 7 is not reselected.
    bool selectedSeries = false;
    if (QTreeWidgetItem* current = tree_->currentItem()) {
        selectedId = current->data(0, IdRole).toLongLong();
        selectedSeries = current->data(0, IsSeriesRole).toBool();
    }
    // This deletes the items, so the id and kind had to be copied out before; no item pointer from
    // before the reload may be used after it.
    tree_->clear();
    DatabaseIndex* db = browser_->database();
    QTreeWidgetItem* reselect = nullptr;
    if (db->isOpen()) {
        for (const DatabaseStudy& study : db->objectsForEntity(db->studyEntity(), DatabasePredicate())) {
            auto* studyItem = new QTreeWidgetItem(tree_);
            // The study row shows the sum over its series: two series with 12 and 30 image paths
            // give 42.
            int images = 0;
            for (const DatabaseSeries& s : study.series) images += int(s.imagePaths.size());
            studyItem->setText(NameColumn, study.name.isEmpty() ? tr("(no name)") : study.name);
            studyItem->setText(PatientIDColumn, study.patientID);
            studyItem->setText(DateColumn, shortDate(study.date));
            studyItem->setText(ImagesColumn, QString::number(images));
            studyItem->setText(DateAddedColumn, shortDate(study.dateAdded));
            studyItem->setToolTip(NameColumn, study.studyName);
            studyItem->setData(0, IdRole, study.id);
            studyItem->setData(0, IsSeriesRole, false);
            if (!selectedSeries && study.id == selectedId) reselect = studyItem;
            for (const DatabaseSeries& s : study.series) {
                auto* seriesItem = new QTreeWidgetItem(studyItem);
                seriesItem->setText(NameColumn, s.name.isEmpty() ? tr("(unnamed series)") : s.name);
                seriesItem->setText(ModalityColumn, s.modality);
                seriesItem->setText(ImagesColumn, QString::number(s.imagePaths.size()));
                seriesItem->setData(0, IdRole, s.id);
                seriesItem->setData(0, IsSeriesRole, true);
                if (selectedSeries && s.id == selectedId) reselect = seriesItem;
            }
        }
        tree_->expandAll();
        // Dates and names show whole: each column as wide as its texts, the window at least as wide.
        ContentSize::fitColumns(tree_);
        // The top-level items are the studies, so series do not count here.
        statusBar()->showMessage(tr("%n studies", nullptr, tree_->topLevelItemCount()));
    } else {
        statusBar()->showMessage(tr("The database index cannot be opened: %1").arg(db->error()));
    }
    // If the selected record is gone from the database, reselect is still null and no row is
    // chosen here.
    if (reselect) tree_->setCurrentItem(reselect);
    // Called directly as well, so that the open action is right even when no row was reselected,
    // as with an empty tree.
    updateActions();
}

void DatabaseWindow::importFolder() {
    platform::FilePanelOptions options;
    options.title = tr("Import");
    options.prompt = tr("Import");
    options.message = tr("Choose a folder of DICOM files to import into the database.");
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    // The panel's answer may come after the window is destroyed; the guarded pointer is null then,
    // and the callback returns without touching it.
    QPointer<DatabaseWindow> self(this);
    platform::FilePanel::beginOpenPanel(options, [self](const platform::PanelResult& result) {
        if (!self || !result.ok) return;
        // This message is set before the import starts, so that the report of its end replaces it
        // and not the other way round.
        self->statusBar()->showMessage(tr("Importing %1...").arg(result.paths.join(QStringLiteral(", "))));
        self->browser_->addFilesAndFolderToDatabase(result.paths);
    });
}

void DatabaseWindow::openSelectedSeries() {
    QTreeWidgetItem* item = tree_->currentItem();
    // The kind is checked here too, since this public slot can be called without going through the
    // action, which is disabled for studies.
    if (item && item->data(0, IsSeriesRole).toBool()) emit seriesOpenRequested(item->data(0, IdRole).toLongLong());
}

void DatabaseWindow::importFinished(const DatabaseImportReport& report) {
    // A failed import may still have added images, so the counts are shown with the error unless
    // both are 0.
    if (!report.ok()) {
        // What could be read is in the database all the same: say how much.
        if (report.added > 0 || report.alreadyIndexed > 0)
            statusBar()->showMessage(tr("Import failed: %1 (%2 images added, %3 already in the database)")
                                         .arg(report.error)
                                         .arg(report.added)
                                         .arg(report.alreadyIndexed));
        else
            statusBar()->showMessage(tr("Import failed: %1").arg(report.error));
        return;
    }
    statusBar()->showMessage(tr("Import finished: %1 images added, %2 already in the database, %3 files skipped")
                                 .arg(report.added)
                                 .arg(report.alreadyIndexed)
                                 .arg(report.skipped.size()));
}

void DatabaseWindow::updateActions() {
    QTreeWidgetItem* item = tree_->currentItem();
    // A series must be current: with no current item or a study, the action is disabled.
    openAction_->setEnabled(item && item->data(0, IsSeriesRole).toBool());
}

void DatabaseWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The native window handle may not exist before the window is shown, so the connection is made
    // here and not in the constructor. Show events come again after each hiding; the flag keeps a
    // second connection from reporting every screen change twice.
    if (screenWatched_ || !windowHandle()) return;
    screenWatched_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
        platform::Notification n;
        n.name = QStringLiteral("NSWindowDidChangeScreenNotification");
        // The notification names this window as its object, in boxed form, so the browser can tell
        // which window moved.
        n.object = platform::boxedPointer(this);
        browser_->windowDidChangeScreen(n);
    });
}
