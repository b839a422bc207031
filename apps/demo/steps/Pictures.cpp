// The demo's pictures (see Pictures.h).
#include "apps/demo/steps/Pictures.h"

#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "apps/demo/steps/Demo.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/view3d/Picture.h"

namespace mxdemo {

// Writes pictures of widgets and of the 3D scene; each result passes through sayPicture, which
// prints it and hands the flag back. pictureOf hides the props outside its list, aims the camera,
// lets saveViewPicture write the file and then restores the visibilities, but leaves the camera
// where it put it. occlusalPictureOf only works out the two directions for it. propsOf and
// propsAddedSince compare snapshots of the renderer by pointer, so a caller can pick out what a
// step added.
bool grab(QWidget* widget, const QString& path) {
    return sayPicture(widget && widget->grab().save(path, "PNG"), path);
}

bool saveViewPicture(SRView* view, const QString& path) {
    mx::view3d::waitUntilShown(view, 300000);  // until shown; five minutes at most, a guard only
    view->display();
    return sayPicture(mx::view3d::writePicture(view->renderWindow(), path), path);
}

bool pictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, const double towards[3], const double up[3],
               const QString& picture, double zoom, Fit fit) {
    std::vector<std::pair<vtkProp*, int>> hidden;
    vtkPropCollection* props = view->aRenderer()->GetViewProps();
    props->InitTraversal();
    for (vtkProp* prop = props->GetNextProp(); prop; prop = props->GetNextProp()) {
        // Props that are already invisible are not recorded, so the restore below cannot switch
        // them on. A listed prop that is invisible stays so.
        if (std::find(shown.begin(), shown.end(), prop) != shown.end() || !prop->GetVisibility()) continue;
        hidden.emplace_back(prop, prop->GetVisibility());
        prop->VisibilityOff();
    }
    double bounds[6];
    frame->GetBounds(bounds);
    const double centre[3] = {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
    vtkCamera* camera = view->aCamera();
    camera->SetFocalPoint(centre);
    // The 300 only sets the direction: ResetCamera below keeps the line of sight and chooses the
    // distance itself.
    camera->SetPosition(centre[0] + 300.0 * towards[0], centre[1] + 300.0 * towards[1], centre[2] + 300.0 * towards[2]);
    camera->SetViewUp(up[0], up[1], up[2]);
    camera->OrthogonalizeViewUp();
    // Without bounds, ResetCamera fits the visible props, so the hiding has to come before it.
    if (fit == Fit::Frame)
        view->aRenderer()->ResetCamera(bounds);
    else
        view->aRenderer()->ResetCamera();
    camera->Zoom(zoom);
    view->aRenderer()->ResetCameraClippingRange();
    settle();
    const bool saved = saveViewPicture(view, picture);
    for (const auto& [prop, visibility] : hidden) prop->SetVisibility(visibility);
    view->setNeedsDisplay(true);
    return saved;
}

bool occlusalPictureOf(SRView* view, const std::vector<vtkProp*>& shown, vtkPolyData* frame, bool maxillary, const QString& picture) {
    const double occlusal = maxillary ? -1.0 : 1.0;
    // 0.61 rad is about 35 degrees. For the mandible this gives (0, -0.57, 0.82) with up (0, 0.82,
    // 0.57), which are perpendicular; for the maxilla both z parts change sign.
    const double towards[3] = {0.0, -std::sin(0.61), occlusal * std::cos(0.61)};
    const double up[3] = {0.0, std::cos(0.61), occlusal * std::sin(0.61)};
    return pictureOf(view, shown, frame, towards, up, picture);
}

std::vector<vtkProp*> propsOf(SRView* view) {
    std::vector<vtkProp*> props;
    vtkPropCollection* collection = view->aRenderer()->GetViewProps();
    collection->InitTraversal();
    for (vtkProp* prop = collection->GetNextProp(); prop; prop = collection->GetNextProp()) props.push_back(prop);
    return props;
}

std::vector<vtkProp*> propsAddedSince(SRView* view, const std::vector<vtkProp*>& before) {
    std::vector<vtkProp*> added;
    for (vtkProp* prop : propsOf(view))
        if (std::find(before.begin(), before.end(), prop) == before.end()) added.push_back(prop);
    return added;
}

bool sayPicture(bool saved, const QString& path) {
    say(saved ? QStringLiteral("  picture: %1").arg(path) : QStringLiteral("  *** picture not saved: %1").arg(path));
    return saved;
}

bool savePlanningViewPicture(Demo& demo, const QString& path) {
    return sayPicture(demo.filter->view3DWindow().save3DViewPicture(path), path);
}

}  // namespace mxdemo
