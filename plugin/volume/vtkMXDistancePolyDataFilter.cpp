/*
 * Measures how far one surface lies from another and stores the result on the mesh itself, as a
 * double array named "Distance" on points and, if asked, on cells. The first output is input 0
 * measured against input 1; the optional second output swaps the roles, and both directions run
 * through the same routine. Each direction builds the cell structures on the calling thread, then
 * splits points and cells into chunks for parallel workers, which read the shared mesh but query
 * private copies of the reference. Point results are attached before the cell pass starts, and
 * sign handling is the same for both.
 */
#include "plugin/volume/vtkMXDistancePolyDataFilter.h"

#include <vtkCellData.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkGenericCell.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/volume/MXVolumeParallel.h"

vtkStandardNewMacro(vtkMXDistancePolyDataFilter);

namespace {

// Points or cells measured per chunk of the parallel passes.
constexpr int64_t kDistanceGrain = 64;

// One implicit distance function per worker, each over its own copy of the reference mesh. The
// function keeps query state in its cell locator, so an instance is never shared between threads.
// The copies are made here, on the calling thread; each worker sets up its own function (which
// runs a small pipeline on its copy and builds the locator) the first time it needs it, so the
// set-ups run in parallel and never touch the shared reference.
class PerWorkerDistance {
public:
    PerWorkerDistance(vtkPolyData* reference, int workers)
        : copies_(static_cast<size_t>(workers)), instances_(static_cast<size_t>(workers)) {
        for (auto& copy : copies_) {
            copy = vtkSmartPointer<vtkPolyData>::New();
            copy->DeepCopy(reference);
        }
    }
    // Takes no lock: a worker touches only its own slot, so this holds only while one index is
    // never used by two threads at once. The function built on first use stays for later calls, so
    // the cell pass reuses what the point pass set up.
    vtkImplicitPolyDataDistance* operator[](int worker) {
        vtkSmartPointer<vtkImplicitPolyDataDistance>& distance = instances_[size_t(worker)];
        if (!distance) {
            distance = vtkSmartPointer<vtkImplicitPolyDataDistance>::New();
            distance->SetInput(copies_[size_t(worker)]);
        }
        return distance;
    }

private:
    std::vector<vtkSmartPointer<vtkPolyData>> copies_;
    std::vector<vtkSmartPointer<vtkImplicitPolyDataDistance>> instances_;
};

// Workers for a pass over n items: no more than there are chunks.
int workersFor(vtkIdType n) {
    // Rounds up, so 130 items give 3 chunks and 0 items give 0; the lower bound of 1 below still
    // leaves one worker for an empty pass. Since each worker costs a deep copy of the reference,
    // small meshes avoid needless copies.
    const int64_t chunks = (int64_t(n) + kDistanceGrain - 1) / kDistanceGrain;
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(mx::volumeThreadCount(), chunks)));
}

}  // namespace

vtkMXDistancePolyDataFilter::vtkMXDistancePolyDataFilter()
    : SignedDistance(1),
      NegateDistance(0),
      ComputeSecondDistance(1),
      ComputeCellCenterDistance(1),
      ComputeDirection(0),
      CheckPointNormals(0),
      ReferenceNormalZ(0.0),
      NormalZMax(0.0),
      MaxDistanceValue(0.0) {
    this->SetNumberOfInputPorts(2);
    this->SetNumberOfOutputPorts(2);
}

vtkMXDistancePolyDataFilter::~vtkMXDistancePolyDataFilter() = default;

