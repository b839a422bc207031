#pragma once
// What the two ruler windows (the ruler window and the orthodontic window) share: a floating panel
// loaded from the plug-in bundle's layout of the controller's name, shown at window level 25 above
// the 3D view, closed by "PluginOffNotification" and "SRViewDidCloseNotification", telling its
// controller when the user closes it (windowWillClose), and taking only the undo keys of the left
// hand: Z with raw modifier flags exactly 0x100108 undoes, exactly 0x12010A redoes; any other key
// is swallowed.
//
// Their tables use two kinds of cells: a text cell ("TextViewCellId") and a delete button
// ("DeleteViewCellId") that deletes the measure of its row.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "host/widgets/FloatingWindow.h"

class QTableWidget;
class SRView;

namespace platform {
class Event;
}

namespace mx {

class MXRuler;

class MXRulerPanel : public QObject, public FloatingWindow {
public:
    // The window level the ruler panels are shown at.
    static constexpr int kWindowLevel = 25;

    ~MXRulerPanel() override;
    MXRulerPanel(const MXRulerPanel&) = delete;
    MXRulerPanel& operator=(const MXRulerPanel&) = delete;

    // The window and its showing are the floating window's. The level keeps the stay-on-top flag
    // of the panel (set from the start) for any level above 0.
    void setWindowLevel(int level) override;
    // Closes the window (the controller is told through windowWillClose).
    void close() override;

    // A number as the windows show it: one decimal ("#0.0"), from the single-precision value.
    static QString formatNumber(double value);
    // The same followed by " mm".
    static QString formatLength(double length);

    // Everything the window shows, from the rulers.
    virtual void configure() = 0;
    // The delete button of a measure's row: the view deletes the current ruler's measure, the
    // measure table's selection goes (the deletion announces itself).
    void deleteButtonDidPushAtRow(int row);
    // "Delete all": the view deletes all measures of the current ruler (announced).
    void deleteAllMeasure();
    // The undo keys; true when the event was one of them.
    bool keyDown(const platform::Event& event);
    // The user closed the window.
    virtual void windowWillClose() = 0;

protected:
    // Loads the layout `layoutName` for the current language (null window contents when there is
    // none: loadedLayout() is false and the controller builds its controls in code).
    MXRulerPanel(SRView* view, const QString& layoutName);
    bool loadedLayout() const { return loadedLayout_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The table of the current ruler's measures.
    virtual QTableWidget* measureTable() const = 0;
    // Refills `table` with one row per measure of `ruler`: `title(row)`, the length ("#0.0 mm") and
    // a delete button in every further column; the selected measure's row is selected; the columns
    // take the width of their contents.
    void fillMeasureTable(QTableWidget* table, const MXRuler& ruler, const std::function<QString(int)>& title);
    // Cell (row, column) of `table` as a text cell ("TextViewCellId").
    static void setTextCell(QTableWidget* table, int row, int column, const QString& text);

    QPointer<SRView> srView_;

private:
    bool loadedLayout_ = false;
};

}  // namespace mx
