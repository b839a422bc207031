#pragma once
// Small model meshes for tests that need a model in a slot of the 3D view: the meshes of
// BoxMeshes.h and what puts them there.
#include <gtest/gtest.h>

#include <vtkAppendPolyData.h>
#include <vtkCleanPolyData.h>
#include <vtkCellArray.h>
#include <vtkPlaneSource.h>
#include <vtkPoints.h>
#include <vtkTriangleFilter.h>

#include <cmath>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "host/surface/SRView.h"
#include "tests/support/plugin/BoxMeshes.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/TestSupport.h"

namespace mxtest {

// Puts a box into the slot (no model file); true when it is there.
inline bool putModel(SRView* view, int slot, vtkPolyData* mesh = nullptr) {
    vtkSmartPointer<vtkPolyData> box = mesh ? vtkSmartPointer<vtkPolyData>(mesh) : boxMesh();
    return mx::models::Import(view).addImportedActorAtIndex(slot, box, false, QString());
}

// Waits for the clipping workers, then runs what they queued for the main thread.
inline void finishClips() {
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
}

}  // namespace mxtest