int vtkMXDistancePolyDataFilter::RequestData(vtkInformation* vtkNotUsed(request), vtkInformationVector** inputVector,
                                             vtkInformationVector* outputVector) {
    vtkPolyData* input0 = vtkPolyData::GetData(inputVector[0], 0);
    vtkPolyData* input1 = vtkPolyData::GetData(inputVector[1], 0);
    vtkPolyData* output0 = vtkPolyData::GetData(outputVector, 0);
    vtkPolyData* output1 = vtkPolyData::GetData(outputVector, 1);
    if (!input0 || !input1 || !output0) return 1;

    // The structure is shared with the input, not duplicated, so points and cells must not be
    // edited through the output. The passed attributes sit in the output's own containers, so
    // adding "Distance" there leaves the input's arrays as they were.
    output0->CopyStructure(input0);
    output0->GetPointData()->PassData(input0->GetPointData());
    output0->GetCellData()->PassData(input0->GetCellData());
    output0->BuildCells();
    this->GetPolyDataDistance(output0, input1);

    if (this->ComputeSecondDistance && output1) {
        output1->CopyStructure(input1);
        output1->GetPointData()->PassData(input1->GetPointData());
        output1->GetCellData()->PassData(input1->GetCellData());
        output1->BuildCells();
        // Measures against the input, not against output0, so the second direction does not depend
        // on the results of the first.
        this->GetPolyDataDistance(output1, input0);
    }
    return 1;
}

double vtkMXDistancePolyDataFilter::SignedValue(double distance) const {
    // Without SignedDistance the negate flag has no effect: -1.5 becomes 1.5 either way. With it,
    // -1.5 stays or, negated, becomes 1.5.
    if (!this->SignedDistance) return std::fabs(distance);
    return this->NegateDistance ? -distance : distance;
}

