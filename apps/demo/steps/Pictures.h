#pragma once
// The demo's pictures: of a window as drawn, of the 3D view as drawn, of chosen props of the 3D
// view from a chosen side (every other prop hidden meanwhile); the 3D views' pictures are
// taken by the one picture routine, view3d::writePicture.

#include <QString>

#include <vector>

class QWidget;
class SRView;
class vtkPolyData;
class vtkProp;

namespace mxdemo {

struct Demo;

// A picture of `widget` as drawn now; says where it is.
bool grab(QWidget* widget, const QString& path);

// The 3D view as drawn now, as a PNG file, once its window is laid out.
bool saveViewPicture(SRView* view, const QString& path);

// What the camera takes in: every shown prop whole, or `frame` alone (a close-up, the shown props
// may reach beyond it).
enum class Fit { Shown, Frame };

// A picture of `shown` alone (every other visible prop hidden while it is taken), seen from
// `towards` (a unit direction from the centre of `frame` to the camera) with `up` upwards.
bool pictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, const double towards[3], const double up[3],
               const QString& picture, double zoom = 1.4, Fit fit = Fit::Shown);

// The same from the occlusal side of the jaw, 35 degrees towards the front (-y).
bool occlusalPictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, bool maxillary, const QString& picture);

// The props the renderer holds now.
std::vector<vtkProp*> propsOf(SRView* view);

// The props of the renderer that are not in `before`.
std::vector<vtkProp*> propsAddedSince(SRView* view, const std::vector<vtkProp*>& before);

// Says where the picture at `path` is, or that it was not saved; `saved`.
bool sayPicture(bool saved, const QString& path);

// The planning window's picture of its 3D view (the plan as it shows it); says where it is.
bool savePlanningViewPicture(Demo& demo, const QString& path);

}  // namespace mxdemo
