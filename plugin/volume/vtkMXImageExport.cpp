/*
 * Gives code outside the pipeline the scalars of a VTK image, either written into a caller's block
 * or served to a vtkImageImport through callbacks. Export updates the input through
 * GetPointerToData, checks sizes and pointers, then flips, copies or merges plane by plane,
 * polling for an abort after each one. The GetData queries first run UpdateInformation on the
 * producer and read the pipeline information, so they can answer before voxels are computed. On
 * the callback route, static functions cast the user data back to the exporter and call virtual
 * callbacks, several of which reuse those queries.
 */
#include "plugin/volume/vtkMXImageExport.h"

#include <vtkAlgorithmOutput.h>
#include <vtkDataArray.h>
#include <vtkDemandDrivenPipeline.h>
#include <vtkExecutive.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkMatrix3x3.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <cstring>

#include "plugin/volume/MXVoxelCombine.h"

vtkStandardNewMacro(vtkMXImageExport);

vtkMXImageExport::vtkMXImageExport()
    : BooleanToUnionSpecial(0),
      BooleanToUnion(0),
      BooleanToDifference(0),
      BooleanToIntersection(0),
      ReverseDifference(0),
      ImageLowerLeft(1),
      DataDimensions{0, 0, 0},
      ExportVoidPointer(nullptr),
      LastPipelineMTime(0) {
    this->SetNumberOfOutputPorts(0);
}

vtkMXImageExport::~vtkMXImageExport() = default;

void vtkMXImageExport::PrintSelf(ostream& os, vtkIndent indent) {
    this->Superclass::PrintSelf(os, indent);
    os << indent << "ImageLowerLeft: " << (this->ImageLowerLeft ? "On\n" : "Off\n");
}

// Update() on the exporter therefore writes nothing to the block; that takes a separate Export
// call.
int vtkMXImageExport::RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector*) {
    return 1;
}

vtkImageData* vtkMXImageExport::GetInput() {
    if (this->GetNumberOfInputConnections(0) < 1) return nullptr;
    return vtkImageData::SafeDownCast(this->GetExecutive()->GetInputData(0, 0));
}

void vtkMXImageExport::SetExportVoidPointer(void* ptr) {
    if (this->ExportVoidPointer == ptr) return;
    this->ExportVoidPointer = ptr;
    this->Modified();
}

// The static callback functions cast this address straight back to vtkMXImageExport, so they must
// be handed exactly this pointer.
void* vtkMXImageExport::GetCallbackUserData() { return this; }

void* vtkMXImageExport::GetPointerToData() {
    vtkImageData* input = this->GetInput();
    if (input == nullptr) {
        vtkErrorMacro(<< "Export: Please specify an input!");
        return nullptr;
    }
    // The order matters: the information pass makes the whole extent known, the release flag is
    // cleared so the producer keeps its scalars after the update, and only then is the full extent
    // requested. With the flag on, the pointer returned below could refer to memory already let
    // go.
    vtkAlgorithm* producer = this->GetInputAlgorithm();
    producer->UpdateInformation();
    producer->ReleaseDataFlagOff();
    producer->UpdateWholeExtent();
    this->UpdateProgress(0.0);
    this->UpdateProgress(1.0);
    return input->GetScalarPointer();
}

// Works from the pipeline information, so a block can be allocated before the voxels exist. An
// extent of 0..63, 0..63, 0..9 with one float component gives 4 * 1 * 64 * 64 * 10 = 163840 bytes.
vtkIdType vtkMXImageExport::GetDataMemorySize() {
    vtkImageData* input = this->GetInput();
    if (input == nullptr) return 0;
    this->GetInputAlgorithm()->UpdateInformation();
    vtkInformation* inInfo = this->GetInputInformation();
    const int* ext = inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT());
    if (ext == nullptr) return 0;
    vtkIdType size = input->GetScalarSize(inInfo);
    size *= vtkImageData::GetNumberOfScalarComponents(inInfo);
    for (int a = 0; a < 3; ++a) {
        // Extents include both ends, hence the + 1. An empty axis such as 0..-1 gives n = 0 and so
        // a size of 0.
        const vtkIdType n = vtkIdType(ext[2 * a + 1]) - ext[2 * a] + 1;
        if (n <= 0) return 0;
        size *= n;
    }
    return size;
}

