// The transverse views' context menu (right button) and delete menu (delete key), and the actions
// they send. The menus only forward: implant commands to the implant planning through the hub,
// volume commands to the drill and hole volumes, nerve commands to the nerve tracing.
//
// Items are inserted at the top, so the item inserted last shows first. An item without an action
// shows disabled.
#include "plugin/cpr/CPRTransverseViewMD.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

#include <algorithm>

#include "host/cpr/CPRTransverseView.h"
#include "host/plugins/HostNotifications.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/core/MXLog.h"
#include "plugin/cpr/ImageExport.h"
#include "plugin/cpr/NerveMarks.h"
#include "plugin/cpr/RunRecords.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXRunServices.h"

namespace mx {

namespace {

// The menus' shared state: the last menu's point and the region the context menu recorded (with
// the view it was on, to tell whether it is still there).
QPointF gLastMenuPoint;
// Held weakly, so the record does not keep a deleted region alive. It is set together with
// gSelectedRegionView in rightMouseDownHandle and cleared together with it in selectedRegion().
std::weak_ptr<ROI> gSelectedRegion;
QPointer<CPRTransverseView> gSelectedRegionView;
// When set, it receives the finished menu in place of the popup on screen; see present().
std::function<void(QMenu&)> gPresenter;

QString contextText(const char* key, const char* englishDefault) {
    return MXLocalization::localizedStringForKey(QString::fromLatin1(key), QString::fromLatin1(englishDefault));
}

// Adds an item at `index` (0: the top); without an action it shows disabled.
void insertItem(QMenu& menu, const QString& title, std::function<void()> action, int index = 0) {
    // The menu is the item's parent and deletes it. The item is also the context of the connection
    // below, so the stored action goes with it.
    auto* item = new QAction(title, &menu);
    if (action)
        QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] { action(); });
    else
        item->setEnabled(false);
    // An index at or past the end gives a null anchor, which appends. With items A, B and index 1
    // the new item lands between them; on an empty menu the default index 0 appends.
    const QList<QAction*> items = menu.actions();
    menu.insertAction(index < items.size() ? items.at(index) : nullptr, item);
}

// Takes over the menu: the caller must not touch it afterwards. With a presenter it is deleted as
// soon as the presenter returns, so a presenter has to read or trigger the items during the call
// and must not keep the reference.
void present(QMenu* menu, const platform::Event& event) {
    if (gPresenter) {
        gPresenter(*menu);
        delete menu;
        return;
    }
    // popup() returns at once, so the menu has to outlive this function and delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* window = event.window();
    // The event position is relative to its window, hence the mapping to the screen. An event
    // without a window falls back to the mouse position.
    menu->popup(window ? window->mapToGlobal(event.locationInWindow().toPoint()) : QCursor::pos());
}

// An action on the view, if it still exists when the item is chosen.
std::function<void()> onView(CPRTransverseView* view, void (CPRTransverseViewMD::*action)()) {
    // The guarded pointer turns null when the view is destroyed while the menu is open, and the
    // item then does nothing. The action runs on a temporary CPRTransverseViewMD built around the
    // view, so whatever it needs from the click must sit in the shared state above, not in members
    // set by the handler.
    QPointer<CPRTransverseView> target(view);
    return [target, action] {
        if (target) (CPRTransverseViewMD(target.data()).*action)();
    };
}

// A volume command, whose result the menu does not use.
std::function<void()> onViewVolume(CPRTransverseView* view, bool (CPRTransverseViewMD::*action)()) {
    // A separate helper because a pointer to a bool method does not convert to the void type
    // onView() takes. The lifetime rule is the same.
    QPointer<CPRTransverseView> target(view);
    return [target, action] {
        if (target) (void)(CPRTransverseViewMD(target.data()).*action)();
    };
}

}  // namespace

void CPRTransverseViewMD::setMenuPresenter(std::function<void(QMenu&)> presenter) { gPresenter = std::move(presenter); }

// The point is in the view's GL coordinates, not window coordinates. Both the context menu and the
// delete menu overwrite it, whichever view they open on.
QPointF CPRTransverseViewMD::lastMenuPoint() { return gLastMenuPoint; }

// Gives the region under the last context menu that hit one, or null. A live pointer is not
// enough, as something else may still hold a region its view has dropped; it must also be in the
// recorded view's current list. Callers should ask again for each action and handle null.
ROIPtr CPRTransverseViewMD::selectedRegion() {
    ROIPtr region = gSelectedRegion.lock();
    if (!region) return nullptr;
    // The view is tested first because it may have been destroyed since the click, and its list
    // can be read only while it exists.
    const bool stillThere = gSelectedRegionView && std::find(gSelectedRegionView->curRoiList().begin(), gSelectedRegionView->curRoiList().end(),
                                                             region) != gSelectedRegionView->curRoiList().end();
    if (!stillThere) {
        // The region went with its view's regions: it is forgotten.
        gSelectedRegion.reset();
        // Both halves of the record go together, so the next call stops at the empty weak pointer.
        gSelectedRegionView.clear();
        return nullptr;
    }
    return region;
}

