// The key and mouse events of the planning workspace. The host offers every key and mouse event of
// its viewers to handleEvent before it handles the event itself; an event the plug-in consumed
// (true) goes no further. The left-button drags of the transverse views arrive separately, through
// the window's drag hooks, at handleLeftMouseDraggedEventAtLocationInWindow.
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
#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <functional>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/surface/SRController.h"
#include "host/surface/SRView.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRControllerSplitView.h"
#include "plugin/cpr/CPRStraightenedViewSetFrameZoomed.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/cpr/DCMViewMXAdd.h"
#include "plugin/cpr/logic/NerveCanals.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/implant/ImplantUndo.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/services/MXGlobals.h"

namespace mx {

namespace {

using platform::Event;
using platform::EventType;
namespace Key = platform::KeyCode;
namespace Flag = platform::ModifierFlag;

// The repeat guard's interval: a single-precision constant, compared after widening to double.
constexpr float kRepeatGuardSeconds = 0.3f;
// How far around a nerve region a pointer still counts as on it (image units).
constexpr double kNerveHitMargin = 10.0;
// Steps of the arrow keys.
constexpr float kAngleStep = 1.0f;
constexpr float kPanoramicStep = 0.001f;

QRectF grown(const RegionRect& rect, double margin) {
    return QRectF(rect.origin - QPointF(margin, margin), rect.size + QSizeF(2 * margin, 2 * margin));
}

// The frame of a view in its window's coordinates.
QRectF frameInWindow(const QWidget* view) {
    if (!view || !view->window()) return {};
    return QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size()));
}

}  // namespace

bool MaxillonPluginFilter::nervePointIsDragged() { return MXGlobals::nervePointIsDragged; }

bool MaxillonPluginFilter::repeatGuardPasses(const Event& event) const {
    return event.timestamp() - lastEventTimestamp_ > double(kRepeatGuardSeconds);
}

float MaxillonPluginFilter::_lengthBetweenPoint(QPointF a, QPointF b) { return cpr::NerveCanals::lengthBetween(a, b); }

QPointF MaxillonPluginFilter::clampedNervePointDragLocation(QPointF p, QSizeF size) { return cpr::NerveCanals::clampedDragLocation(p, size); }

float MaxillonPluginFilter::nerveRadiusForDrag(QPointF centre, QPointF imagePoint, double pixelSpacingX) {
    return cpr::NerveCanals::radiusForDrag(centre, imagePoint, pixelSpacingX);
}

bool MaxillonPluginFilter::drillVolumeWarningAllowsEditing() {
    if (!MXImplant::currentROIVolume()) return true;
    return roiEditingWarning();
}

