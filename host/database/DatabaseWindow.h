#pragma once
// The database window: the studies of the database with their series, an "Import..." command
// that asks for a folder and imports it, and opening a series (double click or "Open Series").
// The window follows its browser: it reloads when the database changes and shows the state of
// imports in its status bar.
#include <QMainWindow>

class BrowserController;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;
struct DatabaseImportReport;

class DatabaseWindow : public QMainWindow {
    Q_OBJECT

public:
    // Item data roles of the tree: the record's id, and whether the item is a series.
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int IsSeriesRole = Qt::UserRole + 2;

    explicit DatabaseWindow(BrowserController* browser, QWidget* parent = nullptr);

    // Fills the tree from the database again.
    void reload();

public slots:
    // Asks for a folder (open panel) and imports it.
    void importFolder();
    // Asks to open the selected series (nothing when no series is selected).
    void openSelectedSeries();

signals:
    void seriesOpenRequested(qint64 seriesId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void importFinished(const DatabaseImportReport& report);
    void updateActions();

    BrowserController* browser_;
    QTreeWidget* tree_;
    QAction* importAction_;
    QAction* openAction_;
    bool screenWatched_ = false;
};
