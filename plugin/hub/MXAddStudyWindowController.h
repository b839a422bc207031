#pragma once
// The window that adds a blank CBCT study for a new patient (MXAddStudy): the patient's first name,
// last name and birth date, an Add and a Cancel button, and a spinner with a label while the study
// is being added. Its layout is "MXAddStudyWindowController" of the plug-in bundle (the current
// language's, else English); it floats above the host's windows, beside the database window.
//
// Add is enabled exactly when both names hold a character, the name is not longer than a DICOM
// study holds, the birth date is empty or a valid date not after today (YYYYMMDD or YYYY-MM-DD),
// and no study of this window is being added; once both names are typed, the label
// "entryProblemLabel" says what keeps Add off (MXAddStudy::entryProblem). Add starts an add and
// disables itself until the add has found its study or given up. Cancel closes the window; an add
// under way goes on and still announces its result.
//
// Main thread only.
#include <QString>
#include <QWidget>

#include <memory>

namespace mx {

class MXAddStudy;

class MXAddStudyWindowController {
public:
    MXAddStudyWindowController();
    ~MXAddStudyWindowController();
    MXAddStudyWindowController(const MXAddStudyWindowController&) = delete;
    MXAddStudyWindowController& operator=(const MXAddStudyWindowController&) = delete;

    // Never null.
    QWidget* window() const { return window_.get(); }
    // A control of the layout by object name (null when there is none of that type).
    template <class T>
    T* control(const QString& name) const {
        return window_ ? window_->findChild<T*>(name) : nullptr;
    }

    // Shows the window beside the host's database window, in front.
    void showWindow();

    // The Add button: starts adding a study with the three fields' values.
    void addToDatabase();
    // The Cancel button: closes the window.
    void cancel();
    // Any field changed: Add follows the fields (see the top of this file).
    void controlTextDidChange();

    QString patientFirstName() const { return patientFirstName_; }
    QString patientLastName() const { return patientLastName_; }
    QString patientBirthDate() const { return patientBirthDate_; }
    // The last add started here (null before the first).
    MXAddStudy* addStudy() const { return addStudy_.get(); }
    bool isAdding() const { return adding_; }

private:
    void awakeFromNib();
    void _fileDidAdd();
    void _timerDidEnd();
    void addDidEnd();

    QString patientFirstName_, patientLastName_, patientBirthDate_;
    std::shared_ptr<MXAddStudy> addStudy_;
    std::unique_ptr<QWidget> window_;
    bool adding_ = false;
};

}  // namespace mx