void vtkMXImageExport::GetDataDimensions(int* dims) {
    if (this->GetInput() == nullptr) {
        dims[0] = dims[1] = dims[2] = 0;
        return;
    }
    this->GetInputAlgorithm()->UpdateInformation();
    const int* ext = this->GetInputInformation()->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT());
    for (int a = 0; a < 3; ++a) dims[a] = ext ? ext[2 * a + 1] - ext[2 * a] + 1 : 0;
}

int vtkMXImageExport::GetDataNumberOfScalarComponents() {
    if (this->GetInput() == nullptr) return 1;
    this->GetInputAlgorithm()->UpdateInformation();
    return vtkImageData::GetNumberOfScalarComponents(this->GetInputInformation());
}

int vtkMXImageExport::GetDataScalarType() {
    if (this->GetInput() == nullptr) return VTK_UNSIGNED_CHAR;
    this->GetInputAlgorithm()->UpdateInformation();
    return vtkImageData::GetScalarType(this->GetInputInformation());
}

// Without an input this returns six zeros, which as an inclusive extent means one voxel, whereas
// GetDataDimensions reports 0. With an input the pointer can be null when no whole extent has been
// published, so callers must test it; the copying overload does and writes zeros instead.
int* vtkMXImageExport::GetDataExtent() {
    static int defaultExtent[6] = {0, 0, 0, 0, 0, 0};
    if (this->GetInput() == nullptr) return defaultExtent;
    this->GetInputAlgorithm()->UpdateInformation();
    return this->GetInputInformation()->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT());
}

void vtkMXImageExport::GetDataExtent(int* ptr) {
    const int* ext = this->GetDataExtent();
    for (int i = 0; i < 6; ++i) ptr[i] = ext ? ext[i] : 0;
}

// The pipeline information comes first because UpdateInformation has just refreshed it; the
// image's own spacing serves only when the key is absent. GetDataOrigin and GetDataDirection
// choose in the same way.
double* vtkMXImageExport::GetDataSpacing() {
    static double defaultSpacing[3] = {1, 1, 1};
    if (this->GetInput() == nullptr) return defaultSpacing;
    this->GetInputAlgorithm()->UpdateInformation();
    double* spacing = this->GetInputInformation()->Get(vtkDataObject::SPACING());
    return spacing ? spacing : this->GetInput()->GetSpacing();
}

void vtkMXImageExport::GetDataSpacing(double* ptr) {
    const double* s = this->GetDataSpacing();
    for (int i = 0; i < 3; ++i) ptr[i] = s[i];
}

double* vtkMXImageExport::GetDataOrigin() {
    static double defaultOrigin[3] = {0, 0, 0};
    if (this->GetInput() == nullptr) return defaultOrigin;
    this->GetInputAlgorithm()->UpdateInformation();
    double* origin = this->GetInputInformation()->Get(vtkDataObject::ORIGIN());
    return origin ? origin : this->GetInput()->GetOrigin();
}

void vtkMXImageExport::GetDataOrigin(double* ptr) {
    const double* o = this->GetDataOrigin();
    for (int i = 0; i < 3; ++i) ptr[i] = o[i];
}

