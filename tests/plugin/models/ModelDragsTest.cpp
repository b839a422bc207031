// Models moved by hand in the 3D view's actor mode, by the mouse on the rendered view (Qt's key and
// mouse events on the view's VTK widget, as the window system delivers them): each button and
// modifier, a second button pressed during a drag, the locked followers of the working model, the
// antagonist at rest, the A key repeating while it is held and let go before the button. Every
// move reaches the model files and comes back at the next start; no drag resizes a model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVTKOpenGLNativeWidget.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCell.h>
#include <vtkLandmarkTransform.h>
#include <vtkPoints.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "tests/support/plugin/PluginFixture.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/STLFiles.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"

using namespace mx;

namespace {

using Points = std::vector<std::array<double, 3>>;

// The points of a mesh.
Points pointsOf(vtkPolyData* mesh) {
    Points points;
    for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPoints(); ++i) {
        double p[3];
        mesh->GetPoint(i, p);
        points.push_back({p[0], p[1], p[2]});
    }
    return points;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Each point of `a` has a point of `b` within `tolerance`, and the other way round.
bool samePlaces(const Points& a, const Points& b, double tolerance) {
    auto within = [tolerance](const Points& from, const Points& to) {
        for (const auto& p : from) {
            double nearest = 1e300;
            for (const auto& q : to) nearest = std::min(nearest, distance(p, q));
            if (nearest > tolerance) return false;
        }
        return true;
    };
    return !a.empty() && !b.empty() && within(a, b) && within(b, a);
}

// The distances between every two points, sorted: the same after a move or a turn, not after a
// change of size.
std::vector<double> shape(const Points& points) {
    std::vector<double> d;
    for (size_t i = 0; i < points.size(); ++i)
        for (size_t j = i + 1; j < points.size(); ++j) d.push_back(distance(points[i], points[j]));
    std::sort(d.begin(), d.end());
    return d;
}

// Binary STL triangles of a mesh of triangles.
std::vector<mxtest::Triangle> trianglesOf(vtkPolyData* mesh) {
    std::vector<mxtest::Triangle> triangles;
    for (vtkIdType c = 0; c < mesh->GetNumberOfCells(); ++c) {
        vtkCell* cell = mesh->GetCell(c);
        if (cell->GetNumberOfPoints() != 3) continue;
        mxtest::Triangle t;
        for (int k = 0; k < 3; ++k) {
            double p[3];
            mesh->GetPoint(cell->GetPointId(k), p);
            t[size_t(k)] = {float(p[0]), float(p[1]), float(p[2])};
        }
        triangles.push_back(t);
    }
    return triangles;
}

// The box scan of the drags: 10 x 8 x 6 mm from x = x0.
vtkSmartPointer<vtkPolyData> boxFrom(double x0) {
    const double bounds[6] = {x0, x0 + 10.0, 0.0, 8.0, 0.0, 6.0};
    return mxtest::boundsMesh(bounds);
}

// The rigid transform that takes the points `from` to the points `to` (same order).
vtkSmartPointer<vtkLandmarkTransform> rigidMove(const Points& from, const Points& to) {
    auto source = vtkSmartPointer<vtkPoints>::New();
    auto target = vtkSmartPointer<vtkPoints>::New();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        source->InsertNextPoint(from[i].data());
        target->InsertNextPoint(to[i].data());
    }
    auto move = vtkSmartPointer<vtkLandmarkTransform>::New();
    move->SetModeToRigidBody();
    move->SetSourceLandmarks(source);
    move->SetTargetLandmarks(target);
    move->Update();
    return move;
}

Points moved(vtkLandmarkTransform* move, const Points& points) {
    Points out;
    for (const auto& p : points) {
        std::array<double, 3> q{};
        move->TransformPoint(p.data(), q.data());
        out.push_back(q);
    }
    return out;
}

enum class Drag {
    Left,
    Middle,
    Right,
    LeftThenRight,   // the right button pressed and let go while the left one drags
    LeftThenMiddle,  // the middle button pressed and let go while the left one drags
};

class ModelDrags : public pluginfx::PluginRunTest {
protected:
    SRView* view() const { return filter->getSRView(); }
    QWidget* widget() const { return view()->vtkWidget(); }

