#pragma once
// Modal alerts, informational panels, sheets and open/save panels.
//
// Alerts answer the button pressed as 1000, 1001, 1002 or 1003 (first to fourth button); the first
// button is the default one (Return), a button titled "Cancel" answers Escape. An alert may carry an
// accessory text field whose final text comes back with the answer.
//
// Threads: dialogs are shown on the main thread. Called from any other thread, a dialog hands
// itself to the main queue and the call returns at once with no answer (AlertNoResponse, or a
// cancelled panel); completions of sheets and non-modal panels always run on the main thread.
//
// In the application the dialogs are Qt dialogs (QMessageBox, QFileDialog). When a responder is
// installed (the test harness installs a scripted one), every dialog is described to it instead
// and it gives the answer; nothing appears on screen. A modal dialog answered by the responder
// still serves the main queue before it returns, as a real modal loop does.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform {

enum AlertResponse : int {
    AlertNoResponse = 0,  // not shown yet (handed to the main queue), or closed without a button
    AlertFirstButton = 1000,
    AlertSecondButton = 1001,
    AlertThirdButton = 1002,
    AlertFourthButton = 1003,
};

enum class AlertStyle { Warning, Informational, Critical };

struct AlertSpec {
    QString messageText;      // the bold first line
    QString informativeText;  // the explanation below it (shown as plain text)
    QStringList buttons;      // one to four titles, first = default; empty means one "OK" button
    AlertStyle style = AlertStyle::Warning;
    bool hasTextField = false;  // an accessory text field below the texts
    QString fieldText;          // its initial text
    QSize fieldSize{200, 24};
};

struct AlertResult {
    int response = AlertNoResponse;
    QString fieldText;  // the accessory field's final text (empty without a field)
};

// Options of the open and save panels.
struct FilePanelOptions {
    QString title;
    QString prompt;              // the confirm button's title; empty = the platform's
    QString message;
    QString directory;           // the folder shown first; empty = the user's documents folder (home without one)
    QString nameFieldValue;      // save panel: the proposed file name
    QStringList allowedFileTypes;  // extensions without the dot; empty = any file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
};

struct PanelResult {
    bool ok = false;          // false: cancelled (or not shown yet)
    QStringList paths;        // absolute paths chosen; one for a save panel
    // Save panel: the absolute path as the user chose it (and the panel confirmed), before an
    // allowed type was appended; equal to path() when none was.
    QString chosenPath;
    QString path() const { return paths.value(0); }
};

// What a responder is asked to answer.
enum class DialogKind { Alert, InformationalPanel, Sheet, OpenPanel, SavePanel };

struct DialogRequest {
    DialogKind kind = DialogKind::Alert;
    AlertSpec alert;          // alerts, informational panels and sheets (buttons always filled in)
    FilePanelOptions panel;   // open and save panels
};

struct DialogAnswer {
    int response = AlertFirstButton;  // alerts: 1000 to 1003
    QString fieldText;                // alerts with a field: the text "typed"
    bool ok = false;                  // panels: confirmed
    QStringList paths;                // panels: the chosen paths
};

// Answers dialogs in place of the user (the test harness installs one).
class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    virtual DialogAnswer respond(const DialogRequest& request) = 0;
};

class Alert {
public:
    // Runs an application-modal alert and answers the button pressed.
    static AlertResult runModal(const AlertSpec& spec);
    // Shows an alert and ignores its answer; callable from any thread without waiting.
    static void show(const AlertSpec& spec);
    // An informational panel: `title` as message text, `message` below it, one button.
    static AlertResult informationalPanel(const QString& title, const QString& message,
                                          const QString& button = QStringLiteral("OK"));
    // A window-modal alert on `window` (application-modal without a window); returns at once and
    // calls `completion` on the main thread once a button was pressed.
    static void beginSheet(QWidget* window, const AlertSpec& spec,
                           std::function<void(const AlertResult&)> completion);
};

class FilePanel {
public:
    static PanelResult runOpenPanel(const FilePanelOptions& options);
    // An open panel shown without a modal loop (the call returns at once); `completion` runs on the
    // main thread when it closes. While it is up it takes the keys and the clicks of every other
    // window (application-modal), so that nothing typed for the panel reaches the window behind it.
    static void beginOpenPanel(const FilePanelOptions& options, std::function<void(const PanelResult&)> completion);
    // The chosen path gets the first allowed type appended unless it already ends in one of them
    // (the path as chosen stays in `chosenPath`).
    static PanelResult runSavePanel(const FilePanelOptions& options);
    // The extension rule of the save panel, exposed for callers and tests.
    static QString withAllowedType(const QString& path, const QStringList& allowedFileTypes);
};

class Dialogs {
public:
    // Installs the responder that answers every dialog (nullptr: real dialogs again). Not owned.
    static void setResponder(DialogResponder* responder);
    static DialogResponder* responder();
};

}  // namespace platform
