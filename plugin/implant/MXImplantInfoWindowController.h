#pragma once
// The implant information panel: a floating window in which the user reviews the planned implants
// of the current arch one at a time. The principal class makes one per planning run on first show.
//
// The panel owns no planning data: it reads the section records of the running filter
// (transverseViewDataDic) and keeps only the section key of the implant it shows and the sorted keys
// of the sections that hold an implant (rebuilt by every configure). The editing controls of the
// panel are not there yet: the window is an empty floating panel.
//
// It closes its window on "PluginOffNotification".
//
// Main thread only.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace mx {

class MXPluginHub;

class MXImplantInfoWindowController {
public:
    // A panel for `plugin` (not owned; may be null: the panel then lists nothing), with no implant
    // selected and its window hidden.
    explicit MXImplantInfoWindowController(MXPluginHub* plugin);
    static std::unique_ptr<MXImplantInfoWindowController> initWIthPlugin(MXPluginHub* plugin);
    ~MXImplantInfoWindowController();
    MXImplantInfoWindowController(const MXImplantInfoWindowController&) = delete;
    MXImplantInfoWindowController& operator=(const MXImplantInfoWindowController&) = delete;

    MXPluginHub* plugin() const { return plugin_; }
    void setPlugin(MXPluginHub* plugin) { plugin_ = plugin; }

    // Rebuilds the panel from the section records: sortedKeys becomes the keys of the records that
    // hold an implant, in ascending order (the order along the arch).
    void configure();
    // Refreshes (configure), then closes the window when it is visible, else shows it in front.
    void toggleVisibility();
    // Refreshes; when the key is one of sortedKeys, shows that implant and gives the filter its index
    // and key; otherwise logs "Maxillon : *** setSelectedFtspKey : invalid Key", shows none and
    // clears the filter's selected key. Refreshes again.
    void setSelectedFtspKey(const QString& key);
    // The key shown, empty when none.
    QString selectedFtspKey() const { return selectedFtspKey_; }
    const QStringList& sortedKeys() const { return sortedKeys_; }

    // The panel's window (never null while the controller exists).
    QWidget* window() const;
    void close();

private:
    MXPluginHub* plugin_;
    std::unique_ptr<QWidget> window_;
    QString selectedFtspKey_;
    QStringList sortedKeys_;
};

}  // namespace mx
