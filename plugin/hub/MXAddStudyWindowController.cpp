/*
 * Puts up the form for a new patient's study and runs one add at a time from it. An edit of the
 * three fields leads to controlTextDidChange(), which judges the entries and sets the Add button
 * and the problem label. Add copies the fields, starts an MXAddStudy and listens for its two
 * notifications, and both lead to addDidEnd(). The flag adding_ joins these paths: it is raised
 * before the add starts and lowered when it ends, and each change must be followed by
 * controlTextDidChange() for the button to show it.
 */
#include "plugin/hub/MXAddStudyWindowController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "host/database/BrowserController.h"
#include "host/database/DatabaseWindow.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MXAddStudy.h"

namespace mx {

MXAddStudyWindowController::MXAddStudyWindowController() {
    QWidget* loaded = platform::Bundle::plugin().loadLayout(QStringLiteral("MXAddStudyWindowController"), MXLocalization::currentLanguage());
    // An empty widget stands in when the layout fails to load, so window_ is never null; control()
    // then finds nothing, which is why each lookup is tested before use.
    window_.reset(loaded ? loaded : new QWidget);
    window_->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The window is the context object of the connections, so they end when it is deleted.
    QWidget* owner = window_.get();
    for (const char* name : {"firstNameTextField", "lastNameTextField", "birthDateTextField"}) {
        if (auto* field = control<QLineEdit>(QString::fromLatin1(name))) {
            QObject::connect(field, &QLineEdit::textChanged, owner, [this] { controlTextDidChange(); });
            QObject::connect(field, &QLineEdit::editingFinished, owner, [this] { controlTextDidChange(); });
        }
    }
    if (auto* add = control<QAbstractButton>(QStringLiteral("addButton"))) QObject::connect(add, &QAbstractButton::clicked, owner, [this] { addToDatabase(); });
    if (auto* cancelButton = control<QAbstractButton>(QStringLiteral("cancelButton")))
        QObject::connect(cancelButton, &QAbstractButton::clicked, owner, [this] { cancel(); });
    awakeFromNib();
}

MXAddStudyWindowController::~MXAddStudyWindowController() {
    // The observers' lambdas hold this, so they must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
    // Widgets cannot be deleted once the application object is gone (the filter that keeps this
    // window may outlive it): the window is left to the process's end then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) (void)window_.release();
}

void MXAddStudyWindowController::awakeFromNib() {
    if (auto* problem = control<QLabel>(QStringLiteral("entryProblemLabel"))) problem->setVisible(false);
    if (auto* spinner = control<QWidget>(QStringLiteral("progressIndicator"))) spinner->setVisible(false);
    if (auto* label = control<QLabel>(QStringLiteral("addingFileLabel"))) label->setVisible(false);
    controlTextDidChange();
}

void MXAddStudyWindowController::showWindow() {
    // Beside the host's database window, on its right when there is room.
    if (DatabaseWindow* database = BrowserController::currentBrowser()->window(); database && database->isVisible()) {
        const QRect frame = database->frameGeometry();
        // QRect::right() is the last column inside the frame: a frame at x 100, 800 wide, gives
        // 899, and this window starts at 909.
        QPoint at(frame.right() + 10, frame.top());
        if (QScreen* screen = database->screen()) {
            const QRect area = screen->availableGeometry();
            // Without room on the right, the window overlaps the database window, 40 in from its
            // left edge. A frame starting at -100 would give -60, so the screen's left edge is the
            // lower limit.
            if (at.x() + window_->width() > area.right()) at.setX(std::max(area.left(), frame.left() + 40));
        }
        window_->move(at);
    }
    // Read before show(), which would make it false. It is true again after a close, so a reopened
    // window is sized afresh.
    const bool firstShow = !window_->isVisible();
    window_->show();
    // Shown (and so polished), the window takes the size its content asks for.
    if (firstShow) window_->resize(window_->sizeHint().expandedTo(window_->minimumSizeHint()));
    window_->raise();
    window_->activateWindow();
}

void MXAddStudyWindowController::controlTextDidChange() {
    auto text = [this](const char* name) {
        auto* field = control<QLineEdit>(QString::fromLatin1(name));
        return field ? field->text() : QString();
    };
    const bool names = !MXAddStudy::nameComponent(text("firstNameTextField")).isEmpty() &&
                       !MXAddStudy::nameComponent(text("lastNameTextField")).isEmpty();
    const QString problem = MXAddStudy::entryProblem(text("firstNameTextField"), text("lastNameTextField"), text("birthDateTextField"),
                                                     platform::Dispatch::currentDateTime().date());
    if (auto* add = control<QAbstractButton>(QStringLiteral("addButton"))) add->setEnabled(problem.isEmpty() && !adding_);
    // Why Add is off, once both names are typed (a name that is too long, a birth date that is no
    // date of the past).
    if (auto* label = control<QLabel>(QStringLiteral("entryProblemLabel"))) {
        // With a name still missing, Add may be off while the label stays hidden.
        const bool show = names && !problem.isEmpty();
        label->setText(show ? MXLocalization::localizedString(problem) : QString());
        label->setVisible(show);
    }
}

void MXAddStudyWindowController::addToDatabase() {
    // The entries are judged again here because the result also depends on today's date, which can
    // change without an edit.
    controlTextDidChange();
    auto* add = control<QAbstractButton>(QStringLiteral("addButton"));
    if (adding_ || (add && !add->isEnabled())) return;
    auto text = [this](const char* name) {
        auto* field = control<QLineEdit>(QString::fromLatin1(name));
        return field ? field->text() : QString();
    };
    patientFirstName_ = text("firstNameTextField");
    patientLastName_ = text("lastNameTextField");
    patientBirthDate_ = text("birthDateTextField");
    // Raised before the refresh below, which turns Add off by it.
    adding_ = true;
    controlTextDidChange();
    if (auto* spinner = control<QProgressBar>(QStringLiteral("progressIndicator"))) {
        // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator without a
        // percentage.
        spinner->setRange(0, 0);
        spinner->setVisible(true);
    }
    if (auto* label = control<QLabel>(QStringLiteral("addingFileLabel"))) label->setVisible(true);
    // This window follows its own add only.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Otherwise a late notification from the previous add would end the display of the new one.
    center.removeObserversOf(this);
    addStudy_ = MXAddStudy::start(patientFirstName_, patientLastName_, patientBirthDate_);
    if (!addStudy_) {  // refused entries (Add was off for them)
        addDidEnd();
        return;
    }
    // The add's address is the notification filter, so observers can be registered only once
    // start() has returned it.
    const void* object = addStudy_.get();
    center.addObserver(QString::fromLatin1(MXAddStudyAddToDatabaseNotification), object, this, [this](const platform::Notification&) { _fileDidAdd(); });
    center.addObserver(QString::fromLatin1(MXAddStudyTimerDidEndNotification), object, this, [this](const platform::Notification&) { _timerDidEnd(); });
    // An add that could not even begin (no template) ends with its polling, like any other.
}

void MXAddStudyWindowController::cancel() { window_->close(); }

void MXAddStudyWindowController::_fileDidAdd() { addDidEnd(); }

void MXAddStudyWindowController::_timerDidEnd() { addDidEnd(); }

// Safe to run twice for one add, as when both notifications arrive. The fields keep their texts,
// so Add comes back on if they are still valid.
void MXAddStudyWindowController::addDidEnd() {
    if (auto* spinner = control<QWidget>(QStringLiteral("progressIndicator"))) spinner->setVisible(false);
    if (auto* label = control<QLabel>(QStringLiteral("addingFileLabel"))) label->setVisible(false);
    adding_ = false;
    controlTextDidChange();
}

}  // namespace mx
