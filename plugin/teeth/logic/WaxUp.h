#pragma once
// teeth::WaxUp: the union of the 3D teeth into one closed surface, as a wax-up (the teeth of the
// working model's jaw united with the working model, for model slot 1) or as a temporary crown (the
// teeth united, optionally with the gum bar and the anchor-pin connectors, minus a model, the
// implant spaces and optionally the screw access holes).
//
// Two modes:
// - the voxel mode (default): every mesh is rasterised into one float grid sized by the volume
//   toolkit's automatic spacing, combined voxel by voxel (0 outside, 2000 inside, 2001 inside and
//   protected from the model subtraction, 10000 inside a tooth marked for extraction only), the
//   grid normalised and the surface extracted at 1000;
// - the mesh mode (useVtkBoolean): the teeth united and the model subtracted with VTK's mesh
//   boolean filter, one tooth at a time; nothing else enters.
//
// The build works on a WaxUpSnapshot: copies of the meshes in world coordinates and plain values,
// taken on the main thread, so that it may run on a worker while the view changes its lists.
// The wax-up never subtracts a model: the working model it unites would cut itself away again; the
// model options apply to the crown only.
//
// Stateless; any thread. Qt-free apart from QString.
#include <QString>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin/volume/MXVolumeContext.h"

namespace mx {

class MXToothExportOperation;

namespace teeth {

// The options of the build (the crown window's record); all false without a record.
struct WaxUpOptions {
    bool subtractModel = false;
    bool subtractStudyModel = false;
    bool subtractWaxUpModel = false;
    bool subtractScrewAccessHole = false;
    bool addGum = false;
    bool addConnectors = false;
    bool useVtkBoolean = false;

    // The options of `record`; every option false for null.
    static WaxUpOptions fromRecord(const MXToothExportOperation* record);
};

// One tooth: its mesh with the actor's matrix applied, its shape number, and whether it is marked
// for extraction.
struct WaxUpTooth {
    vtkSmartPointer<vtkPolyData> mesh;
    QString number;
    bool toExtract = false;
};

// An anchor-pin connector and, when the implant of the same key has a body, that body's mesh.
struct WaxUpConnector {
    vtkSmartPointer<vtkPolyData> connector;
    vtkSmartPointer<vtkPolyData> implantBody;
};

// The axis of a section's implant: p0 the collar, p1 at the implant's length along the axis (mm),
// and its multi-unit abutment.
struct WaxUpImplant {
    double p0[3] = {0, 0, 0};
    double p1[3] = {0, 0, 0};
    bool hasMultiunit = false;
    double muHeight = 0.0;
};

struct WaxUpSnapshot {
    bool forWaxUp = true;
    WaxUpOptions options;
    // The working model's jaw (true: maxilla).
    bool maxillary = false;
    std::vector<WaxUpTooth> teeth;
    // World meshes of model slots 0 and 1, null when empty.
    vtkSmartPointer<vtkPolyData> workingModel;
    vtkSmartPointer<vtkPolyData> waxUpModel;
    // The gum bar's mesh, null when there is none.
    vtkSmartPointer<vtkPolyData> gum;
    std::vector<WaxUpConnector> connectors;
    // The implants of the current arch's sections (sections without an implant left out).
    std::vector<WaxUpImplant> implants;
    // The implant safety tubes, then the multi-unit tubes.
    std::vector<vtkSmartPointer<vtkPolyData>> screwAccessHoles;
};

enum class WaxUpFailure {
    None,
    NoTooth,           // the snapshot holds no tooth
    GridRefused,       // the grid could not be sized (too big for the voxel budget)
    GridAllocation,    // the grid's memory could not be had
    EmptyResult,       // nothing is left to show
    Error,             // the work stopped on an error it threw (error says which)
    Cancelled,         // the context's work flag was raised: nothing comes of the build
};

struct WaxUpResult {
    // The surface with its normals; null unless failure is None.
    vtkSmartPointer<vtkPolyData> mesh;
    WaxUpFailure failure = WaxUpFailure::None;
    // The grid's spacing (mm, the same on every axis) and byte size; 0 before sizing.
    double spacing = 0.0;
    uint64_t bytes = 0;
    // Error: what stopped the work ("not enough memory"); empty otherwise.
    std::string error;
};

class WaxUp {
public:
    // Radius (mm) and sides of the space cut around every implant; the depth (mm) below the
    // collar of a multi-unit implant's space.
    static constexpr double kImplantSpaceRadius = 5.0;
    static constexpr double kImplantSpaceSides = 40.0;
    static constexpr double kMultiunitSpaceDepth = 10.0;

    // The union as the snapshot asks for it. The context's guide and undercut cancel flags are not
    // polled (a stale one never stops it); its work flag (cancelWork) is, as the build enters each
    // of its stages (kStages: the context's stageReached is told first), once per mesh it writes,
    // once per plane in the toolkit's loops and at the decimation's reports: once raised, the
    // build ends as Cancelled at the next poll, its grid freed. Its alert reports a grid too big
    // for the budget. Work that throws ends as the failure Error, nothing of it left behind.
    static WaxUpResult build(const WaxUpSnapshot& snapshot, const MXVolumeContext& context);
    // The build's stages, in their order (some are passed over by a snapshot that needs none).
    static constexpr const char* kStages[] = {"Bounds", "Teeth", "Gum and connectors", "Model subtraction",
                                              "Implant spaces", "Meshing", "Normals"};

    // Whether a tooth of this shape number enters the union for a working model of the given jaw:
    // a tooth of that jaw (Shapes::isMaxillary) and no extractor shape.
    static bool toothEnters(const QString& number, bool maxillary);
    // Two characters: a wax-up shell (open at its base).
    static bool isShellNumber(const QString& number) { return number.size() == 2; }

    // The end points of the space cut around an implant: from the abutment height above the collar
    // to 10 mm below it along the axis for a multi-unit, else from p0 to p1.
    static void implantSpaceEnds(const WaxUpImplant& implant, double start[3], double end[3]);

    // VTK's mesh boolean of two meshes (a first), as the mesh mode uses it.
    static vtkSmartPointer<vtkPolyData> meshUnion(vtkPolyData* a, vtkPolyData* b);
    static vtkSmartPointer<vtkPolyData> meshDifference(vtkPolyData* a, vtkPolyData* b);

private:
    static WaxUpResult buildUnion(const WaxUpSnapshot& snapshot, const MXVolumeContext& context);
};

}  // namespace teeth
}  // namespace mx
