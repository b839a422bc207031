/*
 * Puts up alerts, sheets and file panels, either as Qt dialogs or by asking an installed
 * responder. Each entry point first makes sure it is on the main thread and otherwise queues
 * itself there. It then looks for a responder, and only without one builds a Qt dialog. The
 * blocking calls drain the main queue after a responder's answer, while those with a completion
 * queue the completion instead. Both ways end in the same result structures, so callers need not
 * know which one answered.
 */
#include "platform/Alerts.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <atomic>

#include "platform/Dispatch.h"
#include "platform/QtLog.h"

namespace platform {

namespace {

// Null means real Qt dialogs. Only the pointer is atomic: whoever installs a responder must keep
// it alive until every dialog it is answering has returned.
std::atomic<DialogResponder*> gResponder{nullptr};

// Guarantees one to four buttons, which makeBox needs for its default button and which keeps the
// answers within 1000 to 1003. Five titles A to E become A to D. Applying it twice changes nothing
// more, so a spec may pass through it again after being queued.
AlertSpec normalized(AlertSpec spec) {
    if (spec.buttons.isEmpty()) spec.buttons << QStringLiteral("OK");
    if (spec.buttons.size() > 4) {
        logError(QStringLiteral("Alert \"%1\": more than four buttons; the extra ones are left out").arg(spec.messageText));
        spec.buttons = spec.buttons.mid(0, 4);
    }
    if (!spec.hasTextField) spec.fieldText.clear();
    return spec;
}

// The field text is dropped for a spec without a field, so a responder cannot return text that the
// real dialog could not.
AlertResult resultFromAnswer(const DialogAnswer& answer, const AlertSpec& spec) {
    AlertResult result;
    result.response = answer.response;
    if (spec.hasTextField) result.fieldText = answer.fieldText;
    return result;
}

QMessageBox::Icon iconFor(AlertStyle style) {
    switch (style) {
        case AlertStyle::Warning: return QMessageBox::Warning;
        case AlertStyle::Informational: return QMessageBox::Information;
        case AlertStyle::Critical: return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumerators.
    return QMessageBox::Warning;
}

// Texts are plain: a "<" in a message must never turn it into markup.
QString plain(const QString& text) {
    // Text that Qt would take for markup is turned into markup that displays its literal
    // characters, so "<b>Note</b>" appears with its angle brackets. Other text passes unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

// A message box for the spec; its buttons in spec order and its accessory field (or nullptr).
struct Box {
    // Not owned by this struct: whoever calls makeBox arranges the deletion. The buttons and the
    // field are children of the box and die with it, so copies of Box are good only as long as the
    // box lives.
    QMessageBox* box = nullptr;
    QList<QAbstractButton*> buttons;
    QLineEdit* field = nullptr;

    AlertResult result() const {
        AlertResult r;
        // The index counts in spec order, whatever order the platform lays the buttons out in. The
        // third title has index 2 and answers 1002; a box closed without a button has no clicked
        // button, which gives -1 and AlertNoResponse.
        const int index = buttons.indexOf(box->clickedButton());
        r.response = index >= 0 ? AlertFirstButton + index : AlertNoResponse;
        if (field) r.fieldText = field->text();
        return r;
    }
};

// Builds the box without showing it; modality, showing and deletion are left to the caller. The
// spec must be normalized, because the default button is taken from the first entry.
Box makeBox(const AlertSpec& spec, QWidget* parent) {
    Box b;
    b.box = new QMessageBox(parent);
    b.box->setWindowTitle(QCoreApplication::applicationName());
    b.box->setIcon(iconFor(spec.style));
    b.box->setTextFormat(Qt::PlainText);
    b.box->setText(spec.messageText);
    if (!spec.informativeText.isEmpty()) b.box->setInformativeText(plain(spec.informativeText));
    // All buttons get the same role, so Qt reads no accept or cancel meaning into them; the answer
    // comes from the button's identity alone.
    for (const QString& title : spec.buttons) b.buttons << b.box->addButton(title, QMessageBox::ActionRole);
    b.box->setDefaultButton(qobject_cast<QPushButton*>(b.buttons.first()));
    // With several buttons and none titled "Cancel", Qt has no button to press for Escape.
    for (QAbstractButton* button : b.buttons)
        if (button->text().compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0) b.box->setEscapeButton(button);
    if (spec.hasTextField) {
        b.field = new QLineEdit(b.box);
        b.field->setText(spec.fieldText);
        b.field->setMinimumSize(spec.fieldSize);
        // The field goes between the texts and the buttons.
        auto* grid = qobject_cast<QGridLayout*>(b.box->layout());
        auto* buttonBox = b.box->findChild<QDialogButtonBox*>();
        if (grid && buttonBox) {
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            // The field takes over the button box's cell and the button box moves one row down:
            // buttons at row 3 leave the field at row 3 and go to row 4. The position must be read
            // before the button box is removed from the grid.
            grid->getItemPosition(grid->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttonBox);
            grid->addWidget(b.field, row, column, 1, columnSpan);
            grid->addWidget(buttonBox, row + 1, column, rowSpan, columnSpan);
        } else if (b.box->layout()) {
            // Without the expected grid or button box the field simply goes at the end of the
            // layout, so it is still shown.
            b.box->layout()->addWidget(b.field);
        }
        b.field->setFocus();
    }
    return b;
}

// Joins all extensions into one filter, so files of every allowed type are listed together: "png"
// and "jpg" give "*.png *.jpg". No types give no filter.
QStringList nameFilters(const QStringList& types) {
    if (types.isEmpty()) return {};
    QStringList patterns;
    for (const QString& t : types) patterns << QStringLiteral("*.") + t;
    return {patterns.join(QLatin1Char(' '))};
}

// Empty entries are dropped, so an empty result means that nothing was chosen; the open panels
// derive ok from that. Relative paths are resolved against the process's working folder.
QStringList absolutePaths(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        if (!p.isEmpty()) out << QFileInfo(p).absoluteFilePath();
    return out;
}

// The folder a panel shows first: the one asked for, else the user's documents folder (the home
// folder where there is none), never the process's working folder.
QString startFolder(const QString& directory) {
    if (!directory.isEmpty()) return directory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

DialogAnswer askResponder(DialogResponder* responder, DialogKind kind, const AlertSpec& spec,
                          const FilePanelOptions& options = {}) {
    DialogRequest request;
    request.kind = kind;
    request.alert = spec;
    request.panel = options;
    // The responder sees the folder a real panel would start in, not the empty string the caller
    // may have passed.
    if (kind == DialogKind::OpenPanel || kind == DialogKind::SavePanel)
        request.panel.directory = startFolder(options.directory);
    return responder->respond(request);
}

// What the scripted responder chose in an open panel: its paths made absolute, the first one only
// without multiple selection.
PanelResult openPanelResult(const DialogAnswer& answer, const FilePanelOptions& options) {
    PanelResult result;
    result.paths = answer.ok ? absolutePaths(answer.paths) : QStringList();
    if (!options.allowsMultipleSelection) result.paths = result.paths.mid(0, 1);
    // A confirmed answer without a usable path counts as cancelled.
    result.ok = !result.paths.isEmpty();
    return result;
}

void configureOpenDialog(QFileDialog& dialog, const FilePanelOptions& options) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Folders become the thing chosen only when files are excluded; every other combination gives
    // a file dialog with the type filter.
    if (options.canChooseDirectories && !options.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.setNameFilters(nameFilters(options.allowedFileTypes));
    }
    // Read-only mode is how QFileDialog is kept from creating folders.
    dialog.setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    if (!options.title.isEmpty()) dialog.setWindowTitle(options.title);
    if (!options.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, options.prompt);
    dialog.setDirectory(startFolder(options.directory));
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Dialogs::setResponder(DialogResponder* responder) { gResponder.store(responder); }

DialogResponder* Dialogs::responder() { return gResponder.load(); }

// ---------------------------------------------------------------------------------------------

AlertResult Alert::runModal(const AlertSpec& specIn) {
    const AlertSpec spec = normalized(specIn);
    if (!Dispatch::isMainThread()) {
        // The queued run shows the alert, but its answer reaches nobody. A worker that needs the
        // answer has to use beginSheet with a completion.
        Dispatch::mainAsync([spec] { runModal(spec); });
        return {};
    }
    if (DialogResponder* responder = Dialogs::responder()) {
        const DialogAnswer answer = askResponder(responder, DialogKind::Alert, spec);
        // A modal loop serves the main queue while the alert is up.
        Dispatch::drainMainQueue();
        return resultFromAnswer(answer, spec);
    }
    Box b = makeBox(spec, nullptr);
    b.box->setWindowModality(Qt::ApplicationModal);
    b.box->exec();
    // Read before the box is deleted, since the clicked button and the field belong to it.
    const AlertResult result = b.result();
    delete b.box;
    return result;
}

// On the main thread this still blocks until the alert is answered; only calls from other threads
// return at once.
void Alert::show(const AlertSpec& spec) {
    if (!Dispatch::isMainThread()) {
        Dispatch::mainAsync([spec] { runModal(spec); });
        return;
    }
    runModal(spec);
}

AlertResult Alert::informationalPanel(const QString& title, const QString& message, const QString& button) {
    AlertSpec spec;
    spec.messageText = title;
    spec.informativeText = message;
    spec.buttons = QStringList{button};
    spec.style = AlertStyle::Informational;
    spec = normalized(spec);
    if (!Dispatch::isMainThread()) {
        // Queues this function rather than runModal, so that a responder is still asked for an
        // informational panel and not for an alert.
        Dispatch::mainAsync([title, message, button] { informationalPanel(title, message, button); });
        return {};
    }
    if (DialogResponder* responder = Dialogs::responder()) {
        const DialogAnswer answer = askResponder(responder, DialogKind::InformationalPanel, spec);
        // Queued main-thread work may have run by the time a blocking dialog returns, with a
        // responder as with a real one, so callers must not count on unchanged state across the
        // call.
        Dispatch::drainMainQueue();
        return resultFromAnswer(answer, spec);
    }
    return runModal(spec);
}

void Alert::beginSheet(QWidget* window, const AlertSpec& specIn, std::function<void(const AlertResult&)> completion) {
    const AlertSpec spec = normalized(specIn);
    if (!Dispatch::isMainThread()) {
        QPointer<QWidget> guard(window);
        // Tells a window destroyed while the call was queued from no window given at all: the
        // first drops the sheet and its completion, the second still shows the alert.
        const bool hadWindow = window != nullptr;
        Dispatch::mainAsync([guard, hadWindow, spec, completion] {
            if (hadWindow && !guard) return;  // the window went away meanwhile
            beginSheet(guard.data(), spec, completion);
        });
        return;
    }
    if (DialogResponder* responder = Dialogs::responder()) {
        const AlertResult result = resultFromAnswer(askResponder(responder, DialogKind::Sheet, spec), spec);
        // The completion runs later, as it would after the user's click.
        if (completion) Dispatch::mainAsync([completion, result] { completion(result); });
        return;
    }
    Box b = makeBox(spec, window);
    b.box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    b.box->setAttribute(Qt::WA_DeleteOnClose);
    // The box deletes itself on close, but Qt defers that deletion until after this signal, so the
    // pointers in the copied Box are still good here. The completion gets AlertNoResponse if no
    // button was pressed.
    QObject::connect(b.box, &QDialog::finished, b.box, [b, completion](int) {
        const AlertResult result = b.result();
        if (completion) completion(result);
    });
    b.box->open();
}

// ---------------------------------------------------------------------------------------------

QString FilePanel::withAllowedType(const QString& path, const QStringList& allowedFileTypes) {
    // Compares only the part after the last dot, ignoring case, and appends rather than replaces.
    // With types "png" and "jpg", "scan.JPG" stays as it is and "scan.v2" becomes "scan.v2.png".
    if (path.isEmpty() || allowedFileTypes.isEmpty()) return path;
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& type : allowedFileTypes)
        if (!suffix.isEmpty() && suffix.compare(type, Qt::CaseInsensitive) == 0) return path;
    return path + QLatin1Char('.') + allowedFileTypes.first();
}

PanelResult FilePanel::runOpenPanel(const FilePanelOptions& options) {
    if (!Dispatch::isMainThread()) {
        // The panel still appears, but the chosen paths are lost to the calling thread;
        // beginOpenPanel delivers them through its completion.
        Dispatch::mainAsync([options] { runOpenPanel(options); });
        return {};
    }
    if (DialogResponder* responder = Dialogs::responder()) {
        const DialogAnswer answer = askResponder(responder, DialogKind::OpenPanel, {}, options);
        Dispatch::drainMainQueue();
        return openPanelResult(answer, options);
    }
    PanelResult result;
    QFileDialog dialog;
    configureOpenDialog(dialog, options);
    if (dialog.exec() == QDialog::Accepted) result.paths = absolutePaths(dialog.selectedFiles());
    result.ok = !result.paths.isEmpty();
    return result;
}

void FilePanel::beginOpenPanel(const FilePanelOptions& options, std::function<void(const PanelResult&)> completion) {
    if (!Dispatch::isMainThread()) {
        Dispatch::mainAsync([options, completion] { beginOpenPanel(options, completion); });
        return;
    }
    if (DialogResponder* responder = Dialogs::responder()) {
        // The answer is taken now and only the completion is queued, so the caller's code after
        // this call runs before it, as with a real panel.
        const PanelResult result =
            openPanelResult(askResponder(responder, DialogKind::OpenPanel, {}, options), options);
        if (completion) Dispatch::mainAsync([completion, result] { completion(result); });
        return;
    }
    // On the heap because the call returns while the panel is still open; closing the panel
    // deletes it.
    auto* dialog = new QFileDialog;
    configureOpenDialog(*dialog, options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // No modal loop, but the other windows wait for the answer.
    dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, completion](int code) {
        PanelResult result;
        // A cancelled panel still calls the completion, with no paths and ok false.
        if (code == QDialog::Accepted) result.paths = absolutePaths(dialog->selectedFiles());
        result.ok = !result.paths.isEmpty();
        if (completion) completion(result);
    });
    // The modality has to be set before this point, since Qt does not apply a change to a window
    // already visible.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Collects one chosen path from the responder or the dialog, then applies the extension rule to
// either in the same way. An empty path means cancelled.
PanelResult FilePanel::runSavePanel(const FilePanelOptions& options) {
    if (!Dispatch::isMainThread()) {
        Dispatch::mainAsync([options] { runSavePanel(options); });
        return {};
    }
    QString chosen;
    if (DialogResponder* responder = Dialogs::responder()) {
        const DialogAnswer answer = askResponder(responder, DialogKind::SavePanel, {}, options);
        Dispatch::drainMainQueue();
        if (answer.ok) chosen = answer.paths.value(0);
    } else {
        QFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(nameFilters(options.allowedFileTypes));
        // Qt adds this suffix itself to a name typed without one, so the name it confirms already
        // carries the type.
        if (!options.allowedFileTypes.isEmpty()) dialog.setDefaultSuffix(options.allowedFileTypes.first());
        dialog.setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
        if (!options.title.isEmpty()) dialog.setWindowTitle(options.title);
        if (!options.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, options.prompt);
        dialog.setDirectory(startFolder(options.directory));
        // Comes after the folder is set, so that the proposed name belongs to that folder.
        if (!options.nameFieldValue.isEmpty()) dialog.selectFile(options.nameFieldValue);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles().value(0);
    }
    PanelResult result;
    if (!chosen.isEmpty()) {
        // Kept before the type is appended. For the type "png" and the typed name "scan.v2",
        // chosenPath ends in "scan.v2" and the path in "scan.v2.png"; where the two differ, the
        // caller knows that the panel confirmed another name than the one to be written.
        result.chosenPath = QFileInfo(chosen).absoluteFilePath();
        result.paths << withAllowedType(result.chosenPath, options.allowedFileTypes);
        result.ok = true;
    }
    return result;
}

}  // namespace platform