// Builds the menu in one of two ways: for a region under the mouse, or for the nerves and the
// export when the click hit none. When there is no run, or on a view that is not the middle one,
// the menu goes to present() without items.
void CPRTransverseViewMD::rightMouseDownHandle(const platform::Event& event) {
    view_->setFocus(Qt::MouseFocusReason);
    MXPluginHub* hub = this->hub();
    // With a curve that does not lie in one plane there is no menu, and the last point and
    // recorded region stay as they were. Without a hub the check is skipped and the handler goes
    // on to an empty menu.
    if (hub && !MXRunServices::of(*hub).isCurvedPathAPlaneCurve()) return;
    // Stored before the menu opens, since the nerve actions read it later, when the user has
    // chosen an item.
    gLastMenuPoint = view_->ConvertFromNSView2GL(view_->convertPoint(event.locationInWindow(), nullptr));
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"));
    // True only with a hub, so the branches guarded by it may dereference hub without another
    // test.
    const bool running = MXRun::isOn() && hub;
    const bool middle = view_->sectionType() == CPRTransverseView::Middle;
    const ROIPtr hit = view_->clickInROI(gLastMenuPoint);
    if (hit && running && middle) {
        // Recorded for the actions, which find their region through selectedRegion(). A click that
        // hits no region leaves the previous record in place.
        gSelectedRegion = hit;
        gSelectedRegionView = view_;
        // Only length regions get items. One carrying the implant title gets the implant commands;
        // another length is offered as an implant if the section has none yet. Other hits present
        // an empty menu.
        if (hit->type() == ROITypeLength) {
            if (hit->comments() == QLatin1String(MXROICommentImplantGuideTitle)) {
                MXImplantServices* implant = MXImplantServices::shared();
                // Burned volumes are looked up by section key. A burned section enables Delete and
                // disables Hole and Drill; an unburned one does the reverse, so a second volume
                // cannot be started from this menu on top of the first.
                const bool burned = cpr::RunRecords::of(*hub).burnedVolumes.contains(MXImplantServices::shared()->currentSectionKey(*hub));
                // The implant's volumes: one per section at a time.
                insertItem(*menu, contextText("CONTEXT_DELETE_VOLUME", "Delete Volume"),
                           burned ? onView(view_, &CPRTransverseViewMD::eraseVolumeROI) : nullptr);
                // A null action makes an empty std::function, which insertItem() shows as a
                // disabled item.
                insertItem(*menu, contextText("CONTEXT_HOLE_VOLUME", "Hole Volume"),
                           burned ? nullptr : onViewVolume(view_, &CPRTransverseViewMD::holeVolumeROI));
                insertItem(*menu, contextText("CONTEXT_DRILL_VOLUME", "Drill Volume"),
                           burned ? nullptr : onViewVolume(view_, &CPRTransverseViewMD::drillVolumeROI));
                // At this point the first item is Drill, so the separator goes above the three
                // volume items. From top to bottom the finished menu reads Information, Implant
                // Number, Flip, separator, Drill, Hole, Delete.
                menu->insertSeparator(menu->actions().first());
                // A volume is shaped along the implant's axis at the time it is burned, so Flip
                // stays disabled while the implant has a volume region. Deleting the volume clears
                // that region and brings Flip back.
                const bool volume = implant && implant->currentROIVolume(*hub);
                insertItem(*menu, contextText("CONTEXT_FLIP", "Flip"), volume ? nullptr : onView(view_, &CPRTransverseViewMD::flipParentROI));
                // The implant number sheet: the tooth number of the section's implant.
                insertItem(*menu, contextText("CONTEXT_IMPLANT_NUMBER", "Implant Number..."),
                           onView(view_, &CPRTransverseViewMD::launchImplantNumber));
                // showImplantInformationPanel() toggles the panel, so the item must be disabled
                // while the panel is visible or choosing it would close the panel.
                const bool panelShown = implant && implant->isImplantInfoPanelVisible();
                insertItem(*menu, contextText("CONTEXT_INFO", "Information..."),
                           panelShown ? nullptr : onView(view_, &CPRTransverseViewMD::showImplantInformationPanel));
            } else if (!containsImplant()) {
                // Turns the measured length into the section's implant by giving it the title
                // tested above.
                insertItem(*menu, contextText("CONTEXT_IMPLANT_DRAW", "Implant draw"), onView(view_, &CPRTransverseViewMD::tMesureToImplant));
            }
        }
        present(menu, event);
        return;
    }
    // Reached only when the click hit no region, as a hit on a running middle view has returned.
    // The nerve tests run in order and the first true one decides the items: points before nerves,
    // left before right.
    if (running && middle) {
        insertItem(*menu, MXLocalization::localizedString(QStringLiteral("Export as JPEG...")), onView(view_, &CPRTransverseViewMD::exportToJpg));
        if (containsLeftNervePoint()) {
            // Deleting the whole nerve needs at least two recorded points. With one point the item
            // is disabled and Remove nerve point is the way to take it away.
            insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"),
                       cpr::RunRecords::of(*hub).nervePointDicLeft.size() > 1 ? onView(view_, &CPRTransverseViewMD::deleteNerveLeft) : nullptr);
            insertItem(*menu, contextText("CONTEXT_REMOVE_NERVE_POINT", "Remove nerve point"), onView(view_, &CPRTransverseViewMD::removeNervePoint));
        } else if (containsRightNervePoint()) {
            insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"),
                       cpr::RunRecords::of(*hub).nervePointDicRight.size() > 1 ? onView(view_, &CPRTransverseViewMD::deleteNerveRight) : nullptr);
            insertItem(*menu, contextText("CONTEXT_REMOVE_NERVE_POINT", "Remove nerve point"), onView(view_, &CPRTransverseViewMD::removeNervePoint));
        } else if (containsNerveL()) {
            // The nerve is here without one of its points, so a point can be added, and only to
            // the same side. The number of points is not checked in this branch.
            insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), onView(view_, &CPRTransverseViewMD::deleteNerveLeft));
            insertItem(*menu, contextText("CONTEXT_ADD_NERVE_POINT", "Add nerve point"), onView(view_, &CPRTransverseViewMD::addNervePointLeft));
        } else if (containsNerveR()) {
            insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), onView(view_, &CPRTransverseViewMD::deleteNerveRight));
            insertItem(*menu, contextText("CONTEXT_ADD_NERVE_POINT", "Add nerve point"), onView(view_, &CPRTransverseViewMD::addNervePointRight));
        } else {
            insertItem(*menu, contextText("CONTEXT_ADD_NERVE_POINT_L", "Add nerve point (L)"), onView(view_, &CPRTransverseViewMD::addNervePointLeft));
            // Index 1 puts this item below the left one just inserted: the order is (L), (R),
            // Export as JPEG.
            insertItem(*menu, contextText("CONTEXT_ADD_NERVE_POINT_R", "Add nerve point (R)"), onView(view_, &CPRTransverseViewMD::addNervePointRight), 1);
        }
    }
    present(menu, event);
}

