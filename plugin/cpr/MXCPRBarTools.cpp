/*
 * Connects one row of tool buttons to the planning workspace. A click reaches a handler through
 * the column number; the handler sets either a plug-in tool, through the window's extensions, or a
 * host tool, through the window's controller. Both are looked up at the time of the click, so the
 * bar can exist without a window. The column order is shared by the tool tips, the action table
 * and the cell accessors, and has to change in all three together.
 */
#include "plugin/cpr/MXCPRBarTools.h"

#include <QAction>
#include <QStringList>

#include <iterator>

#include "host/widgets/ButtonMatrix.h"
#include "platform/Bundle.h"
#include "platform/QtLog.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/services/MXPluginHub.h"

namespace mx {

MXCPRBarTools::MXCPRBarTools(MXPluginHub* hub) : plugin_(hub) { load(); }

MXCPRBarTools::~MXCPRBarTools() {
    // The matrix can outlive this object when its view has a parent, and its action holds this
    // object, so the action is removed first.
    if (matrix_) matrix_->setAction(nullptr);
    if (view_ && !view_->parent()) delete view_.data();
}

// The English texts double as the keys for the translation in awakeFromNib.
const QStringList& MXCPRBarTools::toolTips() {
    static const QStringList tips = {
        QStringLiteral("Implant"), QStringLiteral("Nerve Left"), QStringLiteral("Nerve Right"), QStringLiteral("Length"),
        QStringLiteral("Angle"),   QStringLiteral("Arrow"),      QStringLiteral("Panoramic Curve"), QStringLiteral("Move"),
        QStringLiteral("Zoom"),    QStringLiteral("Rotate"),     QStringLiteral("Brightness"),
    };
    return tips;
}

void MXCPRBarTools::load() {
    QWidget* view = platform::Bundle::plugin().loadLayout(QStringLiteral("MXCPRBarTools"), MXLocalization::currentLanguage());
    view_ = view;
    matrix_ = ButtonMatrix::replacingButtonsOf(view);
    if (!matrix_) return;
    using Action = void (MXCPRBarTools::*)();
    static const Action actions[] = {
        &MXCPRBarTools::implantButtonAction, &MXCPRBarTools::nervelButtonAction, &MXCPRBarTools::nerveRButtonAction,
        &MXCPRBarTools::tMesureButtonAction, &MXCPRBarTools::tAngleButtonAction, &MXCPRBarTools::tArrowButtonAction,
        &MXCPRBarTools::curveButtonAction,   &MXCPRBarTools::moveButtonAction,   &MXCPRBarTools::zoomButtonAction,
        &MXCPRBarTools::rotateButtonAction,  &MXCPRBarTools::levelButtonAction,
    };
    // A selected column outside the table, such as a negative one, is ignored.
    matrix_->setAction([this](ButtonMatrix* sender) {
        const int column = sender->selectedColumn();
        if (column >= 0 && column < int(std::size(actions))) (this->*actions[column])();
    });
    // Runs on each load, so a view loaded again also starts with its tool tips and the implant
    // cell on.
    awakeFromNib();
}

QWidget* MXCPRBarTools::view() {
    if (!view_) load();
    return view_.data();
}

// Null without a matrix, which is why switchOff and setPluginTool check the cell before using it.
QAction* MXCPRBarTools::cell(int column) const { return matrix_ ? matrix_->cellAtRow(0, column) : nullptr; }

void MXCPRBarTools::awakeFromNib() {
    if (!matrix_) return;
    for (int column = 0; column < toolTips().size(); ++column)
        matrix_->setToolTipForColumn(column, MXLocalization::localizedString(toolTips().at(column)));
    matrix_->setStateOfCellAtColumn(0, true);
}

void MXCPRBarTools::switchOff(QAction* cell) {
    if (cell) cell->setChecked(false);
}

// Changes the look of the cells only; the current tool stays as it is.
void MXCPRBarTools::deselectAllButtons() {
    switchOff(nerveLButtonCell());
    switchOff(imlantButtonCell());
    switchOff(nerveRButtonCell());
}

// Plug-in tools are numbered from 1001 in column order, so tool - 1001 is the column: 1003 gives
// column 2, the right nerve. The cell is switched on even when there is no window to receive the
// tool.
void MXCPRBarTools::setPluginTool(int tool) {
    // The cell chosen is on (a click on a cell that was on keeps it on).
    if (QAction* chosen = cell(tool - 1001)) chosen->setChecked(true);
    CPRControllerMXAdd* extensions = plugin_ ? CPRControllerMXAdd::forController(plugin_->cprController()) : nullptr;
    if (extensions) extensions->tools().setMXTool(tool);
}

void MXCPRBarTools::setHostTool(int tool) {
    if (CPRController* controller = plugin_ ? plugin_->cprController() : nullptr) controller->setToolIndex(tool);
}

// The handler clears the two other plug-in cells itself before its own is set, so at most one of
// the three stays on.
void MXCPRBarTools::implantButtonAction() {
    switchOff(nerveLButtonCell());
    switchOff(nerveRButtonCell());
    setPluginTool(1001);
}

void MXCPRBarTools::nervelButtonAction() {
    switchOff(imlantButtonCell());
    switchOff(nerveRButtonCell());
    setPluginTool(1002);
}

void MXCPRBarTools::nerveRButtonAction() {
    switchOff(nerveLButtonCell());
    switchOff(imlantButtonCell());
    setPluginTool(1003);
}

void MXCPRBarTools::tMesureButtonAction() { setHostTool(5); }
void MXCPRBarTools::tAngleButtonAction() { setHostTool(12); }
void MXCPRBarTools::tArrowButtonAction() { setHostTool(14); }
void MXCPRBarTools::curveButtonAction() { setHostTool(28); }
void MXCPRBarTools::moveButtonAction() { setHostTool(1); }
void MXCPRBarTools::zoomButtonAction() { setHostTool(2); }
void MXCPRBarTools::rotateButtonAction() { setHostTool(3); }
void MXCPRBarTools::levelButtonAction() { setHostTool(0); }

}  // namespace mx
