#pragma once
// hub::Toolbar (MaxillonPluginFilter's toolbar before): the items of the workspace's toolbar and of
// the 3D window's mini toolbars, with the item controllers of a run (made on first demand, released
// with the run), and the images of the items that show a state (the implant information panel's
// button, the axes). Owned by the principal class, which forwards to it where the host or other
// subsystems call.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

#include "plugin/services/MXRunState.h"

class QAction;
class QObject;

namespace mx {
class MaxillonPluginFilter;
class MX3DSRTbiController;
class MXAutoCurvedPathTbiController;
class MXCPRBarTools;
class MXCurvedPathToolbarItemViewController;
}  // namespace mx

namespace mx::hub {

class Toolbar {
public:
    Toolbar(MaxillonPluginFilter& filter, const MXRunHostObjects& host);
    ~Toolbar();
    Toolbar(const Toolbar&) = delete;
    Toolbar& operator=(const Toolbar&) = delete;

    // The host's toolbar entry: items of the workspace's toolbar and of the 3D window's mini
    // toolbars (null outside a run or for another window).
    QAction* toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer);
    // The mini-toolbar identifiers of the 3D window, with their tool tips.
    static const QList<QPair<QString, QStringList>>& miniToolbarItems();
    // The images of the items that show a state; the implant panel's button shows the panel off
    // while `disable` is set.
    void toolBarUpdate();
    void toolBarUpdateShouldDisable(bool disable);
    // The "Reset" item: asks before every region goes.
    void resetToolBarItemAction();
    // A host tool was chosen: the 2D tools' buttons go off.
    void didSetOsiriXTool();
    // The image the CPR window's "ImplantInfo" toolbar item was last given ("ImplantInfo" or
    // "ImplantInfoDisabled"; empty before the first update).
    QString implantInfoToolbarImageName() const { return implantInfoToolbarImageName_; }

    // The item controllers of the run (made on first demand).
    MXCurvedPathToolbarItemViewController* curvedPathToolbarItemViewController() const { return curvedPathToolbarItemViewController_.get(); }
    MXAutoCurvedPathTbiController* autoCurvedPathTbiController() const { return autoCurvedPathTbiController_.get(); }
    MXCPRBarTools* mxCprBarToolsController() const { return mxCprBarToolsController_.get(); }
    MX3DSRTbiController* srTbiController() const { return srTbiController_.get(); }
    // The end of a run: the item controllers go.
    void releaseToolbarItemControllers();

private:
    QAction* cprToolbarItem(const QString& identifier);
    QAction* srToolbarItem(const QString& identifier);

    MaxillonPluginFilter& filter_;
    const MXRunHostObjects& host_;
    QString implantInfoToolbarImageName_;
    std::unique_ptr<MXCurvedPathToolbarItemViewController> curvedPathToolbarItemViewController_;
    std::unique_ptr<MXAutoCurvedPathTbiController> autoCurvedPathTbiController_;
    std::unique_ptr<MXCPRBarTools> mxCprBarToolsController_;
    std::unique_ptr<MX3DSRTbiController> srTbiController_;
};

}  // namespace mx::hub
