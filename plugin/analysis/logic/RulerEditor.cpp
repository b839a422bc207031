/*
 * Changes a ruler in place and then tells the windows of its view to read it again. Simple fields
 * go through assign, while edits that need a ruler method, a list or several fields write directly
 * and finish with announce. Undoable edits call their registration before the first write, so that
 * the snapshot holds the old points. The last three methods update derived data and stay silent.
 */
#include "plugin/analysis/logic/RulerEditor.h"

#include <vector>

#include "platform/BoxedValues.h"
#include "plugin/analysis/logic/AnalysisAnnouncements.h"
#include "plugin/analysis/logic/BoltonAnalysis.h"
#include "plugin/core/MXGeometry.h"
#include "plugin/plan/MXRuler.h"

namespace mx::analysis {

// The ruler is held by reference and must outlive the editor; the registrations are moved in and
// may be empty.
RulerEditor::RulerEditor(MXRuler& ruler, const SRView* view, MXRuler::Kind kind, UndoRegistration addUndo, UndoRegistration deleteUndo)
    : ruler_(ruler), view_(view), kind_(kind), addUndo_(std::move(addUndo)), deleteUndo_(std::move(deleteUndo)) {}

// T is deduced from both the field and the value, so the two types must match exactly or the call
// does not compile. The template is defined here because only this source file uses it.
template <class T>
void RulerEditor::assign(T MXRuler::*field, T value) {
    ruler_.*field = value;
    announce();
}

void RulerEditor::announce() const {
    Announcements::announce(view_, rulerWindowOf(kind_) == MXRulerWindow::Ruler ? AnalysisChange::GeneralRuler : AnalysisChange::OrthodonticRulers);
}

// ---- Points ---------------------------------------------------------------------------------------

void RulerEditor::addPoint(const double point[3]) {
    // The selection follows from the new point count n. Continuous: n = 2 selects segment 0, n = 3
    // segment 1, and a lone first point gives -1, no measure. Paired: an odd count selects the
    // pair just opened (n = 3 gives 1), an even count the pair just closed (n = 4 gives 1 as
    // well), so both points of a pair select the same measure.
    MXRuler* ruler = &ruler_;
    if (addUndo_) addUndo_();
    ruler->insertMeasurePointAtPosition(point[0], point[1], point[2]);
    const auto n = int32_t(ruler->pointCount());
    if (ruler->mode == MXRuler::Continuous)
        ruler->indexOfSelectedMeasure = n - 2;
    else
        ruler->indexOfSelectedMeasure = n % 2 == 1 ? n / 2 : n / 2 - 1;
    announce();
}

void RulerEditor::registerDelete() const {
    if (deleteUndo_) deleteUndo_();
}

bool RulerEditor::levelPoints() {
    MXRuler* ruler = &ruler_;
    // At most two points are left as they are: nothing to undo.
    if (ruler->pointCount() <= 2) return false;
    registerDelete();
    std::vector<N3Vector> points;
    for (qsizetype i = 0; i < ruler->pointCount(); ++i) points.push_back(ruler->pointAtIndex(i));
    // The smoothing changes the copied vector in place. The ruler keeps its old points until the
    // finished list is assigned below.
    MXGeometry::laplacianSmoothZ3DPoints(points, 1.0);
    QVariantList levelled;
    for (const N3Vector& p : points) levelled.append(platform::boxed(platform::Point3D(p.x, p.y, p.z)));
    ruler->point3DPositionArray() = levelled;
    announce();
    return true;
}

void RulerEditor::removePoint(int index) {
    if (index < 0 || index >= ruler_.pointCount()) return;
    // Later points move down by one. To delete paired measure 2, points 4 and 5, remove 5 before
    // 4, or index 4 twice. An index outside the list returned above without an announcement.
    ruler_.point3DPositionArray().removeAt(index);
    announce();
}

void RulerEditor::reset() {
    ruler_.reset();
    announce();
}

void RulerEditor::restorePoints(const QVariantList& points) {
    MXRuler* ruler = &ruler_;
    QVariantList kept;
    for (const QVariant& value : points)
        if (value.userType() == qMetaTypeId<platform::Point3D>()) kept.append(value);
    // The range is derived from the kept entries, not from the incoming list: 14 entries of which
    // 2 are dropped count as 12 points.
    ruler->setOrthodonticRange(MXRuler::orthodonticRangeForNumberOfPoints(kept.size()));
    ruler->point3DPositionArray() = kept;
    announce();
}

// Continuous measures share their end points, so measure 3 starts at point 3; pairs share none, so
// it starts at point 6. An index of -1 gives a negative result, which removePoint ignores.
int RulerEditor::firstPointOfMeasure(const MXRuler& ruler, int index) { return ruler.mode == MXRuler::Paired ? 2 * index : index; }

// ---- Settings -------------------------------------------------------------------------------------

void RulerEditor::setContinuous(bool continuous) {
    ruler_.mode = continuous ? MXRuler::Continuous : MXRuler::Paired;
    // The same index means different points in the two modes: measure 2 is points 4 and 5 when
    // paired but 2 and 3 when continuous. The old selection therefore cannot be carried over.
    ruler_.indexOfSelectedMeasure = -1;
    announce();
}

// The cast gives assign the exact type of the field.
void RulerEditor::selectMeasure(int index) { assign(&MXRuler::indexOfSelectedMeasure, int32_t(index)); }

void RulerEditor::setShowMeasures(bool show) { assign(&MXRuler::showMeasures, show); }

void RulerEditor::setCurveEnabled(bool enabled) { assign(&MXRuler::isCurveEnabled, enabled); }

void RulerEditor::setStartMeasure(int64_t measure) { assign(&MXRuler::startMeasure, measure); }

void RulerEditor::setEndMeasureAfterStart(int64_t offset) {
    // Uses the start measure as it is now, so set the start first; moving it later does not move
    // the end. Start 3 with offset 0 ends at 4, with offset 2 at 6.
    ruler_.endMeasure = ruler_.startMeasure + offset + 1;
    announce();
}

void RulerEditor::setOrthoRange(int64_t range) {
    ruler_.setOrthoRange(range);
    announce();
}

void RulerEditor::setArchSetting(ArchSetting setting, double value) {
    // There is no default case, which lets the compiler warn when a new setting is not handled
    // here; archSetting needs the same new case.
    switch (setting) {
    case ArchSetting::Aligning: ruler_.setAligning(value); break;
    case ArchSetting::Leveling: ruler_.setLeveling(value); break;
    case ArchSetting::Stripping: ruler_.setStripping(value); break;
    case ArchSetting::StrippingRight: ruler_.setStrippingRight(value); break;
    case ArchSetting::ExpansionX: ruler_.setExpansionX(value); break;
    case ArchSetting::ExpansionY: ruler_.setExpansionY(value); break;
    case ArchSetting::Midline: ruler_.setPositionOfMidline(value); break;
    }
    announce();
}

double RulerEditor::archSetting(const MXRuler& ruler, ArchSetting setting) {
    switch (setting) {
    case ArchSetting::Aligning: return ruler.aligning();
    case ArchSetting::Leveling: return ruler.leveling();
    case ArchSetting::Stripping: return ruler.stripping();
    case ArchSetting::StrippingRight: return ruler.strippingRight();
    case ArchSetting::ExpansionX: return ruler.expansionX();
    case ArchSetting::ExpansionY: return ruler.expansionY();
    case ArchSetting::Midline: return ruler.positionOfMidline();
    }
    return 0.0;
}

// ---- The view's ruler set -------------------------------------------------------------------------

void RulerEditor::setActive(bool active) { assign(&MXRuler::isActive, active); }

void RulerEditor::setPaired() {
    ruler_.mode = MXRuler::Paired;
    announce();
}

void RulerEditor::setReferenceTooth(int64_t row) { assign(&MXRuler::indexOfReferenceTooth, row); }

// ---- Quiet edits ----------------------------------------------------------------------------------

void RulerEditor::updateArch() { ruler_.updateCurve(); }

void RulerEditor::clearAlignment() { ruler_.alignCurvePoint3DPositionArray.clear(); }

// Stays silent like the two edits above: they run while the rulers are being drawn, and an
// announcement would request another refresh for each drawing.
void RulerEditor::analyseBolton(MXRuler& maxillary, int64_t referenceRow) { updateBolton(ruler_, maxillary, referenceRow); }

}  // namespace mx::analysis