// The delete key's menu offers removals only, chosen by the same order of nerve tests as the
// context menu. It does not record a region, so selectedRegion() still answers for the last right
// click. Where no nerve test is true the menu has no items.
void CPRTransverseViewMD::backspaceKeyDownHandle(const platform::Event& event) {
    view_->setFocus(Qt::OtherFocusReason);
    gLastMenuPoint = view_->ConvertFromNSView2GL(view_->convertPoint(event.locationInWindow(), nullptr));
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"));
    MXPluginHub* hub = this->hub();
    // A missing hub counts as zero points, which disables the delete items of the two point
    // branches below.
    const auto leftCount = hub ? cpr::RunRecords::of(*hub).nervePointDicLeft.size() : 0;
    const auto rightCount = hub ? cpr::RunRecords::of(*hub).nervePointDicRight.size() : 0;
    if (containsLeftNervePoint()) {
        insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), leftCount > 1 ? onView(view_, &CPRTransverseViewMD::deleteNerveLeft) : nullptr);
        insertItem(*menu, contextText("CONTEXT_REMOVE_NERVE_POINT", "Remove nerve point"), onView(view_, &CPRTransverseViewMD::removeNervePoint));
    } else if (containsRightNervePoint()) {
        insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), rightCount > 1 ? onView(view_, &CPRTransverseViewMD::deleteNerveRight) : nullptr);
        insertItem(*menu, contextText("CONTEXT_REMOVE_NERVE_POINT", "Remove nerve point"), onView(view_, &CPRTransverseViewMD::removeNervePoint));
    } else if (containsNerveL()) {
        insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), onView(view_, &CPRTransverseViewMD::deleteNerveLeft));
    } else if (containsNerveR()) {
        insertItem(*menu, contextText("CONTEXT_DELETE_NERVE", "Delete nerve"), onView(view_, &CPRTransverseViewMD::deleteNerveRight));
    }
    present(menu, event);
}

