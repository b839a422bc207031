// hub::Toolbar: the items of the workspace's toolbar and of the 3D window's mini toolbars (see
// Toolbar.h).
#include "plugin/cpr/WorkspacePluginToolbar.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/hub/Toolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QWidgetAction>

#include <algorithm>

#include "host/cpr/CPRMPRDCMView.h"
#include "host/surface/SRController.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/Toolbar.h"
#include "platform/Bundle.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/cpr/MXAutoCurvedPathTbiController.h"
#include "plugin/cpr/MXCPRBarTools.h"
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"
#include "plugin/hub/MX3DSRTbiController.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/view3d/SRControllerMXAdd.h"

namespace mx {

namespace {

using platform::log;

// An image of the plug-in bundle's images folder.
QIcon bundleImage(const QString& name) {
    // The name is passed without its extension, since the lookup adds "png" and the "images"
    // folder. A QIcon made from a file that can't be read raises no error, so an item with a wrong
    // image name still appears with its text.
    return QIcon(platform::Bundle::plugin().pathForResource(name, QStringLiteral("png"), QStringLiteral("images"), QString()));
}

// A toolbar item with a label, a palette label and an image.
QAction* imageItem(const QString& label, const QString& paletteLabel, const QIcon& image) {
    // The action gets no parent, so whoever receives it from toolbarItemForItemIdentifier has to
    // own it.
    auto* item = new QAction(image, label);
    item->setToolTip(paletteLabel);
    // QAction has no field for a palette label, so it travels as a dynamic property under this
    // name; the tool tip shows the same text.
    item->setProperty("paletteLabel", paletteLabel);
    return item;
}

// A toolbar item that shows a view (the item deletes the view with itself).
QAction* viewItem(const QString& label, const QString& paletteLabel, QWidget* view) {
    // Without a view there is nothing to show, and the null goes back to the caller as "no such
    // item" rather than as an empty slot in the toolbar.
    if (!view) return nullptr;
    auto* item = new QWidgetAction(nullptr);
    item->setText(label);
    item->setToolTip(paletteLabel);
    item->setProperty("paletteLabel", paletteLabel);
    item->setDefaultWidget(view);
    return item;
}

// Looks the text up in the translation context "CPRController" instead of the plug-in's own texts.
// A key without a translation comes back as it is, so "Reset" stays "Reset".
QString hostText(const char* key) { return QCoreApplication::translate("CPRController", key); }

}  // namespace

// Both arguments are kept as references: they must outlive this object, and a controller set in
// `host` later is seen here without another call.
hub::Toolbar::Toolbar(MaxillonPluginFilter& filter, const MXRunHostObjects& host) : filter_(filter), host_(host) {}
// Defined here because the header only forward-declares the item controllers, and the unique_ptr
// members need their complete types to delete them.
hub::Toolbar::~Toolbar() = default;

// The first of each pair is both the item identifier and the name of the layout that srToolbarItem
// loads. The position of a text in the list is the button column it belongs to, so the order must
// follow the layout.
const QList<QPair<QString, QStringList>>& hub::Toolbar::miniToolbarItems() {
    static const QList<QPair<QString, QStringList>> items = {
        {QStringLiteral("MXSRMiniTbTools"),
         {QStringLiteral("Zoom"), QStringLiteral("Rotate"), QStringLiteral("Move"), QStringLiteral("3D Move"), QStringLiteral("Camera Move"),
          QStringLiteral("3D Point"), QStringLiteral("Drill Guide / Splint"), QStringLiteral("3D Measurement Tools"),
          QStringLiteral("3D Smile Line"), QStringLiteral("Radiographic Marker")}},
        {QStringLiteral("MXSRMiniTbMode"),
         {QStringLiteral("Working Model on CBCT Matching"), QStringLiteral("Wax-up on Working Model Matching"),
          QStringLiteral("Tooth/Mucosa Supported Drill Guide")}},
        {QStringLiteral("MXSRMiniTbBSTool"), {QStringLiteral("Bone Supported Drill Guide")}},
        {QStringLiteral("MXSRMiniTbOrientation"),
         {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Front"), QStringLiteral("Left"), QStringLiteral("Right")}},
        {QStringLiteral("MXSRMiniTbMXTools"),
         {QStringLiteral("CBCT Opacity"), QStringLiteral("Working Model Opacity"), QStringLiteral("Wax-up Opacity"),
          QStringLiteral("Antagonist Opacity")}},
        {QStringLiteral("MXSRMiniTbTranspTool"),
         {QStringLiteral("Opacity Panel"), QStringLiteral("Implant Info Panel"), QStringLiteral("3D Tooth Panel")}},
    };
    return items;
}

QAction* hub::Toolbar::toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) {
    // Outside a run no item is made, and so no item controller is created either.
    if (!filter_.isPluginON()) return nullptr;
    // The window is recognised by identity. The test of `viewer` itself matters: without it a null
    // viewer would equal a controller that isn't there and be taken for the CPR window.
    if (viewer && viewer == host_.cprController.data()) return cprToolbarItem(identifier);
    if (viewer && viewer == host_.srController.data()) return srToolbarItem(identifier);
    return nullptr;
}

QAction* hub::Toolbar::cprToolbarItem(const QString& identifier) {
    using hub::LK;
    if (identifier == QLatin1String("ImplantInfo")) {
        // The controller and its window may both be missing, which counts as "not shown". The item
        // starts with the image of the current state; later changes reach it through
        // toolBarUpdate.
        const bool shown = filter_.implantPanel().implantInfoWindowController() && filter_.implantPanel().implantInfoWindowController()->window() &&
                           filter_.implantPanel().implantInfoWindowController()->window()->isVisible();
        const QString label = LK(QStringLiteral("IMPLANT_INFO_TOOLBARITEM"), QStringLiteral("Implant Info"));
        QAction* item = imageItem(label, label, bundleImage(shown ? QStringLiteral("ImplantInfo") : QStringLiteral("ImplantInfoDisabled")));
        if (!item) {
            log(QStringLiteral("ToolbarCheck : ***** toolbarItem is nil !!!!!"));
            return nullptr;
        }
        // The item is also the context of the connection, so the connection ends with the item.
        // The lambda uses this object, which must still exist when the item is triggered.
        QObject::connect(item, &QAction::triggered, item, [this] { filter_.implantPanel().toogleImplantInformationPanel(); });
        return item;
    }
    // The identifier includes ".pdf" and must match as a whole, while the image is looked up as
    // plain "Reset".
    if (identifier == QLatin1String("Reset.pdf")) {
        QAction* item = imageItem(hostText("Reset"), hostText("Reset"), bundleImage(QStringLiteral("Reset")));
        QObject::connect(item, &QAction::triggered, item, [this] { resetToolBarItemAction(); });
        return item;
    }
    if (identifier == QLatin1String("MXJpegExport")) {
        QAction* item = imageItem(QStringLiteral("JPEG"), QStringLiteral("JPEG"), bundleImage(QStringLiteral("Export")));
        QObject::connect(item, &QAction::triggered, item, [this] { cpr::ImageExportHolder::launch(filter_); });
        return item;
    }
    if (identifier == QLatin1String("MXCurvedPath")) {
        // Made once and kept until releaseToolbarItemControllers; a second request in the same run
        // asks the existing controller for its view. The other view items below work the same way.
        if (!curvedPathToolbarItemViewController_)
            curvedPathToolbarItemViewController_ = std::make_unique<MXCurvedPathToolbarItemViewController>(&filter_);
        const QString label = LK(QStringLiteral("PATH_POS_TOOLBARITEM"), QStringLiteral("Curved Path Position"));
        return viewItem(label, label, curvedPathToolbarItemViewController_->view());
    }
    if (identifier == QLatin1String("MXAutoCurvedPath")) {
        if (!autoCurvedPathTbiController_) autoCurvedPathTbiController_ = std::make_unique<MXAutoCurvedPathTbiController>(&filter_);
        const QString label = LK(QStringLiteral("AUTO_CURVED_PATH_TITLE_SHORT"), QStringLiteral("Auto Curve"));
        return viewItem(label, label, autoCurvedPathTbiController_->view());
    }
    if (identifier == QLatin1String("MXCPRTools")) {
        if (!mxCprBarToolsController_) mxCprBarToolsController_ = std::make_unique<MXCPRBarTools>(&filter_);
        const QString label = hub::L(QStringLiteral("2D Tools"));
        return viewItem(label, label, mxCprBarToolsController_->view());
    }
    if (identifier == QLatin1String("MXSRViewer")) {
        if (!srTbiController_) srTbiController_ = std::make_unique<MX3DSRTbiController>();
        return viewItem(LK(QStringLiteral("SR_VIEWER_TOOLBARITEM"), QStringLiteral("3D")),
                        LK(QStringLiteral("SR_VIEWER_TOOLBARITEM"), QStringLiteral("3D View")), srTbiController_->view());
    }
    if (identifier == QLatin1String("MXAxisShowHide")) {
        // The state is read from mprView2 alone, as in toolBarUpdateShouldDisable; the two must
        // use the same view, or the image would change at the next update without a click.
        const bool shown = host_.cprController && host_.cprController->mprView2 && host_.cprController->mprView2->displayCrossLines();
        QAction* item = imageItem(hostText("Axis"), hostText("Axis"), bundleImage(shown ? QStringLiteral("MPRAxisShow") : QStringLiteral("MPRAxisHide")));
        // The click holds a guarded pointer, which turns null when the controller is destroyed, so
        // an item that outlives its window doesn't reach a dead object.
        QPointer<CPRController> controller = host_.cprController;
        QObject::connect(item, &QAction::triggered, item, [controller] {
            if (CPRControllerMXAdd* extensions = CPRControllerMXAdd::forController(controller.data()))
                extensions->tools().mx_toogleAxisVisibility(nullptr);
        });
        return item;
    }
    return nullptr;
}

QAction* hub::Toolbar::srToolbarItem(const QString& identifier) {
    const auto entry = std::find_if(miniToolbarItems().cbegin(), miniToolbarItems().cend(),
                                    [&](const QPair<QString, QStringList>& item) { return item.first == identifier; });
    // An identifier outside the table stops here, before a layout is looked for.
    if (entry == miniToolbarItems().cend()) return nullptr;
    // Loaded anew for each request. No controller of this class keeps the view, so until viewItem
    // takes it over it has to be deleted here on failure.
    QWidget* view = platform::Bundle::plugin().loadLayout(identifier, MXLocalization::currentLanguage());
    ButtonMatrix* matrix = ButtonMatrix::replacingButtonsOf(view);
    if (!view || !matrix) {
        log(QStringLiteral("%1 instanciate error").arg(identifier));
        delete view;
        return nullptr;
    }
    // Table position and column go together: for "MXSRMiniTbOrientation" column 0 gets "Top" and
    // column 4 gets "Right".
    for (int column = 0; column < entry->second.size(); ++column)
        matrix->setToolTipForColumn(column, hub::L(entry->second.at(column)));
    QPointer<SRController> controller = host_.srController;
    using Action = void (SRControllerMXAdd::*)(ButtonMatrix*);
    // One handler serves a whole mini toolbar and gets the matrix to find out which cell was
    // pressed. The last branch takes the rest of the table, "MXSRMiniTbMode" and
    // "MXSRMiniTbBSTool"; a new table entry without its own branch would land there too.
    const Action action = identifier == QLatin1String("MXSRMiniTbTools")         ? &SRControllerMXAdd::mx_setDefaultTool
                          : identifier == QLatin1String("MXSRMiniTbOrientation") ? &SRControllerMXAdd::mx_setOrientation
                          : identifier == QLatin1String("MXSRMiniTbMXTools")     ? &SRControllerMXAdd::mx_toggleTransparency
                          : identifier == QLatin1String("MXSRMiniTbTranspTool")  ? &SRControllerMXAdd::mx_miniTool
                                                                                 : &SRControllerMXAdd::mx_setMode;
    // Cells of a matrix that is not a radio group act once and do not stay pressed.
    matrix->setAction([controller, action](ButtonMatrix* sender) {
        // The extension object is a temporary built around the controller for this one call, so it
        // can't carry state from one click to the next.
        if (controller) (SRControllerMXAdd(controller.data()).*action)(sender);
        // Cleared only after the action has run, because the action may still need to read the
        // pressed cell from the matrix.
        if (sender && !sender->isRadio()) sender->setAllCellsOff();
    });
    return viewItem(identifier, identifier, view);
}

void hub::Toolbar::toolBarUpdate() { toolBarUpdateShouldDisable(false); }

void hub::Toolbar::toolBarUpdateShouldDisable(bool disable) {
    // `disable` can only turn the image off: a visible panel with `disable` set gives
    // "ImplantInfoDisabled", a hidden panel gives that in either case. The axis image below
    // ignores it.
    const bool panelShown = filter_.implantPanel().implantInfoWindowController() && filter_.implantPanel().implantInfoWindowController()->window() &&
                            filter_.implantPanel().implantInfoWindowController()->window()->isVisible() && !disable;
    // Stored before the toolbar is looked for, so implantInfoToolbarImageName() is right even when
    // there is no toolbar to update.
    implantInfoToolbarImageName_ = panelShown ? QStringLiteral("ImplantInfo") : QStringLiteral("ImplantInfoDisabled");
    CPRControllerMXAdd* extensions = filter_.cprExtensions();
    ::Toolbar* toolbar = extensions ? extensions->toolbar().pluginToolbar() : nullptr;
    if (!toolbar) return;
    const bool axisShown = host_.cprController && host_.cprController->mprView2 && host_.cprController->mprView2->displayCrossLines();
    for (QAction* item : toolbar->items()) {
        // The leading :: picks the host's toolbar class; inside this class the bare name would
        // mean hub::Toolbar.
        const QString identifier = ::Toolbar::itemIdentifier(item);
        if (identifier == QLatin1String("ImplantInfo")) {
            // The name is kept on the item beside the icon, since an icon can't be asked which
            // image it came from. A newly made item has no such property until the first update.
            item->setProperty("imageName", implantInfoToolbarImageName_);
            item->setIcon(bundleImage(implantInfoToolbarImageName_));
        }
        else if (identifier == QLatin1String("MXAxisShowHide"))
            item->setIcon(bundleImage(axisShown ? QStringLiteral("MPRAxisShow") : QStringLiteral("MPRAxisHide")));
    }
}

void hub::Toolbar::resetToolBarItemAction() { implant::Entries(filter_).askResetAll(); }

void hub::Toolbar::didSetOsiriXTool() {
    // The controller exists only once the "MXCPRTools" item has been asked for; before that there
    // are no buttons to turn off.
    if (mxCprBarToolsController_) mxCprBarToolsController_->deselectAllButtons();
}

void hub::Toolbar::releaseToolbarItemControllers() {
    // The pointers become null, so the getters return null from here on and the next request for
    // an item makes a fresh controller. The stored image name is left as it was.
    curvedPathToolbarItemViewController_.reset();
    autoCurvedPathTbiController_.reset();
    mxCprBarToolsController_.reset();
    srTbiController_.reset();
}

// ---- The host's toolbar entry of the principal class -------------------------------------------------

QAction* MaxillonPluginFilter::toolbarItemForItemIdentifier(const QString& identifier, QObject* viewer) {
    // Null passes through unchanged, whether the run is off, the window is another one, the
    // identifier is unknown or the view could not be made.
    return toolbar_.toolbarItemForItemIdentifier(identifier, viewer);
}

}  // namespace mx
