// hub::WorkspaceInput: the key and mouse events of the planning workspace. The host offers every key and mouse event of
// its viewers to handleEvent before it handles the event itself; an event the plug-in consumed
// (true) goes no further. The left-button drags of the transverse views arrive separately, through
// the window's drag hooks, at cpr::NerveMarks::transverseDragged. Every event goes
// through the event table (services::WorkspaceEvents): its rows are registered by cpr (nerve
// points and canals, curve edits and moves, context menus; cpr/WorkspaceEventRows.cpp), implant
// (axis Delete, X, arrows, axis presses and edits; implant/WorkspaceEventRows.cpp) and the hub
// (the curve's Delete question, C, D, P, the windows' key window; below).
//
// Keys (key down): C centres the views, D opens the 3D window, P opens the JPEG export, X asks to
// reset the plan (when it has a section record), Delete opens the nerve delete menu near a nerve or
// asks to delete the implant of the selected axis (an undo step), and with the curve tool on an MPR
// view asks before the host deletes the curve with its plan; the arrows with the numeric-pad flag
// move the current section's implant (left/right along the arch on the panoramic view or across
// the transverse image, down/up in the transverse image), with Shift they tilt it bucco-lingually
// and with Control and Shift mesio-distally. Repeated actions are at least 0.3 s apart (the repeat
// guard).
//
// Mouse: right clicks open the context menus of the transverse and panoramic views; presses start
// nerve point and nerve circle drags, add nerve points from the panoramic view, check the implant
// axis and warn before a curve edit; releases add nerve points, turn a vertical pan of the
// transverse view into a curve move and store an edited implant axis; entering and leaving the
// windows hands the key window over between the workspace and the 3D window.
//
// Beyond the plain table of the workspace: an action the plug-in carried out is not handed on to
// the host as well (the left and right arrows return true after a move), the drill-volume
// warning's "No" leaves the implant where it is, and the implant and curve deletions ask first.
// The rows order by their numbers, which follow the control flow the workspace has always had.
#include "plugin/hub/WorkspaceInput.h"

#include <QMainWindow>

#include <optional>

#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/surface/SRController.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/WorkspaceCommands.h"
#include "plugin/cpr/WorkspaceTools.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/cpr/ImageExportHolder.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/Menu.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXWorkspaceEvents.h"

namespace mx::hub {

namespace {

using platform::Event;
using platform::EventType;
namespace Key = platform::KeyCode;

// The hub's rows of the key table: the curve tool's Delete on an MPR view (the curve goes with the
// plan of its arch position: the host goes on only when the user agreed), C centres the views, D
// opens the 3D window, P opens the JPEG export.
services::EventAnswer curveDeleteGuard(services::EventContext& c) {
    if (c.event.keyCode() != Key::Delete && c.event.keyCode() != Key::ForwardDelete) return services::EventAnswer::NotMine;
    const auto* mpr = qobject_cast<const CPRMPRDCMView*>(c.responder);
    const CPRCurvedPath* curve = c.controller ? c.controller->curvedPath() : nullptr;
    if (!mpr || mpr->windowController() != c.controller || mpr->currentTool() != CPRCurvedPathTool || !curve || curve->nodeCount() <= 0)
        return services::EventAnswer::NotMine;
    return hub::Menu::curvedPathDeletionConfirmed() ? services::EventAnswer::HandedOn : services::EventAnswer::Consumed;
}

services::EventAnswer centreViews(services::EventContext& c) {
    if (c.event.keyCode() != Key::C) return services::EventAnswer::NotMine;
    if (CPRControllerMXAdd* extensions = static_cast<MaxillonPluginFilter&>(c.hub).cprExtensions()) extensions->commands().centerViews();
    return services::EventAnswer::Consumed;
}

services::EventAnswer open3DWindow(services::EventContext& c) {
    if (c.event.keyCode() != Key::D) return services::EventAnswer::NotMine;
    static_cast<MaxillonPluginFilter&>(c.hub).view3DWindow().openSRViewer();
    return services::EventAnswer::Consumed;
}

services::EventAnswer imageExport(services::EventContext& c) {
    if (c.event.keyCode() != Key::P) return services::EventAnswer::NotMine;
    cpr::ImageExportHolder::launch(c.hub);
    return services::EventAnswer::Consumed;
}

// Entering and leaving the windows hands the key window over between the workspace and the 3D
// window; the host handles the event as well.
services::EventAnswer windowCrossing(services::EventContext& c) {
    SRController* sr = c.hub.srController();
    QMainWindow* srWindow = sr ? sr->window() : nullptr;
    QMainWindow* window = c.controller ? c.controller->window() : nullptr;
    if (!srWindow || !window || srWindow->isMinimized()) return services::EventAnswer::HandedOn;
    // The location is compared as it is with the windows' frames.
    const QPointF location = c.event.locationInWindow();
    const bool inSR = srWindow->frameGeometry().contains(location.toPoint());
    const bool inCPR = window->frameGeometry().contains(location.toPoint());
    if (c.event.type() == EventType::MouseExited && inSR && inCPR)
        srWindow->activateWindow();
    else if (c.event.type() == EventType::MouseEntered && inCPR && !inSR && srWindow->isActiveWindow())
        window->activateWindow();
    return services::EventAnswer::HandedOn;
}

void registerRows() {
    using services::WorkspaceEvents;
    WorkspaceEvents::add({EventType::MouseEntered, 10, QStringLiteral("window crossing"), windowCrossing});
    WorkspaceEvents::add({EventType::MouseExited, 10, QStringLiteral("window crossing"), windowCrossing});
    WorkspaceEvents::add({EventType::KeyDown, 10, QStringLiteral("curve delete guard"), curveDeleteGuard});
    WorkspaceEvents::add({EventType::KeyDown, 20, QStringLiteral("centre views"), centreViews});
    WorkspaceEvents::add({EventType::KeyDown, 30, QStringLiteral("3D window"), open3DWindow});
    WorkspaceEvents::add({EventType::KeyDown, 60, QStringLiteral("image export"), imageExport});
}

const bool rowsRegistered = (registerRows(), true);

}  // namespace

bool WorkspaceInput::handleEvent(const Event& event, QObject* viewer) {
    (void)viewer;
    if (!MaxillonPluginFilter::isPluginON()) return false;
    CPRController* controller = filter_.cprController();
    CPRTransverseView* transverse = filter_.cprRecords().transverseView.data();
    CPRStraightenedView* panoramic = filter_.archPositions().panoramicReformationView();
    QMainWindow* window = controller ? controller->window() : nullptr;
    QWidget* responder = window ? window->focusWidget() : nullptr;
    CPRControllerMXAdd* extensions = filter_.cprExtensions();
    const int mxTool = extensions ? extensions->tools().currentMXTool() : 1000;
    const QPointF location = event.locationInWindow();
    // The pointer in the transverse image.
    const QPointF P = transverse ? transverse->ConvertFromNSView2GL(transverse->convertPoint(location, nullptr)) : QPointF();

    // The rows of the event table (services::WorkspaceEvents; cpr, implant and the hub register
    // theirs) answer; an event no row answers goes on to the host.
    services::EventContext context{event, filter_, responder, controller, transverse, panoramic, P, mxTool, lastEventTimestamp_, extensions};
    return services::WorkspaceEvents::dispatch(context).value_or(false);
}

}  // namespace mx::hub
