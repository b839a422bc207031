#pragma once
// Helpers of the tests that look at rendered surfaces: the mesh an actor shows, and whether the
// program renders on a real X display.
class vtkActor;
class vtkPolyData;

namespace surfacefx {

// The polygon mesh a surface actor's mapper draws (null for no actor or another kind of mapper).
vtkPolyData* meshOf(vtkActor* actor);

// True when the program runs on an X display (MX_TEST_DISPLAY=1 under Xvfb), false offscreen,
// where rendering tests skip.
bool hasDisplay();

}  // namespace surfacefx