double* vtkMXImageExport::GetDataDirection() {
    static double defaultDirection[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (this->GetInput() == nullptr) return defaultDirection;
    this->GetInputAlgorithm()->UpdateInformation();
    double* direction = this->GetInputInformation()->Get(vtkDataObject::DIRECTION());
    return direction ? direction : this->GetInput()->GetDirectionMatrix()->GetData();
}

void vtkMXImageExport::GetDataDirection(double* ptr) {
    const double* d = this->GetDataDirection();
    for (int i = 0; i < 9; ++i) ptr[i] = d[i];
}

// Progress is reported first because an observer may set AbortExecute while it runs, and the test
// then stops the export at this plane. With n = 4 the calls report 0.25, 0.5, 0.75 and 1. n must
// not be 0, which Export ensures by returning early.
bool vtkMXImageExport::PlaneDone(vtkIdType k, vtkIdType n) {
    this->UpdateProgress(double(k + 1) / double(n));
    return this->GetAbortExecute() != 0;
}

// No status is returned: failures go to vtkErrorMacro and an abort leaves AbortExecute set. Planes
// finished before an abort stay written, so after a stopped merge a second call would merge them
// into the block again.
void vtkMXImageExport::Export(void* output) {
    if (this->GetInput() == nullptr) {
        vtkErrorMacro(<< "Export: Please specify an input!");
        return;
    }
    // Cleared by direct assignment, as SetAbortExecute would also raise the modification time.
    // This has to precede GetPointerToData, whose progress reports may already bring an abort
    // request, tested just after it.
    this->AbortExecute = 0;
    const unsigned char* src = static_cast<const unsigned char*>(this->GetPointerToData());
    vtkImageData* input = this->GetInput();
    if (this->GetAbortExecute()) return;

    int ext[6];
    this->GetInputInformation()->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), ext);
    const vtkIdType nx = vtkIdType(ext[1]) - ext[0] + 1;
    const vtkIdType ny = vtkIdType(ext[3]) - ext[2] + 1;
    const vtkIdType nz = vtkIdType(ext[5]) - ext[4] + 1;
    if (nx <= 0 || ny <= 0 || nz <= 0) return;  // no voxels: nothing to write

    // The source must hold the whole extent and the destination must exist; the exporter never
    // reads or writes beyond them.
    vtkDataArray* scalars = input->GetPointData() ? input->GetPointData()->GetScalars() : nullptr;
    // Rows are taken to follow each other without padding. A row of 64 one-component floats is 256
    // bytes, and 64 such rows make sliceBytes 16384.
    const vtkIdType rowBytes = nx * input->GetScalarSize() * input->GetNumberOfScalarComponents();
    // GetNumberOfValues counts components, not voxels, so multiplying by the type size gives the
    // bytes held. They can fall short when the update failed or delivered only part of the extent.
    if (src == nullptr || scalars == nullptr ||
        scalars->GetNumberOfValues() * scalars->GetDataTypeSize() < rowBytes * ny * nz) {
        vtkErrorMacro(<< "Export: the input holds no scalars for its whole extent");
        return;
    }
    // Only null can be detected here: the block carries no length, so the caller must provide at
    // least GetDataMemorySize() bytes.
    if (output == nullptr) {
        vtkErrorMacro(<< "Export: Please specify an output pointer!");
        return;
    }
    unsigned char* dst = static_cast<unsigned char*>(output);
    const vtkIdType sliceBytes = rowBytes * ny;

    if (!this->ImageLowerLeft) {
        // Flipped copy: each slice's rows from the last to the first; the flags are ignored.
        for (vtkIdType k = 0; k < nz; ++k) {
            const unsigned char* slice = src + k * sliceBytes;
            // With ny = 3 the source rows are taken as 2, 1, 0 while dst only moves forward, so
            // the slices themselves keep their order.
            for (vtkIdType j = ny - 1; j >= 0; --j) {
                std::memcpy(dst, slice + j * rowBytes, size_t(rowBytes));
                dst += rowBytes;
            }
            if (this->PlaneDone(k, nz)) return;
        }
        return;
    }

    // Reducing the flags to one mode before the loop means that every plane is treated alike, even
    // if an observer changes a flag during a progress report.
    const mx::VoxelCombine mode = mx::voxelCombineFromFlags(this->BooleanToUnionSpecial, this->BooleanToUnion,
                                                            this->BooleanToDifference, this->BooleanToIntersection,
                                                            this->ReverseDifference);
    if (mode == mx::VoxelCombine::Copy) {
        for (vtkIdType k = 0; k < nz; ++k) {
            std::memcpy(dst + k * sliceBytes, src + k * sliceBytes, size_t(sliceBytes));
            if (this->PlaneDone(k, nz)) return;
        }
        return;
    }

    // The combine reads the image as single-component floats: any other image would be read
    // beyond its end, so it is refused.
    if (input->GetScalarType() != VTK_FLOAT || input->GetNumberOfScalarComponents() != 1) {
        vtkErrorMacro(<< "Export: combining needs a single-component float image, not "
                      << input->GetScalarTypeAsString() << " with " << input->GetNumberOfScalarComponents()
                      << " components");
        return;
    }
    // From here on offsets count floats, not bytes: plane is nx * ny elements, a quarter of
    // sliceBytes. The block must already hold a float grid of the same dimensions, since
    // combineVoxels merges into it.
    const float* s = reinterpret_cast<const float*>(src);
    float* d = static_cast<float*>(output);
    const vtkIdType plane = nx * ny;
    for (vtkIdType k = 0; k < nz; ++k) {
        mx::combineVoxels(mode, s + k * plane, d + k * plane, plane);
        if (this->PlaneDone(k, nz)) return;
    }
}

