#pragma once
// The implant number sheet: a small sheet on the window of a transverse view in which the user picks
// the tooth number of the current implant. The opener makes it with the layout name
// "ImplantNumberWindow", gives it the window it belongs to (transmitWindow, kept, not owned) and the
// numbers other implants carry (transmitNumbersInUse, copied), then shows it (showWindow).
//
// The sheet's list and choice are not there yet: showWindow only logs. It reports nothing back.
//
// Main thread only.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mx {

class ImplantNumberWindowController {
public:
    explicit ImplantNumberWindowController(const QString& windowNibName = QStringLiteral("ImplantNumberWindow"));

    QString windowNibName() const { return windowNibName_; }
    void transmitWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* mainWindow() const { return mainWindow_.data(); }
    void transmitNumbersInUse(const QStringList& numbers) { numbersInUse_ = numbers; }
    const QStringList& numbersInUse() const { return numbersInUse_; }
    // Not available yet (logged).
    void showWindow(QWidget* window);

private:
    QString windowNibName_;
    QPointer<QWidget> mainWindow_;
    QStringList numbersInUse_;
};

}  // namespace mx