    // A box scan written as an STL file and imported into `slot` through the file panel.
    void importBox(int slot, const QString& name, double x0) {
        const QString path = QDir(mxtest::homeDir()).filePath(name);
        ASSERT_TRUE(mxtest::writeBytes(path, mxtest::binarySTL(trianglesOf(boxFrom(x0)))));
        mxtest::expectOpenPanel().choose(path);
        models::Import(view()).importSTLFileIntoSlot(slot, false);
        ASSERT_NE(SRViewMXModels(view()).importedActorAtIndex(slot), nullptr);
    }
    // The model of a slot where the view shows it (its mesh through its actor's pose).
    Points shown(int slot) const {
        vtkActor* actor = SRViewMXModels(view()).importedActorAtIndex(slot);
        return actor ? pointsOf(SRViewMXPolydata::polyDataFromActor(actor)) : Points();
    }
    // The 3D window shown (the menu's command) and rendered from above the models, every other prop left out of the
    // picking (the phantom's surfaces stand in front of the boxes).
    void lookAtTheModels() {
        filter->view3DWindow().openSRViewer();
        ASSERT_TRUE(pluginfx::processEventsUntil(
            [&] { return view()->isVisible() && view()->vtkWidget()->isValid() && widget()->height() > 100; }, 60000));
        vtkRenderer* renderer = view()->aRenderer();
        vtkCamera* camera = renderer->GetActiveCamera();
        camera->SetFocalPoint(25.0, 4.0, 3.0);
        camera->SetPosition(25.0, 4.0, 300.0);
        camera->SetViewUp(0.0, 1.0, 0.0);
        const double bounds[6] = {-5.0, 55.0, -5.0, 13.0, 0.0, 6.0};
        renderer->ResetCamera(bounds);
        renderer->ResetCameraClippingRange();
        std::vector<vtkProp*> models;
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
            models.push_back(SRViewMXModels(view()).importedActorAtIndex(slot));
        vtkPropCollection* props = renderer->GetViewProps();
        props->InitTraversal();
        while (vtkProp* prop = props->GetNextProp())
            if (std::find(models.begin(), models.end(), prop) == models.end()) prop->PickableOff();
        view()->display();
        view()->renderWindow()->Render();
    }
    // Where a world point lies on the widget.
    QPointF onWidget(double x, double y, double z) const {
        vtkRenderer* renderer = view()->aRenderer();
        renderer->SetWorldPoint(x, y, z, 1.0);
        renderer->WorldToDisplay();
        double d[3];
        renderer->GetDisplayPoint(d);
        const double ratio = widget()->devicePixelRatioF();
        const int height = view()->renderWindow()->GetSize()[1];
        return QPointF(d[0] / ratio, (height - 1 - d[1]) / ratio);
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPointF& at,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // As the window system delivers it: the position in the widget, in its window and on the screen.
        const QPointF inWindow = at + QPointF(widget()->mapTo(widget()->window(), QPoint(0, 0)));
        QMouseEvent event(type, at, inWindow, at + QPointF(widget()->mapToGlobal(QPoint(0, 0))), button, buttons, modifiers);
        QApplication::sendEvent(widget(), &event);
    }
    void aKey(QEvent::Type type, bool autoRepeat = false) {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), autoRepeat);
        QApplication::sendEvent(widget(), &event);
    }
    bool actorMode() const { return MXSRViewPlanState::forView(view()).isTrackballInteractorStyleActor; }
};

}  // namespace

