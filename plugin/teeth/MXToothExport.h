#pragma once
// The temporary crown window: the floating panel in which the user chooses what the temporary crown
// (or bridge) is made of, builds it from the 3D teeth, sees it at three opacities and exports it as
// STL. The window shows the view's options record (MXToothExportOperation, made by the view before
// the window) and forwards each control to a named edit of the options or a crown operation of the
// view (teeth::Crown); it writes no option itself.
//
// Controls (found by object name in the layout "MXToothExport" of the plug-in bundle):
//
//     substractModelCheckBox           subtract a model
//     studyModelRadio, waxUpModelRadio the model to subtract (one group)
//     subtractScrewAccessHoleCheckBox  cut the screw access holes
//     addbarCheckBox                   unite the gum bar
//     addConnectorsCheckBox            unite the anchor-pin connectors
//     bitmapBooleanModeRadio,
//     computationalBooleanModeRadio    voxel or mesh boolean mode (one group)
//     generateButton, exportButton     build the crown, export it
//     opacityLowRadio, opacityMediumRadio,
//     opacityHighRadio                 the crown's opacity by the radio's "tag": 0 hidden, 1 half,
//                                      any other full (one group)
//
// Every option control forwards its state to its option's edit and has the window configured
// again, so the record's consistency rules show at once; generate disables the controls until the build is done (the
// view announces the crown's change then, a CrownChanged of teeth::Announcements, and the window observes that kind
// of its view's announcements and configures itself). Closing the window hides the crown and shows the teeth again.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "host/widgets/FloatingWindow.h"

class QAbstractButton;
class SRView;

namespace mx {

class MXToothExportOperation;

class MXToothExport : public QObject, public FloatingWindow {
public:
    // initWithSRView: the window for `view` (not owned), hidden, its controls configured;
    // "PluginOffNotification" closes it.
    explicit MXToothExport(SRView* view);
    ~MXToothExport() override;
    MXToothExport(const MXToothExport&) = delete;
    MXToothExport& operator=(const MXToothExport&) = delete;

    // The window, its level (25 and above floats over the 3D window) and a plain close (the
    // program's: the view is not told) are the floating window's.
    // The user's close: the view hides the crown and shows the teeth, the controls are configured.
    // Answers true (the window closes).
    bool windowShouldClose();

    // Brings every control in line with the options record and the view.
    void configure();
    // Enables or disables every control but the connector box (configure decides that one).
    void enableAllButtons(bool enabled);

    // ---- Actions ----
    void substractModelDidCheck();
    void modelRadioDidChange();
    void substractDrillHollDidCheck();
    void addbarCheckBoxDidCheck();
    void anchorPinConnectorCheckBoxDidChange();
    void booleanModeRadioDidChange();
    void generateCrown();
    void exportCrown();
    void opacityModeRadioDidChange(QObject* sender);

    // A control by its object name (null when the layout has none).
    template <class T>
    T* control(const char* name) const {
        return window_ ? window_->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    // The view's options record, null when the view has none (or is gone).
    const MXToothExportOperation* settings() const;
    // Whether a control is on (checked).
    bool isOn(const char* name) const;

    QPointer<SRView> srView_;
};

}  // namespace mx
