// The intra-oral scan imported into the working-model slot.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QFile>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/SRViewMXModels.h"

namespace mxdemo {

// Opens the 3D window, reads scan.stl from the sample folder and puts its mesh into the study
// model slot, where the matching and orthodontic steps look for it. The window is opened first
// because the import works on its view. A missing view or file is reported, while a failed read or
// import returns false without a message.
bool importScan(Demo& demo, const QString& picture) {
    demo.filter->view3DWindow().openSRViewer();
    settle();
    SRView* view = demo.filter->getSRView();
    const QString scan = QDir(demo.options.sample).filePath(QStringLiteral("scan.stl"));
    if (!view || !QFile::exists(scan)) {
        say(QStringLiteral("  *** no 3D view or no scan (%1)").arg(scan));
        return false;
    }
    mx::models::Import models(view);
    vtkSmartPointer<vtkPolyData> mesh = models.readSTLFile(scan);
    if (!mesh || !models.addImportedActorAtIndex(mx::MXImportedActorStudyModel, mesh, false, scan)) return false;
    say(QStringLiteral("  %1 triangles in the working-model slot").arg(mesh->GetNumberOfPolys()));
    settle();
    // The picture is optional: with an empty path the import alone decides the result.
    if (picture.isEmpty()) return true;
    return savePlanningViewPicture(demo, picture);
}

}  // namespace mxdemo
