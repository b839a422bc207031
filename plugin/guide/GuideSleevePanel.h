#pragma once
// guide::SleevePanel: the sleeve tab of the guide settings window. It shows and edits the drill
// sleeve of one planned implant at a time (inner and outer diameter, wall thickness, length,
// distance from the implant collar, drill length), with presets for common drills and sleeves and
// the fit popover. Its controls live in the tab page it is given; a typed value, checked against its
// field's range (guide::SettingsEdits::take), and a stepper's or preset's value go to the window as
// numbers, and the window applies them to the selected sleeve; the sleeve chosen in the pop-up goes
// to the guide's edits (guide::SettingsEdits::chooseSleeve).
//
// Main thread only.
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "plugin/guide/logic/GuidePanels.h"

class SRView;

namespace mx {

class MXDrillSleeve;

namespace guide {

class SleevePanel {
public:
    // What the panel asks of the window that holds it.
    struct Host {
        // The window's edit of `field` with `value` (a typed value once checked, or a stepper's or
        // preset's own).
        std::function<void(QLineEdit* field, double value)> edited;
        // The "Built Drill Guide found" question; true: go on (no built guide, or "Yes").
        std::function<bool()> allowsBuiltDrillGuideDeletion;
        // The window's refresh.
        std::function<void()> configure;
        // A snapshot of the guide for undo ("Drill Guide Change").
        std::function<void()> registerUndoDrillGuideChange;
        // Whether the window takes an end of editing now (false while it enables or disables its
        // controls, or refreshes them); unset: always.
        std::function<bool()> isReady;
        // The guide preview the fit popover asks for when its factor changed; unset: the view's
        // guide preview.
        std::function<void()> preview;
    };

    // Makes the panel's controls inside `page` (the sleeve tab's page).
    SleevePanel(SRView* view, QWidget* page, Host host);
    ~SleevePanel();
    SleevePanel(const SleevePanel&) = delete;
    SleevePanel& operator=(const SleevePanel&) = delete;

    // The sleeve step of the window's refresh: `sortedKeys` are the implant section keys in order,
    // `selectedIndex` the clamped selected index (-1 without implant: the panel is emptied and
    // switched off: guide::SleevePanelRules::selectedIndex of the stored one). It shows them and
    // writes nothing.
    void configure(const QStringList& sortedKeys, int selectedIndex);

    // Which sleeve field `field` is (none for a field of another panel).
    std::optional<SleeveField> fieldOf(const QObject* field) const;
    // The sleeve shown (null without implant).
    MXDrillSleeve* selectedDrillSleeve() const;

    // The panel's top widget inside the page (controls are found by their object names).
    QWidget* widget() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace guide
}  // namespace mx
