/*
 * Answers a toolbar's questions about its items: which identifiers it shows by default, which it
 * may hold, and which action stands for an identifier. Actions take one path, from the override
 * through toolbar_itemForItemIdentifier to the controller, which builds them. The identifier lists
 * take another: they are shared static lists that never touch the controller, so they can be read
 * without a delegate object.
 */
#include "plugin/cpr/CPRControllerToolbarDelegate.h"

#include "host/cpr/CPRController.h"
#include "host/widgets/Toolbar.h"

namespace mx {

// The controller is held through a QPointer, so the delegate neither owns it nor keeps it alive.
CPRControllerToolbarDelegate::CPRControllerToolbarDelegate(Toolbar* toolbar, CPRController* viewer) : viewer_(viewer) {
    (void)toolbar;
}

// The overridden signature carries no insertion flag, so true is passed on: each item requested
// this way is announced to the controller as about to be inserted.
QAction* CPRControllerToolbarDelegate::toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) {
    return toolbar_itemForItemIdentifier(toolbar, identifier, true);
}

QAction* CPRControllerToolbarDelegate::toolbar_itemForItemIdentifier(Toolbar* toolbar, const QString& identifier,
                                                                     bool willBeInserted) {
    // The QPointer turns null when the controller is destroyed, so a toolbar that outlives it gets
    // a null action instead of a call through a dangling pointer.
    return viewer_ ? viewer_->toolbar_itemForItemIdentifier(toolbar, identifier, willBeInserted) : nullptr;
}

QStringList CPRControllerToolbarDelegate::toolbarDefaultItemIdentifiers(Toolbar* toolbar) {
    (void)toolbar;
    return defaultItemIdentifiers();
}

QStringList CPRControllerToolbarDelegate::toolbarAllowedItemIdentifiers(Toolbar* toolbar) {
    (void)toolbar;
    return allowedItemIdentifiers();
}

const QStringList& CPRControllerToolbarDelegate::defaultItemIdentifiers() {
    // Built on the first call and then shared by reference. Each identifier here also stands in
    // the allowed list; keep it so when adding one.
    static const QStringList identifiers = {
        QStringLiteral("MXCurvedPath"),     QStringLiteral("MXCPRTools"),   QStringLiteral("MXSRViewer"),
        QStringLiteral("MXAutoCurvedPath"), QStringLiteral("ImplantInfo"),  QStringLiteral("tbWLWW"),
        QStringLiteral("Reset.pdf"),        QStringLiteral("MXJpegExport"), QStringLiteral("MXAxisShowHide"),
        QStringLiteral("tbThickSlab"),      QStringLiteral("Export.icns"),  QStringLiteral("BestRendering.pdf"),
        QStringLiteral("MousePositionShowHide"), QStringLiteral("syncZoomLevel"), QStringLiteral("tbHighRes"),
    };
    return identifiers;
}

const QStringList& CPRControllerToolbarDelegate::allowedItemIdentifiers() {
    // The 15 default items, AxisColors, which is allowed but not shown by default, and the 4
    // system items: 15 + 1 + 4 = 20.
    static const QStringList identifiers = {
        QStringLiteral("MXCurvedPath"),   QStringLiteral("MXCPRTools"),        QStringLiteral("MXSRViewer"),
        QStringLiteral("ImplantInfo"),    QStringLiteral("MXJpegExport"),      QStringLiteral("MXAutoCurvedPath"),
        QStringLiteral("tbWLWW"),         QStringLiteral("tbHighRes"),         QStringLiteral("tbThickSlab"),
        QStringLiteral("Reset.pdf"),      QStringLiteral("Export.icns"),       QStringLiteral("BestRendering.pdf"),
        QStringLiteral("MXAxisShowHide"), QStringLiteral("AxisColors"),        QStringLiteral("MousePositionShowHide"),
        QStringLiteral("syncZoomLevel"),  customizeToolbarItemIdentifier(),     Toolbar::flexibleSpaceItemIdentifier(),
        spaceItemIdentifier(),            separatorItemIdentifier(),
    };
    return identifiers;
}

const QStringList& CPRControllerToolbarDelegate::toolbarPluginItemsIdentifiers() {
    // All seven also stand in the default and allowed lists, so renaming one means changing three
    // lists here.
    static const QStringList identifiers = {
        QStringLiteral("MXAxisShowHide"),   QStringLiteral("MXJpegExport"), QStringLiteral("ImplantInfo"),
        QStringLiteral("MXAutoCurvedPath"), QStringLiteral("MXCPRTools"),   QStringLiteral("MXSRViewer"),
        QStringLiteral("MXCurvedPath"),
    };
    return identifiers;
}

const QStringList& CPRControllerToolbarDelegate::defaultToolbarPluginItemIdentifiers() {
    return CPRController::defaultToolbarItemIdentifiers();
}

}  // namespace mx
