#pragma once
// The implant information panel: a floating window in which the user reviews and edits the planned
// implants of the current arch one at a time. The implant feature (implant::InfoWindow) makes one per
// planning run on first show and keeps it for the run. The window sets itself up (layout, keys, close) and keeps the
// update path its panels share; its panels show and edit, one a file pair:
//   the implant list (implant::ListPanel): the implants along the arch, the one shown, its tooth
//     number, its region information, its deletion and its exclusion from the guide;
//   the system (implant::SystemPanel): maker and system, the default system, the system view's
//     reveal and the dimensions popover;
//   the size (implant::SizePanel): width and length, automatic width, the default width;
//   the axis (implant::AxisPanel): the bucco-lingual (BL) and mesio-distal (MD) angles, the flip,
//     parallelising and the jog along the arch;
//   the abutment (implant::AbutmentPanel): the multi-unit abutment with its TCMU values, for the
//     implant shown or for all.
//
// The window owns no planning data and writes no record: it reads the section records of the
// running filter (transverseViewDataDic) and the panels forward each user edit to a named edit of the
// implant's record editor (implant::runEditor: implant::RecordEditor on the run, which takes the
// edit's undo snapshot, decides what follows the edit and has the planning change the axis); the
// implant the user chooses goes into the run's selection through implant::Selection. The filter's
// panel follows every implant's change: it observes "ImplantChanged" (implant::RecordEditor::
// observeChanges), the editor's one announcement of each edit, whoever asked for it, and shows the
// records again (a panel's edit never refreshes the panel itself); and it observes the selection's
// announcement (implant::RecordEditor::observe): it shows the implant the logic selects there, and
// refreshes when the logic says the records should be read again.
// It keeps only the key of the implant shown, the sorted keys of the sections that hold an implant
// (rebuilt by every configure) and a few flags; the position of the implant shown in that list is the
// run's (implant::RunRecords::indexOfSelectedImplant).
//
// A refresh (configure) reads the records and sets the controls, nothing else: it takes no undo
// step, announces nothing and writes no record. Choosing the implant shown (setSelectedFtspKey, the
// list's choice, the logic's selection) selects it on the panoramic and 3D views too.
//
// Undo: an edit of the plan registers one snapshot of the records (implant::Undo, "Implant Change",
// with the key shown) before it changes anything: one per user action. A slider drag registers one,
// at its first move after the press; a deletion registers one only once the user answered Yes.
// Changing a default, the abutment's rotation, height and diameter, the TCMU values, the abutment
// for all implants and the flip register none.
//
// Guards: while the current implant has a burned drill volume, system, size, angle and flip edits
// ask the filter's question about the volume and change nothing; a built guide may refuse angle,
// parallelising and flip edits; an action that needs the selected record and finds none logs a line
// beginning "Maxillon : *** " and changes nothing. A typed angle that is no number is refused: the
// field shows the stored angle again.
//
// Its layout is "MXImplantInfoWindowController" of the plug-in bundle (the current language's, else
// English); every control is found by its object name. It refreshes on "ImplantDisplay" and closes
// on "PluginOffNotification".
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>

#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/implant/logic/Selection.h"

class QLineEdit;
class QSlider;

namespace mx {

class MXDimPopoverViewController;
class MXPluginHub;
class TransverseViewData;

namespace implant {
class AbutmentPanel;
class AxisPanel;
class ListPanel;
class SizePanel;
class SystemPanel;
}  // namespace implant

class MXImplantInfoWindowController : public QObject {
    Q_OBJECT

public:
    // A panel for `plugin` (not owned; may be null: the panel then lists nothing), with no implant
    // selected and its window hidden.
    explicit MXImplantInfoWindowController(MXPluginHub* plugin);
    static std::unique_ptr<MXImplantInfoWindowController> initWIthPlugin(MXPluginHub* plugin);
    ~MXImplantInfoWindowController() override;
    MXImplantInfoWindowController(const MXImplantInfoWindowController&) = delete;
    MXImplantInfoWindowController& operator=(const MXImplantInfoWindowController&) = delete;

    MXPluginHub* plugin() const { return plugin_; }
    void setPlugin(MXPluginHub* plugin) { plugin_ = plugin; }

