#pragma once
// Helpers of the tests that look at rendered surfaces: a small block series to extract surfaces
// from, the mesh an actor shows, and whether the program renders on a real X display.
#include <memory>

#include "host/imaging/DCMPix.h"

class vtkActor;
class vtkPolyData;

namespace surfacefx {

// 24 x 24 pixels of 1 mm, 12 slices 1 mm apart from z = 0, x and y from -12 mm: air (-1000) with a
// block of 1500 (columns and rows 6 to 17, slices 3 to 8) and, inside it, a core of `core` (columns
// and rows 10 to 13); by default the core is the block's own value.
std::shared_ptr<DCMPixList> blockSeries(float core = 1500.0f);

// The polygon mesh a surface actor's mapper draws (null for no actor or another kind of mapper).
vtkPolyData* meshOf(vtkActor* actor);

// True when the program runs on an X display (MX_TEST_DISPLAY=1 under Xvfb), false offscreen,
// where rendering tests skip.
bool hasDisplay();

}  // namespace surfacefx
