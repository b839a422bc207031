// implant's rows of the workspace's event table, registered when the library loads: the Delete key
// on the selected implant axis of the middle transverse view (asked first, an undo step), the X key
// (asks to reset the plan when it has a section record), and the arrow keys with the numeric-pad
// flag that move the current section's implant (left/right along the arch on the panoramic view or
// across the transverse image, down/up in the transverse image), with Shift tilt it bucco-lingually
// and with Control and Shift mesio-distally. The arrows' row is the last of the key table: it
// answers every key that no row before took. On the left button: a release stores an edited
// implant axis; a press on the implant's axis warns before a burned drill volume is lost, and with a
// built guide shown the first drag of the axis asks before the guide turns into its preview (a
// press that moves nothing asks nothing).
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/records/ROI.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/ImplantEntries.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/RunRecords.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXWorkspaceEvents.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/services/MXGuideServices.h"

namespace mx::implant {

namespace {

using platform::EventType;
using services::EventAnswer;
using services::EventContext;
using services::EventRow;
using services::WorkspaceEvents;
namespace Key = platform::KeyCode;
namespace Flag = platform::ModifierFlag;

// Steps of the arrow keys.
constexpr float kAngleStep = 1.0f;
constexpr float kPanoramicStep = 0.001f;

bool sectionHoldsImplant(MXPluginHub& hub) {
    const TransverseViewDataPtr record = implant::RunRecords::of(hub).transverseViewDataDic.value(implant::RunRecords::of(hub).ftspKey);
    return record && record->containsImplant();
}

EventAnswer answer(bool consumed) { return consumed ? EventAnswer::Consumed : EventAnswer::HandedOn; }

// Delete on the middle transverse view with the implant's axis selected (not with a nerve tool).
// Both delete keys ask: the backspace key and the forward Delete key of a PC keyboard, which the
// host would otherwise take to delete the selected axis region (and with it the implant) unasked.
EventAnswer implantDelete(EventContext& c) {
    const int code = c.event.keyCode();
    if ((code != Key::Delete && code != Key::ForwardDelete) || !c.transverse || c.responder != c.transverse) return EventAnswer::NotMine;
    if (c.mxTool == 1002 || c.mxTool == 1003) return EventAnswer::NotMine;
    const ROIList selected = c.transverse->selectedROIs();
    if (selected.empty() || !selected.back() || selected.back()->comments() != QLatin1String(MXROICommentImplantGuideTitle) ||
        !sectionHoldsImplant(c.hub))
        return EventAnswer::NotMine;
    // The record editor's deletion, as the implant panel's: asked first, the undo snapshot taken
    // once the user said Yes, just before the implant goes. The host keeps the axis region: the deletion redraws
    // the section without it, and an implant that the user (or the built-guide question) kept keeps it.
    MXPluginHub& hub = c.hub;
    const QString key = implant::RunRecords::of(hub).ftspKey;
    runEditor(&hub).deleteImplant(key);
    return EventAnswer::Consumed;
}

// X: the question that resets the plan, when it has a section record.
EventAnswer resetQuestion(EventContext& c) {
    if (c.event.keyCode() != Key::X || implant::RunRecords::of(c.hub).transverseViewDataDic.isEmpty()) return EventAnswer::NotMine;
    Entries(c.hub).askResetAll();
    return EventAnswer::Consumed;
}

// The arrow keys: moves and tilts of the current section's implant.
EventAnswer arrows(EventContext& c) {
    const platform::Event& event = c.event;
    MXPluginHub& hub = c.hub;
    const bool control = event.hasModifier(Flag::Control), shift = event.hasModifier(Flag::Shift),
               numericPad = event.hasModifier(Flag::NumericPad);
    const int key = event.keyCode();
    const bool horizontal = key == Key::LeftArrow || key == Key::RightArrow;
    const float sign = key == Key::LeftArrow ? -1.0f : 1.0f;
    // Runs a guarded implant action: true when the plug-in dealt with the key (the implant moved, or
    // the user kept it where it is at the drill-volume warning), false without an implant.
    const auto act = [&](const std::function<void()>& action) {
        if (!sectionHoldsImplant(hub)) return false;
        if (implant::RunRecords::of(hub).currentImplant.ROIVolume && !Entries(hub).drillVolumeQuestion()) return true;
        action();
        c.markHandled();
        return true;
    };
    if (control) {
        if (!shift || !numericPad) return EventAnswer::HandedOn;
        if (!c.repeatGuardPasses()) return EventAnswer::Consumed;
        return answer(horizontal && act([&] { runEditor(&hub).tiltCurrentMesioDistal(sign * kAngleStep); }));
    }
    if (shift) {
        if (!numericPad) return EventAnswer::HandedOn;
        if (!c.repeatGuardPasses()) return EventAnswer::Consumed;
        return answer(horizontal && act([&] { runEditor(&hub).tiltCurrentBuccoLingual(sign * kAngleStep); }));
    }
    if (!numericPad) return EventAnswer::HandedOn;
    if (!c.repeatGuardPasses()) return EventAnswer::Consumed;
    if (horizontal && c.panoramic && c.responder == c.panoramic)
        return answer(act([&] { runEditor(&hub).moveCurrentAlongArch(sign * kPanoramicStep); }));
    if (horizontal && c.transverse && c.responder == c.transverse)
        return answer(act([&] { runEditor(&hub).moveCurrentAxis(sign * MXMoveImplantWithArrowDistance, 0.0f); }));
    if (key == Key::DownArrow || key == Key::UpArrow) {
        // Without an implant the key goes on to the host (an MPR view moves its plane with it).
        const float step = key == Key::DownArrow ? MXMoveImplantWithArrowDistance : -MXMoveImplantWithArrowDistance;
        return answer(act([&] { runEditor(&hub).moveCurrentAxis(0.0f, step); }));
    }
    return EventAnswer::HandedOn;
}

// A release on the middle transverse view with an edited implant axis stores the axis.
EventAnswer editedAxis(EventContext& c) {
    if (c.responder != c.transverse || c.transverse->curRoiList().empty()) return EventAnswer::NotMine;
    MXPluginHub& hub = c.hub;
    const ROIList& regions = c.transverse->curRoiList();
    const auto edited = std::find_if(regions.cbegin(), regions.cend(), [](const ROIPtr& r) {
        return r && r->ROImode() == 3 && r->comments() == QLatin1String(MXROICommentImplantGuideTitle);
    });
    if (edited != regions.cend()) {
        const ROIPtr axis = *edited;
        Entries(hub).saveAxis(axis);
        MXImplantDisplay(hub).loadROIfromDIC();
        const TransverseViewDataPtr record = implant::RunRecords::of(hub).transverseViewData;
        if (record && record->parentROI()) record->parentROI()->setROIMode(3);
    }
    return EventAnswer::HandedOn;
}

// The implant axis pressed while a built guide is shown: the built guide's question waits until a
// drag would move the axis (a press that moves nothing changes nothing and asks nothing). Set by
// the press, spent by the first drag that moves the pointer, cleared at the release.
struct HeldAxis {
    QPointer<CPRTransverseView> view;
    QPointF pressedAt;     // the press, in the window
    bool refused = false;  // "No": the drag moves nothing until the release
};

HeldAxis& heldAxis() {
    static HeldAxis held;
    return held;
}

// A press on the middle transverse view: on the implant's axis, the burned drill volume's warning
// (the axis stays); with a built guide shown the axis is held until it is dragged (heldAxisDrag),
// otherwise the preview follows the axis.
EventAnswer axisPress(EventContext& c) {
    CPRTransverseView* transverse = c.transverse;
    MXPluginHub& hub = c.hub;
    heldAxis() = HeldAxis{};
    const ROIPtr hit = transverse->clickInROI(c.transversePoint);
    implant::CurrentImplantRecord& current = implant::RunRecords::of(hub).currentImplant;
    if (hit && current.autoWidth) current.drillWidth = 0.0f;
    if (hit && transverse->frame().width() > 0 && transverse->frame().height() > 0) {
        if (hit->comments() != QLatin1String(MXROICommentImplantGuideTitle)) return EventAnswer::HandedOn;
        if (current.ROIVolume) {
            Entries(hub).drillVolumeQuestion();
            hit->setROIMode(0);
            c.markHandled();
            return EventAnswer::Consumed;
        }
        if (MXGuideServices::showsBuiltGuide(hub.getSRView())) {
            // Held only for a press on the view itself (the responder), whose drags move the axis.
            if (c.responder == transverse) heldAxis() = HeldAxis{transverse, c.event.locationInWindow(), false};
        } else {
            MXGuideServices::generateDrillGuideForPreview(hub.getSRView());
        }
        c.markHandled();
        return EventAnswer::HandedOn;
    }
    if (current.ROIVolume)
        for (const ROIPtr& region : transverse->curRoiList())
            if (region && region->ROImode() == 2 && region->comments() == QLatin1String(MXROICommentImplantGuideTitle))
                region->setROIMode(0);
    return EventAnswer::HandedOn;
}

// A drag of the held axis (a built guide shown): its first move asks "Built Drill Guide found".
// "Yes": the guide becomes its preview and the host moves the axis. "No": the axis stays where it
// was and the guide built; the rest of the drag moves nothing.
EventAnswer heldAxisDrag(EventContext& c) {
    HeldAxis& held = heldAxis();
    if (!held.view || static_cast<QWidget*>(held.view.data()) != c.responder) return EventAnswer::NotMine;
    if (held.refused) return EventAnswer::Consumed;
    if (c.event.locationInWindow() == held.pressedAt) return EventAnswer::NotMine;
    held = HeldAxis{};
    if (MXGuideServices::checkDrillGuideRenderingAllowsEditing(c.hub.getSRView())) {
        MXGuideServices::generateDrillGuideForPreview(c.hub.getSRView());
        return EventAnswer::HandedOn;
    }
    held = HeldAxis{c.transverse, QPointF(), true};
    return EventAnswer::Consumed;
}

// The release ends the held axis.
EventAnswer heldAxisRelease(EventContext&) {
    heldAxis() = HeldAxis{};
    return EventAnswer::NotMine;
}

void registerRows() {
    WorkspaceEvents::add({EventType::LeftMouseUp, 5, QStringLiteral("held axis release"), heldAxisRelease});
    WorkspaceEvents::add({EventType::LeftMouseDragged, 60, QStringLiteral("held axis drag"), heldAxisDrag});
    WorkspaceEvents::add({EventType::LeftMouseUp, 60, QStringLiteral("edited axis"), editedAxis});
    WorkspaceEvents::add({EventType::LeftMouseDown, 60, QStringLiteral("axis press"), axisPress});
    WorkspaceEvents::add({EventType::KeyDown, 50, QStringLiteral("implant delete"), implantDelete});
    WorkspaceEvents::add({EventType::KeyDown, 70, QStringLiteral("reset question"), resetQuestion});
    WorkspaceEvents::add({EventType::KeyDown, 100, QStringLiteral("implant arrows"), arrows});
}

const bool registered = (registerRows(), true);

}  // namespace

}  // namespace mx::implant
