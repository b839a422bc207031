#pragma once
// teeth::ArchPanel: the arch side of the tooth window (MXToothWindowController). The arch of teeth
// along the tooth-arch curve: its points picked in the view, its deletion, its count of teeth, the
// shape of its teeth (teeth::kShapeKinds' arch radios), its size and automatic scale, its position,
// tilts and shape values, the X offsets of its 15 nodes (a symmetry box per pair keeps the two
// sides mirrored) and the resets, with a help pop-up. Each edit goes to teeth::RecordEditor through
// the window's editArch: the view lays the arch out anew on the edit's announcement and the window
// refreshes itself on it; a slider that edits the arch has the undo snapshot taken only on its
// press.
//
// Made by the window with its controls; main thread only.
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QObject;
class QSlider;

namespace mx {

class MXToothWindowController;

namespace teeth {

class ArchPanel {
public:
    explicit ArchPanel(MXToothWindowController& window);
    ~ArchPanel();
    ArchPanel(const ArchPanel&) = delete;
    ArchPanel& operator=(const ArchPanel&) = delete;

    // ---- The window's refresh, in its order ----
    // The arch's jaw (the single-teeth side's), its count and the arch buttons.
    void configureButtons(bool hasCurve);
    // The arch-point entry's display and the arch's values (those of the positions its count of
    // teeth does not reach switched off).
    void configureFields();

    // ---- Called through the window ----
    void stopAddingArchPoints();
    void archDelete();

    bool addingArchPoints() const { return addingArchPoints_; }
    QWidget* helpPopover() const { return helpPopover_.data(); }
    // The X-offset slider under an arch key ("0", "11".."17", "21".."27").
    QSlider* offsetSlider(const QString& key) const { return offsetSliderDictionary_.value(key); }

private:
    void archAddStopButtonAction();
    void archNumberOfTeethDidChange(QObject* sender);
    void archToothShapeDidChange(QObject* sender);
    void archSizeDidChange();
    void archAutoScaleCheckBoxDidChange(QObject* sender);
    void archPointOffsetSliderDidChange(QObject* sender);
    void archPointOffsetCheckBoxDidChange(QObject* sender);
    void archMakeXOffsetsSymmetrical();
    void archResetAllXOffsetSlider();
    void resetAllPositionSliders();
    void resetAllShape2Sliders();
    void archHelpButtonAction(QObject* sender);

    MXToothWindowController& window_;
    bool addingArchPoints_ = false;
    QVector<QCheckBox*> offsetCheckBoxArray_;
    QMap<QString, QSlider*> offsetSliderDictionary_;
    QPointer<QWidget> helpPopover_;
};

}  // namespace teeth
}  // namespace mx
