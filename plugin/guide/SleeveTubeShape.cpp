#include "plugin/guide/SleeveTubeShape.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <vtkSTLReader.h>

#include "platform/Bundle.h"
#include "platform/Log.h"

namespace mx::guide {

namespace {

void logMissing() { platform::logError("missing ressource"); }

// The shape of the bundle, or null when it is missing or holds no triangle.
vtkSmartPointer<vtkPolyData> load(const platform::Bundle& bundle) {
    const QString path = bundle.pathForResource(QStringLiteral("c-ext-3"), QStringLiteral("stl"), QStringLiteral("shapes"),
                                                QString());
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.size() == 0) return nullptr;
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(QFile::encodeName(path).constData());
    reader->MergingOn();
    reader->Update();
    auto shape = vtkSmartPointer<vtkPolyData>::New();
    shape->ShallowCopy(reader->GetOutput());
    if (shape->GetNumberOfPolys() == 0) return nullptr;
    return shape;
}

}  // namespace

vtkSmartPointer<vtkPolyData> SleeveTubeShape::readFrom(const platform::Bundle& bundle) {
    vtkSmartPointer<vtkPolyData> shape = load(bundle);
    if (!shape) logMissing();
    return shape;
}

vtkPolyData* SleeveTubeShape::unitShape() {
    static std::once_flag once;
    static vtkSmartPointer<vtkPolyData> shape;
    std::call_once(once, [] {
        shape = load(platform::Bundle::plugin());
        // Build the cell map now, on one thread, so that readers sharing the mesh never start a
        // lazy build of their own.
        if (shape) shape->BuildCells();
    });
    if (!shape) logMissing();
    return shape;
}

}  // namespace mx::guide