    // Rebuilds the panel from the section records: sortedKeys becomes the keys of the records that
    // hold an implant, in ascending order (the order along the arch); the implant at the filter's
    // index (the last one when the index lies beyond the list) is shown. Without implants the panel
    // shows its empty state. A refresh asked for while one runs is not run again.
    void configure();
    // Refreshes (configure), then closes the window when it is visible, else shows it in front.
    void toggleVisibility();
    // Refreshes; when the key is one of sortedKeys, shows that implant and gives the filter its index
    // and key (implant::Selection::choose); otherwise logs "Maxillon : *** setSelectedFtspKey :
    // invalid Key" and clears the filter's selected key (the panel then shows the implant at the
    // filter's unchanged index). The implant shown is then selected on the panoramic and 3D views.
    void setSelectedFtspKey(const QString& key);
    // The key shown, empty when none.
    QString selectedFtspKey() const { return selectedFtspKey_; }
    const QStringList& sortedKeys() const { return sortedKeys_; }

    // The panel's window (never null while the controller exists).
    QWidget* window() const;
    void close();
    // A control of the layout by object name (null when there is none of that type).
    template <class T>
    T* control(const QString& name) const {
        return window_ ? window_->findChild<T*>(name) : nullptr;
    }
    template <class T>
    T* control(const char* name) const {
        return control<T>(QString::fromLatin1(name));
    }

    // State shown for the tests and the views.
    bool isAnimating() const;
    bool isDragging() const;
    float previousManualWidth() const;
    float previousMDPosition() const;
    MXDimPopoverViewController* dimPopover() const;

    // The automatic display box (kept, not offered): stores its state as the preference.
    void autoDisplayAction();

    // The seventeen tooth numbers of an arch ("--" first), maxillary or mandibular, without the
    // numbers in use (each removes its last occurrence; "--" and `own` are never removed).
    static QStringList numberList(bool maxillary, const QStringList& numbersInUse, const QString& own);

    // ---- For the panels ----
    // The record shown, null (logged as "Maxillon : *** <action> _selectedFtspKey is nil") when none.
    std::shared_ptr<TransverseViewData> selectedRecord(const char* action) const;
    // The record edits of the run (implant::runEditor; without a filter: of no records).
    implant::RecordEditor editor() const;
    // The current and default implant of the run (without a filter: a record of no values).
    const implant::CurrentImplantRecord& currentImplant() const;
    // The guards: false when the action must stop (the panel then shows the records again).
    bool drillVolumeAllowsEditing();
    bool guideAllowsEditing();
    // Whether the slider was pressed and has not moved since: true once, for the first move of a
    // drag (the one that takes the drag's snapshot).
    bool takeSliderPress(const QSlider* slider);
    // A button acting on its click, a pop-up on the user's choice, a slider on each change of its
    // value that is not a refresh's (and `released` after a left-button release), a field at the end
    // of its editing that is not a refresh's.
    void connectButton(const char* name, std::function<void()> action);
    void connectPopUp(const char* name, std::function<void()> action);
    void connectSlider(const char* name, std::function<void()> action, std::function<void(QSlider*)> released = {});
    void connectField(const char* name, std::function<void(QLineEdit*)> action);
    // The named controls enabled or disabled; the named pop-ups emptied without sending an action
    // (a name the layout lacks is passed over).
    void enableControls(std::initializer_list<const char*> names, bool on) const;
    void clearPopUps(std::initializer_list<const char*> names) const;
    implant::AxisPanel& axis() const { return *axis_; }
    implant::SizePanel& size() const { return *size_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void configureOnce();
    void configureNoImplant();
    void showAutoDisplay();
    // The records' announcement (implant::RecordEditor), for the filter's own panel.
    void recordsDidChange(unsigned kinds, const QString& selectedKey);
    // "ImplantChanged" of the keys (none: the defaults), for the filter's own panel: shows the
    // records again; an implant shown that went gives way to the one now shown in the views too.
    void implantsDidChange(const QStringList& keys);
    // The implant shown selected on the panoramic and 3D views.
    void selectShownImplantInViews();

    MXPluginHub* plugin_;
    std::unique_ptr<QWidget> window_;
    bool loaded_ = false;
    QString selectedFtspKey_;
    QStringList sortedKeys_;
    bool configuring_ = false;
    // A slider was pressed and has not registered its snapshot yet.
    QPointer<QObject> pressedSlider_;
    std::map<const QObject*, std::function<void(QSlider*)>> sliderReleases_;
    std::unique_ptr<implant::ListPanel> list_;
    std::unique_ptr<implant::SystemPanel> system_;
    std::unique_ptr<implant::SizePanel> size_;
    std::unique_ptr<implant::AxisPanel> axis_;
    std::unique_ptr<implant::AbutmentPanel> abutment_;
};

}  // namespace mx
