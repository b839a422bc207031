/*
 * Reaches the mesh behind an actor and tells a real X display from offscreen rendering.
 */
#include "tests/support/host/SurfaceFixtures.h"

#include <QGuiApplication>
#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

namespace surfacefx {

// SafeDownCast answers null for null or a different class, so each step needs just one check.
vtkPolyData* meshOf(vtkActor* actor) {
    auto* mapper = actor ? vtkPolyDataMapper::SafeDownCast(actor->GetMapper()) : nullptr;
    return mapper ? vtkPolyData::SafeDownCast(mapper->GetInput()) : nullptr;
}

bool hasDisplay() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace surfacefx
