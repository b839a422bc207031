#pragma once
// The implant information panel: a floating window in which the user reviews and edits the planned
// implants of the current arch one at a time. It lists every implant and, for the one selected,
// shows and edits the tooth number, the maker and system, width and length, the bucco-lingual (BL)
// and mesio-distal (MD) angles, a jog along the arch, parallelising, flipping, deletion, exclusion
// from the guide, and the multi-unit abutment with its TCMU values. The principal class makes one per
// planning run on first show and keeps it for the run.
//
// The panel owns no planning data: it reads the section records of the running filter
// (transverseViewDataDic) and forwards the user's actions to implant::RecordEditor (record edits,
// defaults, undo snapshots) and to the implant editing (geometric changes); every change is
// announced with "ImplantChanged" (the record's key as object, or none after a default changed) so
// that the views follow. The filter's panel observes implant::Selection: it shows the implant the
// logic selects there, and refreshes when the logic says the records changed. It keeps only the key of the implant shown, the sorted keys of the sections
// that hold an implant (rebuilt by every configure) and a few flags; the position of the implant
// shown in that list is the filter's (indexOfSelectedImplant).
//
// Undo: an edit of the plan registers one snapshot of the records with the filter's undo manager
// (registerUndoImplantAtKey with the key shown) before it changes anything: one per user action. A
// slider drag registers one, at its first move; a deletion registers one only once the user answered
// Yes. Changing a default, the abutment's rotation, height and diameter, the TCMU values and the
// abutment for all implants register none.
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

#include <memory>

#include "plugin/implant/MXDimPopoverViewController.h"
#include "plugin/implant/logic/RecordEditor.h"
#include "plugin/implant/logic/Selection.h"

namespace mx {

class MXPluginHub;
class TransverseViewData;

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
    // index (the last one when the index lies beyond the list) is shown and selected on the
    // panoramic and 3D views. Without implants the panel shows its empty state.
    void configure();
    // Refreshes (configure), then closes the window when it is visible, else shows it in front.
    void toggleVisibility();
    // Refreshes; when the key is one of sortedKeys, shows that implant and gives the filter its index
    // and key; otherwise logs "Maxillon : *** setSelectedFtspKey : invalid Key" and clears the
    // filter's selected key (the panel then shows the implant at the filter's unchanged index).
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

    // State shown for the tests and the views.
    bool isAnimating() const { return isAnimating_; }
    bool isDragging() const { return isDragging_; }
    float previousManualWidth() const { return previousManualWidth_; }
    float previousMDPosition() const { return previousMDPosition_; }
    MXDimPopoverViewController* dimPopover() const { return dimPopoverVC_.data(); }

    // ---- Actions of the controls ----
    void implantComboAction();
    void numberComboAction();
    void companyComboAction();
    void systemComboAction();
    void systemInlineButtonAction();
    void systemDefaultButtonAction();
    void widthComboAction();
    void lengthComboAction();
    void autoWidthCheckBoxAction();
    void widthDefaultCheckBoxAction();
    void blSliderAction();
    void mdSliderAction();
    // The end of editing of one of the two angle fields.
    void controlTextDidEndEditing(QObject* field);
    void parallelize();
    void flip();
    void mdPositionSliderAction();
    void roiInfo();
    void deleteImplant();
    void discardCheckBoxAction();
    void muCheckAction();
    void muRadioAction();
    void muSliderAction();
    void muSetDiameterToS();
    void muSetDiameterToR();
    void muDiameterDidChange();
    void muHeightDidChange();
    void muAddToAll();
    void muRemoveFromAll();
    void tcmuHeightDidChange();
    void tcmuDiameterDidChange();
    void tcmuApplyHeigthToAll();
    void tcmuApplyDiameterToAll();
    void autoDisplayAction();
    void disclosureButtonAction();

    // The seventeen tooth numbers of an arch ("--" first), maxillary or mandibular, without the
    // numbers in use (each removes its last occurrence; "--" and `own` are never removed).
    static QStringList numberList(bool maxillary, const QStringList& numbersInUse, const QString& own);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void awakeFromNib();
    void connectControls();
    void configureOnce();
    void _configureNoImplant();
    void _configureMultiUnitWithTVD(const TransverseViewData& record);
    void _systemComboConfigureWithCompanyId(qint64 companyId);
    void _implantWidthShouldChange();
    void _applyMultiUnitToAllImplantsRemove(bool remove);
    void resetMDPositionSlider();
    void toggle();
    void finishReveal(int step);
    // The record shown, null (logged as "Maxillon : *** <action> _selectedFtspKey is nil") when none.
    std::shared_ptr<TransverseViewData> selectedRecord(const char* action) const;
    // The guards: false when the action must stop.
    bool drillVolumeAllowsEditing();
    bool guideAllowsEditing();
    // The record edits of the run (null filter: of no records).
    implant::RecordEditor editor() const;
    // One undo snapshot of the records, for the implant shown.
    void registerUndo();
    // What the logic announces through implant::Selection, for the filter's own panel.
    void selectionDidChange(implant::Selection::Change change, const QString& key);
    // The width pop-up's chosen width in cm (0 when none).
    float selectedWidth() const;
    double selectedTitleValue(const char* popUp) const;

    MXPluginHub* plugin_;
    std::unique_ptr<QWidget> window_;
    bool loaded_ = false;
    QString selectedFtspKey_;
    QStringList sortedKeys_;
    float previousManualWidth_ = 0.0f;
    float previousMDPosition_ = 0.0f;
    bool isDragging_ = false;
    bool isAnimating_ = false;
    bool systemDidChange_ = false;
    bool configuring_ = false;
    bool configureAgain_ = false;
    // A slider was pressed and has not registered its snapshot yet.
    QPointer<QObject> pressedSlider_;
    QPointer<MXDimPopoverViewController> dimPopoverVC_;
    implant::Selection::Observation selection_;
};

}  // namespace mx
