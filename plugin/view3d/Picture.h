#pragma once
// view3d::waitUntilShown, view3d::writePicture: the one way a picture of a VTK render window is taken
// and written as a PNG file, whether it is the 3D view's window (the hub's picture of the planning
// view, the demo's pictures) or a window drawn off-screen. Main thread only.

class QString;
class SRView;
class vtkRenderWindow;

namespace mx::view3d {

// Which buffer of the render window a picture reads: the one drawn last (the back buffer) or the
// one on show (the front buffer).
enum class PictureBuffer { Drawn, Shown };

// Runs the application's events until the window of `view` is laid out and shown with a valid GL
// widget, at most `guardMilliseconds` (a guard for a window that never shows, not a wait). True
// when the view is shown.
bool waitUntilShown(SRView* view, int guardMilliseconds);

// What `window` holds, read from `buffer`, written to `path` as PNG (its folder made first). True
// when the file is there.
bool writePicture(vtkRenderWindow* window, const QString& path, PictureBuffer buffer = PictureBuffer::Drawn);

}  // namespace mx::view3d
