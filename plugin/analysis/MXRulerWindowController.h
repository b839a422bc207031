#pragma once
// The ruler window: the measures of the general ruler (ruler 0) while points are picked in the 3D
// view. One row per measure (number, length "#0.0 mm", a delete button), the total, "delete all" and
// the choice between continuous and paired measuring.
//
// Layout "MXRulerWindowController" of the plug-in bundle when there is one, else the controls are
// made in code; either way they are found by their object names (continuousRadio,
// discontinuousRadio, tableView1, sumTextField1, deleteButton1). The window observes
// "PluginOffNotification" and "SRViewDidCloseNotification" (both close it); closing tells the view
// (SRViewMXRuler::rulerDidClose). Cmd+Z (left Command key, raw flags 0x100108) undoes, Cmd+Shift+Z
// (left keys, 0x12010A) redoes; the same keys typed with right-hand modifiers do nothing.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class SRView;

namespace platform {
class Event;
}

namespace mx {

class MXRuler;

class MXRulerWindowController : public QObject {
public:
    // The window level the ruler panels are shown at.
    static constexpr int kWindowLevel = 25;

    MXRulerWindowController(SRView* view, MXRuler* ruler);
    ~MXRulerWindowController() override;
    MXRulerWindowController(const MXRulerWindowController&) = delete;
    MXRulerWindowController& operator=(const MXRulerWindowController&) = delete;

    QWidget* window() const { return window_.get(); }
    bool isVisible() const;
    void showWindow();
    int windowLevel() const { return windowLevel_; }
    void setWindowLevel(int level);
    // Closes the window (the view is told through windowWillClose).
    void close();

    // A length as the window shows it: one decimal ("#0.0") and " mm", from the single-precision
    // value.
    static QString formatLength(double length);

    // The total, the table (one row per measure) and the selected row from the ruler.
    void configure();
    int numberOfRows() const;
    // The texts of a cell (column 0 the number, column 1 the length).
    QString cellText(int row, int column) const;
    QPushButton* deleteButtonAtRow(int row) const;

    // ---- Actions ----
    void tableView1DidSelectRow();
    void deleteButtonDidPushAtRow(int row);
    void delete1();
    void radioModeDidChange();
    // The undo keys; true when the event was one of them.
    bool keyDown(const platform::Event& event);
    void windowWillClose();

    QRadioButton* continuousRadio() const;
    QRadioButton* discontinuousRadio() const;
    QTableWidget* tableView1() const;
    QLabel* sumTextField1() const;
    QPushButton* deleteButton1() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectControls();

    QPointer<SRView> srView_;
    MXRuler* ruler_;
    std::unique_ptr<QWidget> window_;
    int windowLevel_ = 0;
    bool configuring_ = false;
    bool closing_ = false;
};

}  // namespace mx
