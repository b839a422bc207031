#pragma once
// vtkMXDistancePolyDataFilter: for every point (and, on request, every cell centre) of one mesh,
// the distance to the surface of a second mesh, stored as the scalar array "Distance" of a copy
// of the first mesh; optionally the same the other way round on output 1. It behaves as VTK's
// vtkDistancePolyDataFilter without its direction arrays, and adds a test on the point normals:
// with CheckPointNormals on, a point whose normal faces the wrong way along z is not measured and
// gets MaxDistanceValue instead.
//
// Input port 0: the mesh to measure. Input port 1: the reference mesh. Output 0: input 0 with its
// distances. Output 1: input 1 with its distances to input 0 (ComputeSecondDistance).
//
// Distances are evaluated on the toolkit's worker threads; every worker measures with its own
// implicit distance function (and so its own cell locator), since one instance must not be shared.
#include <vtkPolyDataAlgorithm.h>

class vtkPolyData;

class vtkMXDistancePolyDataFilter : public vtkPolyDataAlgorithm {
public:
    static vtkMXDistancePolyDataFilter* New();
    vtkTypeMacro(vtkMXDistancePolyDataFilter, vtkPolyDataAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // Keep the sign of the distance (default 1); 0 stores absolute values.
    vtkSetMacro(SignedDistance, int);
    vtkGetMacro(SignedDistance, int);
    vtkBooleanMacro(SignedDistance, int);

    // With SignedDistance: invert the sign (default 0).
    vtkSetMacro(NegateDistance, int);
    vtkGetMacro(NegateDistance, int);
    vtkBooleanMacro(NegateDistance, int);

    // Also measure input 1 against input 0 into output 1 (default 1).
    vtkSetMacro(ComputeSecondDistance, int);
    vtkGetMacro(ComputeSecondDistance, int);
    vtkBooleanMacro(ComputeSecondDistance, int);

    // Apply the normal test to the points (default 0).
    vtkSetMacro(CheckPointNormals, int);
    vtkGetMacro(CheckPointNormals, int);
    vtkBooleanMacro(CheckPointNormals, int);

    // Side of the normal test: above 0 a point fails when its normal z exceeds NormalZMax; otherwise
    // when its normal z is below NormalZMax.
    vtkSetClampMacro(ReferenceNormalZ, double, -1.0, 1.0);
    vtkGetMacro(ReferenceNormalZ, double);

    // Threshold on the z component of a point's normal (default 0).
    vtkSetClampMacro(NormalZMax, double, -1.0, 1.0);
    vtkGetMacro(NormalZMax, double);

    // The distance written for points that fail the normal test (default 0).
    vtkSetClampMacro(MaxDistanceValue, double, -1e299, 1e299);
    vtkGetMacro(MaxDistanceValue, double);

    // Also measure the cell centres into the cell data (default 1).
    vtkSetMacro(ComputeCellCenterDistance, int);
    vtkGetMacro(ComputeCellCenterDistance, int);
    vtkBooleanMacro(ComputeCellCenterDistance, int);

    // Output 1, or null when ComputeSecondDistance is 0.
    vtkPolyData* GetSecondDistanceOutput();

    // Measures `mesh` against `reference` in place: adds the "Distance" arrays to its point data
    // (and cell data) and makes them the active scalars.
    void GetPolyDataDistance(vtkPolyData* mesh, vtkPolyData* reference);

protected:
    vtkMXDistancePolyDataFilter();
    ~vtkMXDistancePolyDataFilter() override;

    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

private:
    vtkMXDistancePolyDataFilter(const vtkMXDistancePolyDataFilter&) = delete;
    void operator=(const vtkMXDistancePolyDataFilter&) = delete;

    // The stored value of a measured distance under the sign settings.
    double SignedValue(double distance) const;

    int SignedDistance;
    int NegateDistance;
    int ComputeSecondDistance;
    int ComputeCellCenterDistance;
    int ComputeDirection;  // no accessor: direction arrays are never produced
    int CheckPointNormals;
    double ReferenceNormalZ;
    double NormalZMax;
    double MaxDistanceValue;
};
