#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplantPlacement.h"

#include <QApplication>
#include <QColorDialog>
#include <QWidget>

#include <algorithm>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/view2d/ROIWindow.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantDisplay.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPluginHub.h"
#include "plugin/services/MXRun.h"
#include "plugin/services/MXView3DServices.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXRunServices.h"
#include "plugin/services/MXGuideServices.h"

namespace mx {

namespace {

bool holds(const ROIList& list, const ROIPtr& roi) { return roi && std::find(list.begin(), list.end(), roi) != list.end(); }

// A region view of the run: the host region window or the colour panel is the key window.
bool regionInspectorIsKey() {
    QWidget* key = QApplication::activeWindow();
    return key && (qobject_cast<QColorDialog*>(key) || ROIWindow::fromWindow(key));
}

}  // namespace

void MXImplantPlacement::roiSelected(const ROIPtr& roi) {
    if (!MXRun::isOn() || !roi) return;
    CPRController* controller = hub_.cprController();
    CPRTransverseView* transverse = MXCprServices::shared()->transverseView(hub_);
    if (!controller || !transverse) return;
    DCMView* selected = controller->selectedViewOnlyMPRView(false);
    MXGlobals::needEditCurvedPath = false;
    // The region must lie on the middle transverse view (the view the user worked in, or the view
    // the region was drawn on).
    if (!dynamic_cast<CPRTransverseView*>(selected) && roi->curView() != transverse) return;
    if (transverse->sectionType() != CPRTransverseView::Middle) return;
    if (!holds(transverse->curRoiList(), roi)) return;
    if (!MXRunServices::of(hub_).isCurvedPathAPlaneCurve()) return;

    MXImplantSections sections(hub_);
    // A new axis: a line drawn with the implant tool on a section that shows no implant outline (the
    // placed implant's own axis, tagged, selected by a press, is not drawn anew).
    const bool outlineShown = std::any_of(transverse->curRoiList().begin(), transverse->curRoiList().end(), [](const ROIPtr& r) {
        return r && r->comments() == QLatin1String(MXROICommentImplantTitle);
    });
    const bool tagged = roi->comments() == QLatin1String(MXROICommentImplantGuideTitle);
    const bool drawnAxis = MXCprServices::shared()->currentMXTool(hub_) == 1001 && roi->type() == ROITypeLength && !outlineShown && !tagged &&
                           roi->points().size() >= 2 &&
                           roi->LengthInCm(roi->points()[0]->point(), roi->points()[1]->point()) > implant::Sections::kMinAxisLengthCm;
    // A new implant (a drawn axis, or a line tagged as an axis on a section without an implant)
    // turns a built guide back into its preview: the user is asked first. "No" keeps the built
    // guide and changes nothing: a drawn line goes, a tagged line stays the line it was.
    const TransverseViewDataPtr shown = runRecords().transverseViewData;
    const bool newImplant = drawnAxis || (tagged && shown && !shown->containsImplant());
    if (newImplant && !MXGuideServices::checkDrillGuideRenderingAllowsEditing(hub_.getSRView())) {
        if (drawnAxis) {
            ROIList& regions = transverse->curRoiList();
            regions.erase(std::remove(regions.begin(), regions.end(), roi), regions.end());
        }
        transverse->setNeedsDisplay(true);
        return;
    }
    if (drawnAxis) {
        sections.transverseViewDataDicUpdate();
        roi->setComments(QString::fromLatin1(MXROICommentImplantGuideTitle));
    }
    bool placed = false;
    bool preview = false;
    if (roi->comments() == QLatin1String(MXROICommentImplantGuideTitle)) {
        if (const TransverseViewDataPtr record = runRecords().transverseViewData) {
            // Selecting a placed implant's axis changes nothing: a built guide stays built.
            preview = !record->containsImplant() || !MXGuideServices::showsBuiltGuide(hub_.getSRView());
            // A new implant takes the defaults and is the one being edited from now on.
            if (!record->containsImplant()) implant::runEditor(&hub_).startImplant(*record);
            sections.saveImplantParentROI(roi, runRecords().ftspKey);
            // The implant being edited is of the jaw its axis points into (the number lists offer
            // that jaw's teeth from the start).
            if (roi->points().size() >= 2) runRecords().currentImplant.isMaxillary = MXImplant::isParentROIMaxillary(*roi);
            placed = true;
        }
    }
    sections.transverseViewDataDicUpdate();
    MXImplantDisplay(hub_).loadROIfromDIC();
    // The preview follows the implant once its 3D actors (and with them its sleeve) are placed: a
    // preview made before would leave the new implant's sleeve out.
    if (preview && hub_.srController()) MXGuideServices::generateDrillGuideForPreview(hub_.getSRView());
    if (!placed) return;
    if (const TransverseViewDataPtr record = runRecords().transverseViewData; record && record->parentROI())
        record->parentROI()->setROIMode(ROIModeSelectedForEditing);
    MXImplantMarks(hub_).selectImplantOnCPRviewAtTspKey(runRecords().ftspKey);
    implant::runEditor(&hub_).select(runRecords().ftspKey);
    if (hub_.srController()) MXView3DServices::of(hub_).selectImplantIn3DView(runRecords().ftspKey);
}

void MXImplantPlacement::osirixROIChangeNotificationObserver(const ROIPtr& roi) {
    CPRTransverseView* transverse = MXCprServices::shared()->transverseView(hub_);
    if (!roi || !transverse) return;
    if (holds(transverse->curRoiList(), roi) && runRecords().previousParentROI) MXImplantEditing(hub_).previousParentROIrecup();
    if (!regionInspectorIsKey()) return;
    const QString comment = roi->comments();
    if (comment != QLatin1String(MXROICommentImplantTitle) && comment != QLatin1String(MXROICommentImplantContourTitle)) return;
    if (const TransverseViewDataPtr record = runRecords().transverseViewData) {
        record->setImplantROIThickness(roi->thickness());
        record->setImplantROIOpacity(roi->opacity());
        record->setImplantROIColor(roi->rgbcolor());
        record->setImplantROIName(roi->name());
    }
    CPRStraightenedView* panoramic = MXCprServices::shared()->panoramicView(hub_);
    if (!panoramic) return;
    const QString mark = QString::fromLatin1(MXROICommentCPRViewImplantTitle) + runRecords().ftspKey;
    for (const ROIPtr& region : panoramic->curRoiList()) {
        if (region && region->comments() == mark) {
            region->setColor(roi->rgbcolor());
            panoramic->setNeedsDisplay(true);
            return;
        }
    }
}

void MXImplantPlacement::roiRemovedFromArray(const ROIPtr& roi) {
    CPRTransverseView* transverse = MXCprServices::shared()->transverseView(hub_);
    if (runRecords().isRoiRefreshing || !transverse) return;
    if (MXCprServices* cpr = MXCprServices::shared(); cpr && cpr->curvedPathIsMovingOnZAxis(hub_)) return;
    // The user removed a region of the middle transverse view (it has the focus, or the region
    // says it was there).
    QWidget* window = transverse->window();
    const bool focused = window && window->focusWidget() == transverse;
    if (!focused && !(roi && roi->curView() == transverse)) return;
    MXImplantSections(hub_).transverseViewDataDicUpdate();
    MXImplantMarks(hub_).cprViewRoiRefresh();
}

}  // namespace mx
