#pragma once
// Small model meshes for tests that need a model in a slot of the 3D view.
#include <gtest/gtest.h>

#include <vtkCleanPolyData.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/surface/SRView.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/TestSupport.h"

namespace mxtest {

// A closed (watertight), triangulated box of the given bounds (xmin, xmax, ymin, ymax, zmin, zmax;
// mm): 8 corners, 12 triangles.
inline vtkSmartPointer<vtkPolyData> boxMesh(double x0 = 0, double x1 = 10, double y0 = 0, double y1 = 8, double z0 = 0,
                                            double z1 = 6) {
    const double bounds[6] = {x0, x1, y0, y1, z0, z1};
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(mx::SRViewMXPolydata::polyDataFromBounds(bounds));
    clean->PointMergingOn();
    clean->Update();
    vtkSmartPointer<vtkPolyData> box = clean->GetOutput();
    box->GetPointData()->Initialize();
    return box;
}

// Puts a box into the slot (no model file); true when it is there.
inline bool putModel(SRView* view, int slot, vtkPolyData* mesh = nullptr) {
    vtkSmartPointer<vtkPolyData> box = mesh ? vtkSmartPointer<vtkPolyData>(mesh) : boxMesh();
    return mx::SRViewMXModels(view).addImportedActorAtIndex(slot, box, false, QString());
}

// Waits for the clipping workers, then runs what they queued for the main thread.
inline void finishClips() {
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
}

}  // namespace mxtest
