#pragma once
// analysis::RulerEditor: the one writer of a ruler's record and the one that announces its changes
// (analysis::Announcements, the kind of the ruler's window: GeneralRuler for the general ruler,
// OrthodonticRulers for the mandibular and the maxillary ones). The view's ruler roles
// (analysis::RulerEditing, RulerSet, RulerWindows, RulerDrawing) and the ruler windows call its
// named edits; nothing else writes a ruler or announces it. The windows observe the announcements
// of their view and read the rulers again; the view draws the rulers after the edit (the drawing
// follows the edit, not the announcement).
//
// Announcing edits: every edit below but the quiet ones, each announced for the view given at
// construction (none without a view), batched on the main queue so that the edits of one user
// action announce once.
// Quiet edits: the arch and the Bolton analysis the drawing derives from the points as it draws
// them. They follow an announced edit and are read by the refresh it brings.
//
// - Points: a point added (the measure it completes becomes the selected one), points levelled, one
//   point removed, and the list an undo step or the plan file puts back. The undoable ones register
//   their undo snapshot first (the registrations given at construction: one for an added point, one
//   for deleted or moved points), then change the record. Deleting measures (one, the last, all) is
//   the view's work, since each point goes with its marker: it registers the snapshot with
//   registerDelete, then removes the points with removePoint (all of them: MXRuler::reset).
// - Settings the windows change, without undo: the mode, the selected measure, what is shown, the
//   analysed range of the orthodontic rulers and their arch settings.
// - What the view's ruler set changes, without undo: whether the ruler takes the view's points, the
//   paired mode of the orthodontic rulers and the reference tooth.
//
// Made on the spot on a ruler; keeps no state of its own. Main thread only.
#include <QVariantList>

#include <cstdint>
#include <functional>

#include "plugin/plan/MXRuler.h"

class SRView;

namespace mx {

namespace analysis {

// The arch settings of an orthodontic ruler the window's sliders change.
enum class ArchSetting { Aligning, Leveling, Stripping, StrippingRight, ExpansionX, ExpansionY, Midline };

class RulerEditor {
public:
    // One undo snapshot of the current ruler's points (analysis::Undo).
    using UndoRegistration = std::function<void()>;

    // The editor of `ruler`, of kind `kind` in the 3D view `view` (an address only; null: nothing is
    // announced). Either registration may be empty (then the edit registers nothing).
    explicit RulerEditor(MXRuler& ruler, const SRView* view = nullptr, MXRuler::Kind kind = MXRuler::General, UndoRegistration addUndo = {},
                         UndoRegistration deleteUndo = {});

    // ---- Points: snapshot, change ----
    // Appends the point; the selected measure is the last segment (continuous) or the pair the point
    // belongs to (paired).
    void addPoint(const double point[3]);
    // The snapshot before points are deleted.
    void registerDelete() const;
    // Every point's z to the mean z of itself and its neighbours. With at most two points nothing
    // changes and nothing is registered (false).
    bool levelPoints();

    // ---- Points: no undo ----
    // Removes point `index` (nothing outside the list).
    void removePoint(int index);
    // Every point gone, and the settings a new ruler has (MXRuler::reset).
    void reset();
    // The ruler's orthodontic range from the number of points, then its point list replaced by
    // `points` (entries that are not Point3D values are dropped).
    void restorePoints(const QVariantList& points);
    // The index of the first point of measure `index` (two points a measure in paired mode).
    static int firstPointOfMeasure(const MXRuler& ruler, int index);

    // ---- Settings ----
    // Continuous or paired; no measure is selected afterwards.
    void setContinuous(bool continuous);
    // The selected measure (-1: none).
    void selectMeasure(int index);
    void setShowMeasures(bool show);
    void setCurveEnabled(bool enabled);
    // The first measure of the analysed range.
    void setStartMeasure(int64_t measure);
    // The last measure of the analysed range, counted from the one after the first (0: the next).
    void setEndMeasureAfterStart(int64_t offset);
    // The teeth left out at each end of the arch (0 to 3).
    void setOrthoRange(int64_t range);
    void setArchSetting(ArchSetting setting, double value);
    static double archSetting(const MXRuler& ruler, ArchSetting setting);

    // ---- The view's ruler set ----
    // Whether the ruler takes the points picked in the view (its window is open, it is the one
    // measured).
    void setActive(bool active);
    // Paired mode; unlike setContinuous the selected measure stays.
    void setPaired();
    // The row of the reference tooth in the orthodontic window's width table (-1: none).
    void setReferenceTooth(int64_t row);

    // ---- Quiet edits: what the drawing derives ----
    // The arch curve and the aligned points from the measured teeth (MXRuler::updateCurve).
    void updateArch();
    // The aligned points gone (their actors went).
    void clearAlignment();
    // The Bolton analysis of this (mandibular) ruler against `maxillary` (analysis::updateBolton).
    void analyseBolton(MXRuler& maxillary, int64_t referenceRow);

private:
    // The ruler changed: announced for its window's kind.
    void announce() const;
    // The ruler's `field` set to `value`, then announced.
    template <class T>
    void assign(T MXRuler::*field, T value);

    MXRuler& ruler_;
    const SRView* view_;
    MXRuler::Kind kind_;
    UndoRegistration addUndo_;
    UndoRegistration deleteUndo_;
};

}  // namespace analysis
}  // namespace mx
