#pragma once
// The implant number sheet: a small sheet on the window of a transverse view in which the user picks
// the tooth number of the current implant. It offers the two-digit tooth numbers of the current
// implant's arch and "--" (no number), without the numbers other implants carry (the current
// number always stays offered). Each choice takes effect at once (implant::RecordEditor): it
// becomes the number of the run's current implant (implant::RunRecords::currentImplant) and of the
// current section's implant record (so that its label, its panoramic mark and the information panel
// show it), announced with "ImplantChanged" (no object). OK ends the sheet; Cancel puts back the number found when the sheet opened. The sheet
// registers no undo snapshot.
//
// The opener makes it with the layout name "ImplantNumberWindow", gives it the window it belongs to
// (transmitWindow, not owned) and the numbers in use (transmitNumbersInUse, copied), then calls
// showWindow, which loads the layout and begins the sheet (window-modal on that window). From then on
// the sheet owns the controller: both go when the sheet ends. A controller whose layout cannot be
// loaded deletes itself.
//
// Main thread only.
#include <QComboBox>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mx {

class ImplantNumberWindowController : public QObject {
    Q_OBJECT

public:
    explicit ImplantNumberWindowController(const QString& windowNibName = QStringLiteral("ImplantNumberWindow"));
    ~ImplantNumberWindowController() override;

    QString windowNibName() const { return windowNibName_; }
    void transmitWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* mainWindow() const { return mainWindow_.data(); }
    void transmitNumbersInUse(const QStringList& numbers) { numbersInUse_ = numbers; }
    const QStringList& numbersInUse() const { return numbersInUse_; }

    // Loads the layout, fills the list and begins the sheet on the main window.
    void showWindow(QObject* sender = nullptr);

    // The sheet and its combo box (null before showWindow).
    QDialog* panel() const { return panel_.data(); }
    QComboBox* ImplantNumberComboBox() const { return comboBox_.data(); }
    // The current-implant number when the sheet was set up.
    QString previousImplantNumber() const { return previousImplantNumber_; }

    // Actions: a choice in the combo box, OK and Cancel.
    void setImplantNumber();
    void okButton();
    void cancelButton();

    // The sheet shown now (null when none).
    static ImplantNumberWindowController* current();

private:
    void awakeFromNib();
    // Writes `number` into the current implant's state and record and announces it.
    void applyNumber(const QString& number);
    void endSheet();

    QString windowNibName_;
    QPointer<QWidget> mainWindow_;
    QStringList numbersInUse_;
    QString previousImplantNumber_;
    QPointer<QDialog> panel_;
    QPointer<QComboBox> comboBox_;
};

}  // namespace mx
