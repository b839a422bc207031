/*
 * Edits flow from the fields to the regions and back. applyName and applyComments ask targets
 * which regions an edit concerns and write to them, while a change notification from the shown
 * region runs refreshFromRegion the other way. Both directions set updating_, which stops a write
 * from answering itself. showForROI reuses a visible window by searching the application's
 * top-level widgets, and becomeKey reports each activation once.
 */
#include "host/view2d/ROIWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "host/plugins/HostNotifications.h"
#include "host/records/Viewer2D.h"

ROIWindow::ROIWindow(ROIPtr roi, Viewer2D* viewer, QWidget* parent)
    : QWidget(parent, Qt::Window), roi_(std::move(roi)), viewer_(viewer) {
    // Closing deletes the object, so a window must be created with new, and a pointer kept
    // elsewhere is stale after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(windowNibName());
    setWindowTitle(tr("Region Information"));

    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("name"));
    comments = new QTextEdit(this);
    comments->setObjectName(QStringLiteral("comments"));
    comments->setAcceptRichText(false);
    allWithSameName = new QCheckBox(tr("Apply to all regions with the same name"), this);
    allWithSameName->setObjectName(QStringLiteral("allWithSameName"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), name);
    form->addRow(tr("Comments:"), comments);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(allWithSameName);
    layout->addWidget(buttons);
    resize(380, 260);

    // Filled before the signals are connected, so the first setPlainText does not come back as an
    // edit.
    refreshFromRegion();
    connect(name, &QLineEdit::editingFinished, this, &ROIWindow::applyName);
    connect(comments, &QTextEdit::textChanged, this, &ROIWindow::applyComments);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    if (roi_)
        changeToken_ = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(OsirixROIChangeNotification), static_cast<const void*>(roi_.get()), this,
            [this](const platform::Notification&) {
                if (!updating_) refreshFromRegion();
            });
}

ROIWindow::~ROIWindow() { platform::NotificationCenter::defaultCenter().removeObserver(changeToken_); }

ROIWindow* ROIWindow::showForROI(const ROIPtr& roi, Viewer2D* viewer) {
    if (!roi) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        ROIWindow* existing = fromWindow(w);
        // A closed window stays in the list, hidden, until its deferred deletion runs; it must not
        // be reused.
        if (existing && existing->curROI() == roi && !existing->isHidden()) {
            existing->showWindow();
            return existing;
        }
    }
    auto* window = new ROIWindow(roi, viewer);
    window->showWindow();
    return window;
}

ROIWindow* ROIWindow::fromWindow(QWidget* window) { return qobject_cast<ROIWindow*>(window); }

void ROIWindow::showWindow(QObject* sender) {
    (void)sender;
    show();
    raise();
    activateWindow();
    // Shown on request, the window is the key window at once (the window system's activation,
    // when it follows, posts nothing more).
    becomeKey();
}

bool ROIWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        becomeKey();
    else if (event->type() == QEvent::WindowDeactivate)
        isKey_ = false;
    return QWidget::event(event);
}

void ROIWindow::becomeKey() {
    // showWindow and the later WindowActivate event both arrive here; the flag lets one post
    // through until WindowDeactivate clears it.
    if (isKey_) return;
    isKey_ = true;
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSWindowDidBecomeKeyNotification),
                                                       static_cast<const void*>(static_cast<QWidget*>(this)));
}

ROIList ROIWindow::targets(const QString& regionName) const {
    ROIList result;
    if (!roi_) return result;
    result.push_back(roi_);
    if (!allWithSameName->isChecked() || !viewer_) return result;
    for (const ROIList& list : viewer_->roiList())
        for (const ROIPtr& other : list)
            if (other && other != roi_ && other->name() == regionName) result.push_back(other);
    return result;
}

void ROIWindow::applyName() {
    if (!roi_ || updating_) return;
    const QString newName = name->text();
    if (newName == roi_->name()) return;
    updating_ = true;
    // The targets are collected under the old name before the first setName. With three regions
    // named A and the box checked, all three are renamed, although the first stops matching at
    // once.
    for (const ROIPtr& r : targets(roi_->name())) r->setName(newName);
    updating_ = false;
}

void ROIWindow::applyComments() {
    if (!roi_ || updating_) return;
    const QString text = comments->toPlainText();
    updating_ = true;
    for (const ROIPtr& r : targets(roi_->name()))
        if (r->comments() != text) r->setComments(text);
    updating_ = false;
}

void ROIWindow::refreshFromRegion() {
    if (!roi_) return;
    updating_ = true;
    // A name being typed is left alone while the field has the focus.
    if (name->text() != roi_->name() && !name->hasFocus()) name->setText(roi_->name());
    // Equal text is not set again, because setPlainText would reset the cursor and the undo
    // history.
    if (comments->toPlainText() != roi_->comments()) comments->setPlainText(roi_->comments());
    updating_ = false;
}