// ---- Actions --------------------------------------------------------------------------------------------

void CPRTransverseViewMD::showImplantInformationPanel() {
    // A toggle, which opens the panel because the menu enables this item only while the panel is
    // hidden.
    if (MXRunServices* run = MXRunServices::shared()) run->toogleImplantInformationPanel();
}

void CPRTransverseViewMD::addNervePointLeft() {
    // The flag is the side: true for left, false for right, here and in deleteCanal(). The point
    // is that of the last menu, so this must run before another menu replaces it.
    if (MXPluginHub* hub = this->hub()) cpr::NerveMarks(*hub).addPoint(true, MyPoint(gLastMenuPoint));
}
void CPRTransverseViewMD::addNervePointRight() {
    if (MXPluginHub* hub = this->hub()) cpr::NerveMarks(*hub).addPoint(false, MyPoint(gLastMenuPoint));
}
void CPRTransverseViewMD::removeNervePoint() {
    // Neither side nor point is passed; NerveMarks determines which point goes.
    if (MXPluginHub* hub = this->hub()) cpr::NerveMarks(*hub).removePoint();
}
void CPRTransverseViewMD::deleteNerveLeft() {
    if (MXPluginHub* hub = this->hub()) cpr::NerveMarks(*hub).deleteCanal(true);
}
void CPRTransverseViewMD::deleteNerveRight() {
    if (MXPluginHub* hub = this->hub()) cpr::NerveMarks(*hub).deleteCanal(false);
}

void CPRTransverseViewMD::flipParentROI() {
    if (MXPluginHub* hub = this->hub()) MXImplantServices::shared()->flip(*hub);
}

// The title is set before the notification goes out, so observers already see an implant region.
// The same title is what rightMouseDownHandle() looks for, so the next right click on this region
// shows the implant commands.
void CPRTransverseViewMD::tMesureToImplant() {
    const ROIPtr region = selectedRegion();
    if (!region) return;
    region->setComments(QStringLiteral("%1").arg(QString::fromLatin1(MXROICommentImplantGuideTitle)));
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification),
                                                       static_cast<const void*>(region.get()));
}

void CPRTransverseViewMD::exportToJpg() {
    // The file name carries the section position in hundredths, cut towards zero: 12.5 gives
    // TransverseView-1250.jpg. Positions that differ by less than a hundredth can share a name, as
    // 1.001 and 1.004 both give 100.
    const int hundredths = int(float(view_->sectionPosition()) * 100.0f);
    ImageExport::saveImage(ImageExport::imageCaptureForView(view_), QStringLiteral("TransverseView-%1.jpg").arg(hundredths));
}

void CPRTransverseViewMD::launchSettings() {
    // Without a recorded region the notification is still posted, with a null object.
    const ROIPtr region = selectedRegion();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("NeedSettingsPanel"), static_cast<const void*>(region.get()));
}

void CPRTransverseViewMD::launchInfo() {
    const ROIPtr region = selectedRegion();
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("NeedInfoPanel"), static_cast<const void*>(region.get()));
}

void CPRTransverseViewMD::launchImplantNumber() {
    MXPluginHub* hub = this->hub();
    if (!hub) return;
    // The numbers of the implants marked on the panoramic view of the run's viewer.
    QStringList numbers;
    // The outer map is itself a pointer that may be null, and it is keyed by the address of the
    // viewer controller. If either lookup fails the sheet opens with an empty list.
    if (MXGlobals::MPRPropertyDic_cprViewDataDic) {
        if (const QMap<QString, CPRViewDataPtr>* marks =
                MXGlobals::MPRPropertyDic_cprViewDataDic->value(static_cast<const void*>(hub->viewerController), nullptr)) {
            // A number is the name of the mark's text region, so a mark without an implant or
            // without that text adds nothing. Equal numbers are not merged.
            for (const CPRViewDataPtr& mark : *marks)
                if (mark && mark->containsImplant() && mark->textROI()) numbers << mark->textROI()->name();
        }
    }
    MXImplantServices::shared()->showImplantNumberSheet(view_->window(), numbers);
}

void CPRTransverseViewMD::contextRemoveROI() {
    // This shared pointer keeps the region alive until the method ends, even if the view's list
    // held the last other reference.
    const ROIPtr region = selectedRegion();
    if (!region) return;
    // A reference, so the erase below changes the view's own list. Once the region is out of it,
    // selectedRegion() answers null.
    ROIList& regions = view_->curRoiList();
    regions.erase(std::remove(regions.begin(), regions.end(), region), regions.end());
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROIRemovedFromArrayNotification));
}

}  // namespace mx
