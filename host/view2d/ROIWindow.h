#pragma once
// The region information window: the name of a region, its comments and the choice to apply
// changes to all regions with the same name. A view opens it on a double click on a region.
//
// - `name` (line edit): a finished edit renames the region.
// - `comments` (text view, editable unless made read-only): every change is written into the
//   region's comments at once.
// - `allWithSameName` (check box): while it is on, name and comment edits go to every region of
//   the viewer that has the region's name (before the edit), on every image.
// The fields follow changes the region gets from elsewhere (OsirixROIChangeNotification).
//
// The window is a top-level widget that is its own delegate: walking the application's top-level
// widgets and asking `fromWindow` finds the region windows; `windowNibName` answers "ROI". It
// deletes itself when it is closed. Each time it becomes the key window (showWindow, or activated
// again after another window was) it posts NSWindowDidBecomeKeyNotification with itself as the
// object, so that plug-ins can adjust the window to the region it shows. Main thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "host/records/ROI.h"
#include "host/records/Viewer2D.h"
#include "platform/NotificationCenter.h"

class QCheckBox;
class QLineEdit;
class QTextEdit;

class ROIWindow : public QWidget {
    Q_OBJECT

public:
    // A window on `roi` of `viewer` (the viewer may be null: edits then go to this region only).
    ROIWindow(ROIPtr roi, Viewer2D* viewer, QWidget* parent = nullptr);
    ~ROIWindow() override;

    // The open window on `roi` raised, or a new one shown.
    static ROIWindow* showForROI(const ROIPtr& roi, Viewer2D* viewer);
    // The region window a top-level window belongs to (its delegate), or null.
    static ROIWindow* fromWindow(QWidget* window);

    static QString windowNibName() { return QStringLiteral("ROI"); }
    ROIPtr curROI() const { return roi_; }
    Viewer2D* viewer() const { return viewer_.data(); }
    void showWindow(QObject* sender = nullptr);

    QLineEdit* name = nullptr;
    QTextEdit* comments = nullptr;
    QCheckBox* allWithSameName = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    // The window became key: posts the notification once per activation.
    void becomeKey();
    void applyName();
    void applyComments();
    void refreshFromRegion();
    // The regions an edit goes to: the region, and with the check box on every region of the
    // viewer named `regionName`.
    ROIList targets(const QString& regionName) const;

    ROIPtr roi_;
    QPointer<Viewer2D> viewer_;
    bool updating_ = false;
    bool isKey_ = false;
    platform::NotificationCenter::Token changeToken_;
};