void vtkMXDistancePolyDataFilter::GetPolyDataDistance(vtkPolyData* mesh, vtkPolyData* reference) {
    vtkDebugMacro(<< "Start vtkMXDistancePolyDataFilter::GetPolyDataDistance");

    // An empty mesh or reference raises a VTK error and returns before an array is added;
    // RequestData still returns 1, so the output is then just the copied input.
    if (!mesh || mesh->GetNumberOfCells() == 0 || mesh->GetNumberOfPoints() == 0) {
        vtkErrorMacro(<< "No points/cells to operate on");
        return;
    }
    // Polygons are counted here, not cells: a reference made only of lines or vertices is refused.
    if (!reference || reference->GetNumberOfPolys() == 0 || reference->GetNumberOfPoints() == 0) {
        vtkErrorMacro(<< "No points/cells to difference from");
        return;
    }

    // Everything the threads read is built here, on this thread.
    reference->BuildCells();
    mesh->BuildCells();
    const vtkIdType numPts = mesh->GetNumberOfPoints();
    const vtkIdType numCells = this->ComputeCellCenterDistance ? mesh->GetNumberOfCells() : 0;
    // One set of distance functions serves both passes, so it is sized for the larger one. With 8
    // threads available, 100 points need 2 workers and 1000 cells need 8, so 8 are made.
    const int workers = std::max(workersFor(numPts), workersFor(numCells));
    PerWorkerDistance distances(reference, workers);

    vtkNew<vtkDoubleArray> pointArray;
    pointArray->SetName("Distance");
    pointArray->SetNumberOfComponents(1);
    // Sized before the parallel loop so that workers only write to distinct existing slots and the
    // array never reallocates under them.
    pointArray->SetNumberOfTuples(numPts);

    vtkSmartPointer<vtkPolyData> withNormals;
    vtkDataArray* pointNormals = nullptr;
    if (this->CheckPointNormals) {
        vtkNew<vtkPolyDataNormals> normalsFilter;
        normalsFilter->SetInputData(mesh);
        normalsFilter->ComputeCellNormalsOn();
        normalsFilter->Update();
        withNormals = normalsFilter->GetOutput();
        pointNormals = withNormals->GetPointData()->GetNormals();
        // The loop looks normals up by mesh point id, so there must be at least one
        // three-component normal per point. Otherwise the normal test is dropped and every point
        // is measured.
        if (pointNormals && (pointNormals->GetNumberOfComponents() < 3 || pointNormals->GetNumberOfTuples() < numPts)) {
            pointNormals = nullptr;
        }
    }

    // The sign of ReferenceNormalZ picks the side of the limit that is rejected; zero counts as
    // not up. With a reference of 1 and a limit of 0.2, a point whose normal z is 0.5 is rejected
    // and one at 0.1 is measured; with a reference of -1 it is the other way round.
    const bool referenceUp = this->ReferenceNormalZ > 0;
    const double normalZMax = this->NormalZMax;
    const double failedValue = this->MaxDistanceValue;
    mx::volumeParallelFor(0, numPts, kDistanceGrain, workers, [&](int64_t begin, int64_t end, int worker) {
        vtkImplicitPolyDataDistance* distance = distances[worker];
        double pt[3];
        for (vtkIdType ptId = begin; ptId < end; ++ptId) {
            if (pointNormals) {
                const double nz = pointNormals->GetComponent(ptId, 2);
                const bool fails = referenceUp ? nz > normalZMax : nz < normalZMax;
                if (fails) {
                    // Written as given, without SignedValue, so neither the absolute value nor the
                    // negation applies to it. Skipping the query also saves its cost.
                    pointArray->SetValue(ptId, failedValue);
                    continue;
                }
            }
            mesh->GetPoint(ptId, pt);
            pointArray->SetValue(ptId, this->SignedValue(distance->EvaluateFunction(pt)));
        }
    });
    // Attached only once the loop has finished, from the calling thread; an array called
    // "Distance" passed on from the input is replaced on this mesh.
    mesh->GetPointData()->AddArray(pointArray);
    mesh->GetPointData()->SetActiveScalars("Distance");

    if (this->ComputeCellCenterDistance) {
        vtkNew<vtkDoubleArray> cellArray;
        cellArray->SetName("Distance");
        cellArray->SetNumberOfComponents(1);
        cellArray->SetNumberOfTuples(numCells);
        const size_t maxCellSize = size_t(std::max(mesh->GetMaxCellSize(), 1));
        mx::volumeParallelFor(0, numCells, kDistanceGrain, workers, [&](int64_t begin, int64_t end, int worker) {
            vtkImplicitPolyDataDistance* distance = distances[worker];
            // Each chunk has its own cell object and weight buffer, because GetCell fills the
            // object it is given and shared scratch space would be overwritten by other workers.
            vtkNew<vtkGenericCell> cell;
            std::vector<double> w(maxCellSize);
            double pcoords[3], x[3];
            int subId = 0;
            for (vtkIdType cellId = begin; cellId < end; ++cellId) {
                mesh->GetCell(cellId, cell);
                if (size_t(cell->GetNumberOfPoints()) > w.size()) w.resize(size_t(cell->GetNumberOfPoints()));
                // The parametric centre is turned into a world position before measuring; for a
                // triangle this is the mean of its three corners. The cell value is thus a
                // distance of its own, not an average of the point values, and the normal test
                // does not apply to it.
                cell->GetParametricCenter(pcoords);
                cell->EvaluateLocation(subId, pcoords, x, w.data());
                cellArray->SetValue(cellId, this->SignedValue(distance->EvaluateFunction(x)));
            }
        });
        mesh->GetCellData()->AddArray(cellArray);
        mesh->GetCellData()->SetActiveScalars("Distance");
    }

    vtkDebugMacro(<< "End vtkMXDistancePolyDataFilter::GetPolyDataDistance");
}

vtkPolyData* vtkMXDistancePolyDataFilter::GetSecondDistanceOutput() {
    // Gives null when the second direction is switched off. This only fetches the object on port 1
    // and does not run the filter, so update the filter first.
    if (!this->ComputeSecondDistance) return nullptr;
    return vtkPolyData::SafeDownCast(this->GetOutputDataObject(1));
}

void vtkMXDistancePolyDataFilter::PrintSelf(ostream& os, vtkIndent indent) {
    this->Superclass::PrintSelf(os, indent);
    os << indent << "SignedDistance: " << this->SignedDistance << "\n";
    os << indent << "NegateDistance: " << this->NegateDistance << "\n";
    os << indent << "ComputeSecondDistance: " << this->ComputeSecondDistance << "\n";
    os << indent << "ComputeCellCenterDistance: " << this->ComputeCellCenterDistance << "\n";
    os << indent << "ComputeDirection: " << this->ComputeDirection << "\n";
}