// ---- Callbacks for a vtkImageImport on the other side ----

void vtkMXImageExport::UpdateInformationCallback() {
    if (vtkAlgorithm* producer = this->GetInputAlgorithm()) producer->UpdateInformation();
}

// Answers 1 once per change: the time seen is kept in LastPipelineMTime, so asking again gives 0
// until the pipeline time rises. UpdatePipelineMTime must run first, or the time read would be
// that of an earlier pass.
int vtkMXImageExport::PipelineModifiedCallback() {
    if (this->GetInput() == nullptr) return 0;
    vtkDemandDrivenPipeline* ddp = vtkDemandDrivenPipeline::SafeDownCast(this->GetInputAlgorithm()->GetExecutive());
    if (ddp == nullptr) return 0;
    ddp->UpdatePipelineMTime();
    const vtkMTimeType mtime = ddp->GetPipelineMTime();
    if (mtime > this->LastPipelineMTime) {
        this->LastPipelineMTime = mtime;
        return 1;
    }
    return 0;
}

// Unlike GetPointerToData this does not ask for the whole extent, so a request made earlier
// through PropagateUpdateExtentCallback still counts.
void vtkMXImageExport::UpdateDataCallback() {
    if (vtkAlgorithm* producer = this->GetInputAlgorithm()) producer->Update();
}

int* vtkMXImageExport::WholeExtentCallback() { return this->GetDataExtent(); }

double* vtkMXImageExport::SpacingCallback() { return this->GetDataSpacing(); }

double* vtkMXImageExport::OriginCallback() { return this->GetDataOrigin(); }

double* vtkMXImageExport::DirectionCallback() { return this->GetDataDirection(); }

// These are the type names a vtkImageImport understands. A type outside the list, such as long
// long, ends in the default branch, and a missing input gives double although GetDataScalarType
// then says unsigned char.
const char* vtkMXImageExport::ScalarTypeCallback() {
    if (this->GetInput() == nullptr) return "double";
    switch (this->GetDataScalarType()) {
    case VTK_DOUBLE: return "double";
    case VTK_FLOAT: return "float";
    case VTK_LONG: return "long";
    case VTK_UNSIGNED_LONG: return "unsigned long";
    case VTK_INT: return "int";
    case VTK_UNSIGNED_INT: return "unsigned int";
    case VTK_SHORT: return "short";
    case VTK_UNSIGNED_SHORT: return "unsigned short";
    case VTK_CHAR: return "char";
    case VTK_UNSIGNED_CHAR: return "unsigned char";
    case VTK_SIGNED_CHAR: return "signed char";
    default: return "<unsupported>";
    }
}

int vtkMXImageExport::NumberOfComponentsCallback() { return this->GetDataNumberOfScalarComponents(); }

// The six values must be stored as the update extent before the producer passes the request
// upstream; in the other order upstream would still see the previous request.
void vtkMXImageExport::PropagateUpdateExtentCallback(int* extent) {
    vtkAlgorithm* producer = this->GetInputAlgorithm();
    if (producer == nullptr) return;
    this->GetInputInformation()->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent, 6);
    producer->PropagateUpdateExtent();
}

// Gives the extent the image holds now, which can be smaller than the whole extent after a partial
// request. It describes the memory that BufferPointerCallback returns, so both belong after
// UpdateDataCallback.
int* vtkMXImageExport::DataExtentCallback() {
    static int defaultExtent[6] = {0, 0, 0, 0, 0, 0};
    vtkImageData* input = this->GetInput();
    return input ? input->GetExtent() : defaultExtent;
}