// Each way of moving a model by hand, on the rendered view: the view shows the model moved (never
// resized), the locked followers of the working model move with it and the free ones stay, and
// after the planning window is closed and opened again every model comes back where it was shown.
TEST_F(ModelDrags, EveryMoveByHandComesBackAtTheNextStart) {
    const struct {
        const char* name;
        int slot;  // the model dragged
        Drag drag;
        Qt::KeyboardModifiers modifiers;
        bool followersLocked;  // the wax-up and the antagonist locked to the working model
        bool aRepeats;         // the held A key repeats (released and pressed again) during the drag
        bool aLetGoFirst;      // A is let go before the mouse button
        bool moves;
    } cases[] = {
        {"left drag (turns)", MXImportedActorStudyModel, Drag::Left, Qt::NoModifier, false, false, false, true},
        {"left drag with Shift (moves)", MXImportedActorStudyModel, Drag::Left, Qt::ShiftModifier, false, false, false, true},
        {"left drag with Ctrl (spins)", MXImportedActorStudyModel, Drag::Left, Qt::ControlModifier, false, false, false, true},
        {"middle drag (moves)", MXImportedActorStudyModel, Drag::Middle, Qt::NoModifier, false, false, false, true},
        {"middle drag with Ctrl (towards the eye)", MXImportedActorStudyModel, Drag::Middle, Qt::ControlModifier, false, false, false,
         true},
        {"left, then right meanwhile", MXImportedActorStudyModel, Drag::LeftThenRight, Qt::NoModifier, false, false, false, true},
        {"left, then middle meanwhile", MXImportedActorStudyModel, Drag::LeftThenMiddle, Qt::NoModifier, false, false, false, true},
        {"left drag, followers locked", MXImportedActorStudyModel, Drag::Left, Qt::NoModifier, true, false, false, true},
        {"middle drag, followers locked", MXImportedActorStudyModel, Drag::Middle, Qt::NoModifier, true, false, false, true},
        {"the antagonist at rest, left", MXImportedActorAntagonist, Drag::Left, Qt::NoModifier, false, false, false, true},
        {"the antagonist at rest, middle", MXImportedActorAntagonist, Drag::Middle, Qt::NoModifier, false, false, false, true},
        {"A repeating during the drag", MXImportedActorStudyModel, Drag::Left, Qt::NoModifier, true, true, false, true},
        {"A let go before the button", MXImportedActorStudyModel, Drag::Middle, Qt::NoModifier, true, false, true, true},
        {"right drag", MXImportedActorStudyModel, Drag::Right, Qt::NoModifier, false, false, false, false},
    };
    storeCurve(pluginfx::archNodes(5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(start(), 0);
        ASSERT_NE(view(), nullptr);
        mxtest::clock().drain();
        // The models of the case: the working model, the wax-up and the antagonist side by side.
        for (int slot = MXImportedActorStudyModel; slot <= MXImportedActorBite; ++slot)
            models::Import(view()).removeModelAndFileAtIndex(slot);
        importBox(MXImportedActorStudyModel, QStringLiteral("working.stl"), 0.0);
        importBox(MXImportedActorWaxUp, QStringLiteral("waxup.stl"), 20.0);
        importBox(MXImportedActorAntagonist, QStringLiteral("antagonist.stl"), 40.0);
        models::Locks(view()).lockWaxUp(c.followersLocked);
        models::Locks(view()).lockAntagonist(c.followersLocked);
        lookAtTheModels();
        std::array<Points, 3> before;
        for (int slot = 0; slot < 3; ++slot) before[size_t(slot)] = shown(slot);

        // The drag on the dragged model's top, the A key held.
        const double x0 = c.slot == MXImportedActorStudyModel ? 0.0 : 40.0;
        const QPointF from = onWidget(x0 + 5.0, 4.0, 6.0);
        const QPointF to = from + QPointF(40.0, -25.0);
        const Qt::MouseButton button = c.drag == Drag::Middle ? Qt::MiddleButton : c.drag == Drag::Right ? Qt::RightButton : Qt::LeftButton;
        aKey(QEvent::KeyPress);
        ASSERT_TRUE(actorMode());
        mouse(QEvent::MouseButtonPress, button, button, from, c.modifiers);
        mouse(QEvent::MouseMove, Qt::NoButton, button, (from + to) / 2.0, c.modifiers);
        if (c.aRepeats) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                aKey(QEvent::KeyRelease, true);
                aKey(QEvent::KeyPress, true);
            }
            EXPECT_TRUE(actorMode());
        }
        if (c.drag == Drag::LeftThenRight || c.drag == Drag::LeftThenMiddle) {
            // The second button pressed and let go away from every model.
            const Qt::MouseButton second = c.drag == Drag::LeftThenRight ? Qt::RightButton : Qt::MiddleButton;
            const QPointF away = from + QPointF(0.0, widget()->height() / 3.0);
            mouse(QEvent::MouseMove, Qt::NoButton, button, away);
            mouse(QEvent::MouseButtonPress, second, button | second, away);
            mouse(QEvent::MouseMove, Qt::NoButton, button | second, away + QPointF(30.0, 0.0));
            mouse(QEvent::MouseButtonRelease, second, button, away + QPointF(30.0, 0.0));
        }
        mouse(QEvent::MouseMove, Qt::NoButton, button, to, c.modifiers);
        if (c.aLetGoFirst) {
            aKey(QEvent::KeyRelease);
            EXPECT_FALSE(actorMode());
        }
        mouse(QEvent::MouseButtonRelease, button, Qt::NoButton, to, c.modifiers);
        if (!c.aLetGoFirst) aKey(QEvent::KeyRelease);
        EXPECT_FALSE(actorMode());
        mxtest::clock().drain();

        // What the view shows: the dragged model moved (or not), never resized; the followers.
        std::array<Points, 3> dropped;
        for (int slot = 0; slot < 3; ++slot) dropped[size_t(slot)] = shown(slot);
        const size_t dragged = size_t(c.slot);
        EXPECT_EQ(samePlaces(dropped[dragged], before[dragged], 1e-6), !c.moves) << "the dragged model";
        for (size_t slot = 0; slot < 3; ++slot) {
            const std::vector<double> was = shape(before[slot]), now = shape(dropped[slot]);
            ASSERT_EQ(was.size(), now.size());
            for (size_t k = 0; k < was.size(); ++k) EXPECT_NEAR(now[k], was[k], 1e-4) << "slot " << slot << ": resized";
        }
        if (c.slot == MXImportedActorStudyModel) {
            vtkSmartPointer<vtkLandmarkTransform> move = rigidMove(before[0], dropped[0]);
            for (size_t follower : {size_t(MXImportedActorWaxUp), size_t(MXImportedActorAntagonist)}) {
                if (c.followersLocked)
                    EXPECT_TRUE(samePlaces(dropped[follower], moved(move, before[follower]), 1e-3)) << "locked follower " << follower;
                else
                    EXPECT_TRUE(samePlaces(dropped[follower], before[follower], 1e-9)) << "free model " << follower;
            }
        }

        // Closed and started again: every model where it was shown.
        stop();
        ASSERT_EQ(start(), 0);
        ASSERT_NE(view(), nullptr);
        mxtest::clock().drain();
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_TRUE(samePlaces(shown(slot), dropped[size_t(slot)], 1e-3)) << "slot " << slot << " after the new start";
        stop();
    }
}