bool MaxillonPluginFilter::handleEvent(const Event& event, QObject* viewer) {
    (void)viewer;
    if (!isPluginON()) return false;
    CPRController* controller = cprController_.data();
    CPRTransverseView* transverse = transverseView_.data();
    CPRStraightenedView* panoramic = panoramicReformationView();
    QMainWindow* window = controller ? controller->window() : nullptr;
    QWidget* responder = window ? window->focusWidget() : nullptr;
    CPRControllerMXAdd* extensions = cprExtensions_.get();
    const int mxTool = extensions ? extensions->currentMXTool() : 1000;
    const QPointF location = event.locationInWindow();
    // The pointer in the transverse image.
    const QPointF P = transverse ? transverse->ConvertFromNSView2GL(transverse->convertPoint(location, nullptr)) : QPointF();
    const auto sectionHoldsImplant = [this] {
        const TransverseViewDataPtr record = transverseViewDataDic_.value(ftspKey_);
        return record && record->containsImplant();
    };
    // The first responder is a host image view on the curve tool.
    const auto curveToolFocused = [responder] {
        const auto* view = qobject_cast<const DCMView*>(responder);
        return view && view->currentTool() == 28;
    };

    switch (event.type()) {
    case EventType::KeyDown:
        if (event.keyCode() == Key::Delete || event.keyCode() == Key::ForwardDelete) {
            // The curve tool's Delete on an MPR view deletes the curve, and the plan with it: the
            // host goes on only when the user agreed.
            const auto* mpr = qobject_cast<const CPRMPRDCMView*>(responder);
            const CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
            if (mpr && mpr->windowController() == controller && mpr->currentTool() == CPRCurvedPathTool && curve && curve->nodeCount() > 0)
                return !_curvedPathDeletionConfirmed();
        }
        if (event.keyCode() == Key::C) {
            if (extensions) extensions->centerViews();
            return true;
        }
        if (event.keyCode() == Key::D) {
            openSRViewer();
            return true;
        }
        if (event.keyCode() == Key::Delete && transverse && responder == transverse) {
            if (mxTool == 1002 || mxTool == 1003) {
                ROIPtr nerve = CPRTransverseViewMD(transverse).containsNerveL();
                if (!nerve) nerve = CPRTransverseViewMD(transverse).containsNerveR();
                if (!nerve) return false;
                if (grown(nerve->rect(), kNerveHitMargin).contains(P)) {
                    CPRTransverseViewMD(transverse).backspaceKeyDownHandle(event);
                    return true;
                }
            } else {
                const ROIList selected = transverse->selectedROIs();
                if (!selected.empty() && selected.back() && selected.back()->comments() == QLatin1String(MXROICommentImplantGuideTitle) &&
                    sectionHoldsImplant()) {
                    // Asked first, as the implant panel's deletion is; the undo snapshot is taken
                    // once the user said Yes, just before the implant goes. The host keeps the axis
                    // region: the deletion redraws the section without it, and an implant that the
                    // user (or the built-guide question) kept keeps it.
                    const QString key = ftspKey_;
                    deleteImplantParentROIForTspKey(key, [this, key] {
                        implant::Undo::registerAtKey(undoManager_.get(), key);
                    });
                    return true;
                }
            }
        } else if (event.keyCode() == Key::P) {
            launchImageExportWindow();
            return true;
        } else if (event.keyCode() == Key::X && !transverseViewDataDic_.isEmpty()) {
            alertDeleteAllROI();
            return true;
        }
        break;

    case EventType::RightMouseDown:
        if (!transverse) return false;
        if (transverse->bounds().contains(transverse->convertPoint(location, nullptr).toPoint())) {
            if (responder == transverse && transverse->sectionType() == CPRTransverseView::Middle && repeatGuardPasses(event)) {
                CPRTransverseViewMD(transverse).rightMouseDownHandle(event);
                lastEventTimestamp_ = event.timestamp();
            }
        } else if (panoramic && frameInWindow(panoramic).contains(location) && responder == panoramic && repeatGuardPasses(event)) {
            CPRStraightenedViewSetFrameZoomed(panoramic).rightMouseDownHandle(event);
            lastEventTimestamp_ = event.timestamp();
        }
        return false;

    case EventType::LeftMouseUp: {
        if (!transverse) return false;
        if (srController_) displayTransverseViewICPModelUniqueOutline();
        if (transverse->currentTool() == 28 && shouldRestoreCurvedPath_) {
            shouldRestoreCurvedPath_ = false;
            _restorePreviousCurvedPath();
        }
        if (responder == transverse && !MXGlobals::nervePointIsDragged && (mxTool == 1002 || mxTool == 1003)) {
            QMap<QString, platform::Point2D>& side = mxTool == 1002 ? nervePointDicLeft_ : nervePointDicRight_;
            const bool had = side.contains(ftspKey_);
            const platform::Point2D before = side.value(ftspKey_);
            if (mxTool == 1002)
                addNervePointLeft(MyPoint(P));
            else
                addNervePointRight(MyPoint(P));
            const bool added = side.contains(ftspKey_) && (!had || side.value(ftspKey_) != before);
            if (added) {
                loadROIfromDIC();
                lastEventTimestamp_ = event.timestamp();
                return false;
            }
        }
        if (MXGlobals::transverseViewIsDragging) {
            CPRTransverseView* middle = controller ? controller->middleTransverseView : transverse;
            const QPointF origin = middle->origin();
            const float d = float(origin.y() * middle->pixelSpacingY());
            topTransverseViewDidDrag_ = middleTransverseViewDidDrag_ = bottomTransverseViewDidDrag_ = true;
            transverseViewOriginX_ = float(origin.x());
            moveCurvedPath(-d);
            if (extensions) extensions->configureCPRViewSlider();
            MXGlobals::transverseViewIsDragging = false;
        }
        MXGlobals::curvedPathIsDragging = false;
        MXGlobals::nervePointIsDragged = false;
        nerveRadiusIsDragged_ = false;
        if (responder == transverse && !transverse->curRoiList().empty()) {
            if (transverse->currentTool() == 2) {
                drawDynamicNervePoint();
                return true;
            }
            const ROIList& regions = transverse->curRoiList();
            const auto edited = std::find_if(regions.cbegin(), regions.cend(), [](const ROIPtr& r) {
                return r && r->ROImode() == 3 && r->comments() == QLatin1String(MXROICommentImplantGuideTitle);
            });
            if (edited != regions.cend()) {
                const ROIPtr axis = *edited;
                _saveImplantParentROI(axis);
                loadROIfromDIC();
                if (transverseViewData_ && transverseViewData_->parentROI()) transverseViewData_->parentROI()->setROIMode(3);
            }
        }
        return false;
    }

    case EventType::MouseMoved:
        return false;

    case EventType::MouseExited:
    case EventType::MouseEntered: {
        QMainWindow* srWindow = srController_ ? srController_->window() : nullptr;
        if (!srWindow || !window || srWindow->isMinimized()) return false;
        // The location is compared as it is with the windows' frames.
        const bool inSR = srWindow->frameGeometry().contains(location.toPoint());
        const bool inCPR = window->frameGeometry().contains(location.toPoint());
        if (event.type() == EventType::MouseExited && inSR && inCPR)
            srWindow->activateWindow();
        else if (event.type() == EventType::MouseEntered && inCPR && !inSR && srWindow->isActiveWindow())
            window->activateWindow();
        return false;
    }

    case EventType::LeftMouseDown: {
        if (!transverse || !panoramic || MXGlobals::needEditCurvedPath) break;
        if (event.clickCount() == 2) {
            CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
            if (frameInWindow(panoramic).contains(location) && (!curve || curve->nodeCount() == 0) && controller)
                CPRControllerSplitView(controller).expandSplitView();
            if (containsObjects() && curveToolFocused()) {
                alertCurvedPathEditing();
                return true;
            }
            return false;
        }
        if (responder == panoramic && repeatGuardPasses(event)) {
            const QPointF point = panoramic->ConvertFromNSView2GL(panoramic->convertPoint(location, nullptr));
            if (mxTool == 1002 || mxTool == 1003) {
                _addNervePointFromCPRViewLeft(mxTool == 1002, MyPoint(point));
                lastEventTimestamp_ = event.timestamp();
            }
        }
        if (!MXGlobals::nervePointIsDragged && transverse->currentTool() == 5) {
            if (const ROIPtr point = cpr::NerveMarks(*this).pointRegionForKey(ftspKey_)) {
                if (grown(point->rect(), kNerveHitMargin).contains(P)) {
                    for (const ROIPtr& region : transverse->curRoiList())
                        if (region && !region->comments().contains(QLatin1String("NervePoint"))) region->setROIMode(0);
                    DCMViewMXAdd(transverse).mx_setCurrentMouseEventTool(5);
                    MXGlobals::nervePointIsDragged = true;
                    return true;
                }
                for (const ROIPtr& region : transverse->curRoiList()) {
                    if (!region) continue;
                    const QString comment = region->comments();
                    if (!comment.contains(QLatin1String("NerveL")) && !comment.contains(QLatin1String("NerveR"))) continue;
                    region->setSelectable(true);
                    const ROIPtr hit = transverse->clickInROI(P);
                    region->setSelectable(false);
                    if (hit == region) {
                        DCMViewMXAdd(transverse).mx_setCurrentMouseEventTool(5);
                        nerveRadiusIsDragged_ = true;
                        return true;
                    }
                }
            }
        }
        if (!repeatGuardPasses(event)) return true;
        if (containsObjects() && curveToolFocused()) {
            alertCurvedPathEditing();
            lastEventTimestamp_ = event.timestamp();
            return true;
        }
        const ROIPtr hit = transverse->clickInROI(P);
        if (hit && MXImplant::autoWidth()) MXImplant::setCurrentImplantDrillWidth(0.0f);
        if (hit && transverse->frame().width() > 0 && transverse->frame().height() > 0) {
            if (hit->comments() != QLatin1String(MXROICommentImplantGuideTitle)) return false;
            if (MXImplant::currentROIVolume()) {
                roiEditingWarning();
                hit->setROIMode(0);
                lastEventTimestamp_ = event.timestamp();
                return true;
            }
            if (checkDrillGuideRenderingAllowsEditing()) {
                if (SRView* view = getSRView()) SRViewMXDrillGuide(view).generateDrillGuideForPreview(true);
            } else {
                hit->setROIMode(0);
            }
            lastEventTimestamp_ = event.timestamp();
            return false;
        }
        if (MXImplant::currentROIVolume())
            for (const ROIPtr& region : transverse->curRoiList())
                if (region && region->ROImode() == 2 && region->comments() == QLatin1String(MXROICommentImplantGuideTitle))
                    region->setROIMode(0);
        return false;
    }

    default:
        break;
    }

    // The arrow keys: moves and tilts of the current section's implant.
    if (event.type() != EventType::KeyDown) return false;
    const bool control = event.hasModifier(Flag::Control), shift = event.hasModifier(Flag::Shift),
               numericPad = event.hasModifier(Flag::NumericPad);
    const int key = event.keyCode();
    const bool horizontal = key == Key::LeftArrow || key == Key::RightArrow;
    const float sign = key == Key::LeftArrow ? -1.0f : 1.0f;
    // Runs a guarded implant action: true when the plug-in dealt with the key (the implant moved, or
    // the user kept it where it is at the drill-volume warning), false without an implant.
    const auto act = [&](const std::function<void()>& action) {
        if (!sectionHoldsImplant()) return false;
        if (!drillVolumeWarningAllowsEditing()) return true;
        action();
        lastEventTimestamp_ = event.timestamp();
        return true;
    };
    if (control) {
        if (!shift || !numericPad) return false;
        if (!repeatGuardPasses(event)) return true;
        return horizontal && act([&] { rotateImplantWithDeltaMDAngle(sign * kAngleStep); });
    }
    if (shift) {
        if (!numericPad) return false;
        if (!repeatGuardPasses(event)) return true;
        return horizontal && act([&] { rotateImplantWithDeltaBLAngle(sign * kAngleStep); });
    }
    if (!numericPad) return false;
    if (!repeatGuardPasses(event)) return true;
    if (horizontal && panoramic && responder == panoramic)
        return act([&] { moveXCPRViewRoisWithDistance(sign * kPanoramicStep); });
    if (horizontal && transverse && responder == transverse)
        return act([&] { moveXTransverseViewRoiWithDistance(sign * MXMoveImplantWithArrowDistance); });
    if (key == Key::DownArrow || key == Key::UpArrow) {
        // Without an implant the key goes on to the host (an MPR view moves its plane with it).
        const float step = key == Key::DownArrow ? MXMoveImplantWithArrowDistance : -MXMoveImplantWithArrowDistance;
        return act([&] { moveYTransverseViewRoiWithDistance(step); });
    }
    return false;
}

void MaxillonPluginFilter::handleLeftMouseDraggedEventAtLocationInWindow(QPointF location) {
    CPRController* controller = cprController_.data();
    CPRTransverseView* transverse = transverseView_.data();
    if (!transverse || !panoramicReformationView() || MXGlobals::needEditCurvedPath) return;
    if (controller && controller->middleTransverseView && controller->middleTransverseView->currentTool() == 1)
        MXGlobals::transverseViewIsDragging = true;
    QMainWindow* window = controller ? controller->window() : nullptr;
    if (!window || window->focusWidget() != transverse) return;
    cpr::NerveMarks(*this).dragTo(location);
}

}  // namespace mx
