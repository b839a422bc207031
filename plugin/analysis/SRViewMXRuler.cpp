/*
 * Forwards ruler calls on a view to the analysis classes that do the work. Each call builds a
 * short-lived RulerSet, RulerWindows, RulerEditing or RulerDrawing on the same view, so nothing is
 * cached here.
 */
#include "plugin/analysis/SRViewMXRuler.h"

#include <QtGlobal>

#include "plugin/analysis/RulerDrawing.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/RulerSet.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/plan/MXRuler.h"

namespace mx {

SRViewMXRuler::SRViewMXRuler(SRView* view) : view_(view) { Q_ASSERT(view); }

MXRuler* SRViewMXRuler::getRuler0() { return analysis::RulerSet(view_).ruler(MXRuler::General); }
MXRuler* SRViewMXRuler::getRuler1() { return analysis::RulerSet(view_).ruler(MXRuler::Mandibular); }
MXRuler* SRViewMXRuler::getRuler2() { return analysis::RulerSet(view_).ruler(MXRuler::Maxillary); }
// The current ruler is looked up at each call, so a pointer kept from an earlier call still names
// the old ruler after another becomes current.
MXRuler* SRViewMXRuler::getRuler() { return analysis::RulerSet(view_).current(); }

int SRViewMXRuler::currentRulerIndex() const { return analysis::RulerSet(view_).currentIndex(); }

MXRulerWindowController* SRViewMXRuler::rulerWindowController() const { return analysis::RulerWindows(view_).rulerWindowController(); }

MXOrthoRulerWindowController* SRViewMXRuler::orthoRulerWindowController() const {
    return analysis::RulerWindows(view_).orthoRulerWindowController();
}

void SRViewMXRuler::addMeasure3DPoint(const double point[3]) { analysis::RulerEditing(view_).addMeasure3DPoint(point); }

void SRViewMXRuler::displayMeasure() { analysis::RulerDrawing(view_).displayMeasure(); }

}  // namespace mx
