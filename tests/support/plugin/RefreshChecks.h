#pragma once
// A window's refresh only shows: it reads the records and sets its controls. Two checks:
//
// - refreshChangesNothing, the one check for every window: it drives the window's refresh the way
//   the program does (`trigger`: typically announcedTo, the announcement the window observes,
//   delivered as the main queue delivers it) and tells whether nothing changed that the window
//   does not own: in the 3D view, the props of its renderer (which ones, in which order, each one's
//   visibility and, for an actor, its opacity, colours and transform, the parts of an assembly
//   alike); the records (`records`: their archive's bytes, recordBytes); the undo manager (no
//   registration, no step on its stack); and no announcement waits after the refresh.
// - refreshOnlyShows: a refresh called by hand (`refresh`), checked for undo steps and
//   announcements only (for windows without a view).
//
// Both deliver every announcement waiting before they start, so that what the test did before is
// shown first and not taken for the refresh's doing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkAssembly.h>
#include <vtkMatrix4x4.h>
#include <vtkProp.h>
#include <vtkProp3D.h>
#include <vtkProp3DCollection.h>
#include <vtkPropCollection.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

#include "host/surface/SRView.h"
#include "platform/Announcements.h"
#include "platform/KeyedArchive.h"
#include "platform/UndoManager.h"
#include "plugin/core/MXUndoManager.h"

namespace refreshfx {

inline ::testing::AssertionResult refreshOnlyShows(mx::MXUndoManager* undo, const std::function<void()>& refresh) {
    platform::Announcements::deliverPending();
    const size_t registrations = undo ? undo->registrations().size() : 0;
    const int steps = undo && undo->undoManager() ? undo->undoManager()->undoCount() : 0;
    refresh();
    const int announced = platform::Announcements::deliverPending();
    if (announced != 0) return ::testing::AssertionFailure() << "the refresh announced " << announced << " change(s)";
    if (undo && undo->registrations().size() != registrations) return ::testing::AssertionFailure() << "the refresh registered an undo step";
    if (undo && undo->undoManager() && undo->undoManager()->undoCount() != steps)
        return ::testing::AssertionFailure() << "the refresh put a step on the undo stack";
    return ::testing::AssertionSuccess();
}

// ---- What a window's refresh must leave as it found it ----

// One prop of a view as seen: the prop, its visibility and, for an actor, its opacity, colours
// (ambient, diffuse, specular) and, for any 3D prop, its whole transform (position, orientation,
// scale, origin and user matrix in one matrix); the parts of an assembly follow it.
struct PropState {
    const vtkProp* prop = nullptr;
    int visible = 0;
    double opacity = -1;
    std::vector<double> colours;
    std::vector<double> matrix;
    bool operator==(const PropState& o) const {
        return prop == o.prop && visible == o.visible && opacity == o.opacity && colours == o.colours && matrix == o.matrix;
    }
};

inline void addPropState(vtkProp* prop, std::vector<PropState>& out) {
    PropState s;
    s.prop = prop;
    s.visible = prop->GetVisibility();
    if (auto* actor = vtkActor::SafeDownCast(prop); actor && actor->GetProperty()) {
        vtkProperty* p = actor->GetProperty();
        s.opacity = p->GetOpacity();
        for (const double* c : {p->GetAmbientColor(), p->GetDiffuseColor(), p->GetSpecularColor()}) s.colours.insert(s.colours.end(), c, c + 3);
    }
    if (auto* p3 = vtkProp3D::SafeDownCast(prop)) {
        vtkMatrix4x4* m = p3->GetMatrix();
        s.matrix.assign(&m->Element[0][0], &m->Element[0][0] + 16);
    }
    out.push_back(std::move(s));
    if (auto* assembly = vtkAssembly::SafeDownCast(prop)) {
        vtkProp3DCollection* parts = assembly->GetParts();
        parts->InitTraversal();
        while (vtkProp3D* part = parts->GetNextProp3D()) addPropState(part, out);
    }
}

// The props of `view`'s renderer in their order, as seen (none without a view).
inline std::vector<PropState> viewState(SRView* view) {
    std::vector<PropState> out;
    vtkRenderer* renderer = view ? view->aRenderer() : nullptr;
    if (!renderer) return out;
    vtkPropCollection* props = renderer->GetViewProps();
    props->InitTraversal();
    while (vtkProp* prop = props->GetNextProp()) addPropState(prop, out);
    return out;
}

// A record's archive bytes (its every field as stored), for `records`; empty for none.
template <class Record>
QByteArray recordBytes(const std::shared_ptr<Record>& record) {
    return record ? platform::KeyedArchiver::archivedData(platform::recordVariant(record)) : QByteArray();
}

// A trigger that announces `kinds` of `object` under `name`, as an editor does; the check delivers it.
inline std::function<void()> announcedTo(const char* name, const void* object, platform::Announcements::Kinds kinds = 1) {
    return [name = QString::fromLatin1(name), object, kinds] { platform::Announcements::announce(name, object, kinds); };
}

// What the window may not change, for refreshChangesNothing.
struct Watched {
    SRView* view = nullptr;                // its renderer's props
    std::function<QByteArray()> records;   // the records' bytes (recordBytes of each, joined)
    mx::MXUndoManager* undo = nullptr;     // the run's undo manager
};

namespace detail {
inline std::string describe(const PropState& s) {
    std::ostringstream o;
    o << "prop " << s.prop << " (visible " << s.visible << ", opacity " << s.opacity << ", colours";
    for (double c : s.colours) o << ' ' << c;
    o << ", matrix";
    for (double m : s.matrix) o << ' ' << m;
    o << ')';
    return o.str();
}
}  // namespace detail

// Drives the refresh through `trigger` (the window's own observation; announcements it makes are
// delivered) and checks that nothing `watched` changed and that nothing was announced by the refresh.
inline ::testing::AssertionResult refreshChangesNothing(const Watched& watched, const std::function<void()>& trigger) {
    platform::Announcements::deliverPending();
    const std::vector<PropState> before = viewState(watched.view);
    const QByteArray recordsBefore = watched.records ? watched.records() : QByteArray();
    mx::MXUndoManager* undo = watched.undo;
    const size_t registrations = undo ? undo->registrations().size() : 0;
    const int steps = undo && undo->undoManager() ? undo->undoManager()->undoCount() : 0;

    trigger();
    platform::Announcements::deliverPending();
    const int announced = platform::Announcements::deliverPending();

    if (announced != 0) return ::testing::AssertionFailure() << "the refresh announced " << announced << " change(s)";
    const std::vector<PropState> after = viewState(watched.view);
    if (after.size() != before.size())
        return ::testing::AssertionFailure() << "the refresh changed the view's props: " << before.size() << " before, " << after.size() << " after";
    for (size_t i = 0; i < before.size(); ++i)
        if (!(before[i] == after[i]))
            return ::testing::AssertionFailure() << "the refresh changed the view's prop " << i << ": " << detail::describe(before[i]) << " became "
                                                 << detail::describe(after[i]);
    if (watched.records && watched.records() != recordsBefore) return ::testing::AssertionFailure() << "the refresh changed the records";
    if (undo && undo->registrations().size() != registrations) return ::testing::AssertionFailure() << "the refresh registered an undo step";
    if (undo && undo->undoManager() && undo->undoManager()->undoCount() != steps)
        return ::testing::AssertionFailure() << "the refresh put a step on the undo stack";
    return ::testing::AssertionSuccess();
}

}  // namespace refreshfx