// The importer gets the image's own scalars, not a copy, so that image has to stay alive while
// they are in use.
void* vtkMXImageExport::BufferPointerCallback() {
    vtkImageData* input = this->GetInput();
    return input ? input->GetScalarPointer() : nullptr;
}

// A plain function pointer cannot carry an object, so userData brings it in. The functions here
// call the virtual callbacks, which lets a subclass override take effect without replacing any
// pointer.
void vtkMXImageExport::UpdateInformationCallbackFunction(void* userData) {
    static_cast<vtkMXImageExport*>(userData)->UpdateInformationCallback();
}
int vtkMXImageExport::PipelineModifiedCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->PipelineModifiedCallback();
}
int* vtkMXImageExport::WholeExtentCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->WholeExtentCallback();
}
double* vtkMXImageExport::SpacingCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->SpacingCallback();
}
double* vtkMXImageExport::OriginCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->OriginCallback();
}
double* vtkMXImageExport::DirectionCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->DirectionCallback();
}
const char* vtkMXImageExport::ScalarTypeCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->ScalarTypeCallback();
}
int vtkMXImageExport::NumberOfComponentsCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->NumberOfComponentsCallback();
}
void vtkMXImageExport::PropagateUpdateExtentCallbackFunction(void* userData, int* extent) {
    static_cast<vtkMXImageExport*>(userData)->PropagateUpdateExtentCallback(extent);
}
void vtkMXImageExport::UpdateDataCallbackFunction(void* userData) {
    static_cast<vtkMXImageExport*>(userData)->UpdateDataCallback();
}
int* vtkMXImageExport::DataExtentCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->DataExtentCallback();
}
void* vtkMXImageExport::BufferPointerCallbackFunction(void* userData) {
    return static_cast<vtkMXImageExport*>(userData)->BufferPointerCallback();
}

// The addresses handed out by these getters are the same for every exporter; the
// GetCallbackUserData value passed along selects the instance, so an importer needs both.
vtkMXImageExport::UpdateInformationCallbackType vtkMXImageExport::GetUpdateInformationCallback() const {
    return &vtkMXImageExport::UpdateInformationCallbackFunction;
}
vtkMXImageExport::PipelineModifiedCallbackType vtkMXImageExport::GetPipelineModifiedCallback() const {
    return &vtkMXImageExport::PipelineModifiedCallbackFunction;
}
vtkMXImageExport::WholeExtentCallbackType vtkMXImageExport::GetWholeExtentCallback() const {
    return &vtkMXImageExport::WholeExtentCallbackFunction;
}
vtkMXImageExport::SpacingCallbackType vtkMXImageExport::GetSpacingCallback() const {
    return &vtkMXImageExport::SpacingCallbackFunction;
}
vtkMXImageExport::OriginCallbackType vtkMXImageExport::GetOriginCallback() const {
    return &vtkMXImageExport::OriginCallbackFunction;
}
vtkMXImageExport::DirectionCallbackType vtkMXImageExport::GetDirectionCallback() const {
    return &vtkMXImageExport::DirectionCallbackFunction;
}
vtkMXImageExport::ScalarTypeCallbackType vtkMXImageExport::GetScalarTypeCallback() const {
    return &vtkMXImageExport::ScalarTypeCallbackFunction;
}
vtkMXImageExport::NumberOfComponentsCallbackType vtkMXImageExport::GetNumberOfComponentsCallback() const {
    return &vtkMXImageExport::NumberOfComponentsCallbackFunction;
}
vtkMXImageExport::PropagateUpdateExtentCallbackType vtkMXImageExport::GetPropagateUpdateExtentCallback() const {
    return &vtkMXImageExport::PropagateUpdateExtentCallbackFunction;
}
vtkMXImageExport::UpdateDataCallbackType vtkMXImageExport::GetUpdateDataCallback() const {
    return &vtkMXImageExport::UpdateDataCallbackFunction;
}
vtkMXImageExport::DataExtentCallbackType vtkMXImageExport::GetDataExtentCallback() const {
    return &vtkMXImageExport::DataExtentCallbackFunction;
}
vtkMXImageExport::BufferPointerCallbackType vtkMXImageExport::GetBufferPointerCallback() const {
    return &vtkMXImageExport::BufferPointerCallbackFunction;
}
