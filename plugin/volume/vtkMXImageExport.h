#pragma once
// vtkMXImageExport: exports the scalars of a VTK image into a memory block that the caller owns,
// with the interface of VTK's image exporter (the callbacks a vtkImageImport connects to), and can
// instead merge a single-component float image voxel by voxel into a float voxel grid that the
// block already holds: union, special union (marks overlap as 2001), difference in either
// direction, intersection.
//
// Use: New(); SetInputData / SetInputConnection; ImageLowerLeftOn(); Update(); set the combine
// flags; Export(grid).
//
// Long writes go plane by plane: after each plane the exporter reports progress and stops when
// AbortExecute has been set (for example by a progress observer).
#include <vtkImageAlgorithm.h>

class vtkImageData;

class vtkMXImageExport : public vtkImageAlgorithm {
public:
    static vtkMXImageExport* New();
    vtkTypeMacro(vtkMXImageExport, vtkImageAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // Bytes of the input's whole extent: x size * y size * z size * scalar size * components.
    vtkIdType GetDataMemorySize();

    // Dimensions of the input's whole extent.
    void GetDataDimensions(int* ptr);
    int* GetDataDimensions() VTK_SIZEHINT(3) {
        this->GetDataDimensions(this->DataDimensions);
        return this->DataDimensions;
    }

    int GetDataNumberOfScalarComponents();
    int GetDataScalarType();
    const char* GetDataScalarTypeAsString() { return vtkImageScalarTypeNameMacro(this->GetDataScalarType()); }

    int* GetDataExtent() VTK_SIZEHINT(6);
    void GetDataExtent(int* ptr);
    double* GetDataSpacing() VTK_SIZEHINT(3);
    void GetDataSpacing(double* ptr);
    double* GetDataOrigin() VTK_SIZEHINT(3);
    void GetDataOrigin(double* ptr);
    double* GetDataDirection() VTK_SIZEHINT(9);
    void GetDataDirection(double* ptr);

    // The image on input port 0, or null.
    vtkImageData* GetInput();

    // 1 (default): rows in the image's own order. 0: the rows of each slice last row first.
    vtkBooleanMacro(ImageLowerLeft, vtkTypeBool);
    vtkGetMacro(ImageLowerLeft, vtkTypeBool);
    vtkSetMacro(ImageLowerLeft, vtkTypeBool);

    // Combine flags; the first one set in this order decides: special union, union, difference,
    // intersection. ReverseDifference only has effect together with BooleanToDifference.
    vtkBooleanMacro(BooleanToUnionSpecial, vtkTypeBool);
    vtkGetMacro(BooleanToUnionSpecial, vtkTypeBool);
    vtkSetMacro(BooleanToUnionSpecial, vtkTypeBool);
    vtkBooleanMacro(BooleanToUnion, vtkTypeBool);
    vtkGetMacro(BooleanToUnion, vtkTypeBool);
    vtkSetMacro(BooleanToUnion, vtkTypeBool);
    vtkBooleanMacro(BooleanToDifference, vtkTypeBool);
    vtkGetMacro(BooleanToDifference, vtkTypeBool);
    vtkSetMacro(BooleanToDifference, vtkTypeBool);
    vtkBooleanMacro(BooleanToIntersection, vtkTypeBool);
    vtkGetMacro(BooleanToIntersection, vtkTypeBool);
    vtkSetMacro(BooleanToIntersection, vtkTypeBool);
    vtkBooleanMacro(ReverseDifference, vtkTypeBool);
    vtkGetMacro(ReverseDifference, vtkTypeBool);
    vtkSetMacro(ReverseDifference, vtkTypeBool);

    void SetExportVoidPointer(void*);
    void* GetExportVoidPointer() { return this->ExportVoidPointer; }

    // Writes (or, with a combine flag, merges) the input into the block.
    void Export() { this->Export(this->ExportVoidPointer); }
    virtual void Export(void*);

    // Brings the input up to date and returns its scalar pointer; null without input.
    void* GetPointerToData();

    // The user data handed to the callbacks: the exporter itself.
    void* GetCallbackUserData();

    typedef void (*UpdateInformationCallbackType)(void*);
    typedef int (*PipelineModifiedCallbackType)(void*);
    typedef int* (*WholeExtentCallbackType)(void*);
    typedef double* (*SpacingCallbackType)(void*);
    typedef double* (*OriginCallbackType)(void*);
    typedef double* (*DirectionCallbackType)(void*);
    typedef const char* (*ScalarTypeCallbackType)(void*);
    typedef int (*NumberOfComponentsCallbackType)(void*);
    typedef void (*PropagateUpdateExtentCallbackType)(void*, int*);
    typedef void (*UpdateDataCallbackType)(void*);
    typedef int* (*DataExtentCallbackType)(void*);
    typedef void* (*BufferPointerCallbackType)(void*);

    UpdateInformationCallbackType GetUpdateInformationCallback() const;
    PipelineModifiedCallbackType GetPipelineModifiedCallback() const;
    WholeExtentCallbackType GetWholeExtentCallback() const;
    SpacingCallbackType GetSpacingCallback() const;
    OriginCallbackType GetOriginCallback() const;
    DirectionCallbackType GetDirectionCallback() const;
    ScalarTypeCallbackType GetScalarTypeCallback() const;
    NumberOfComponentsCallbackType GetNumberOfComponentsCallback() const;
    PropagateUpdateExtentCallbackType GetPropagateUpdateExtentCallback() const;
    UpdateDataCallbackType GetUpdateDataCallback() const;
    DataExtentCallbackType GetDataExtentCallback() const;
    BufferPointerCallbackType GetBufferPointerCallback() const;

protected:
    vtkMXImageExport();
    ~vtkMXImageExport() override;

    // Nothing to produce: the exporter has no output port.
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

    virtual void UpdateInformationCallback();
    virtual int PipelineModifiedCallback();
    virtual void UpdateDataCallback();
    virtual int* WholeExtentCallback();
    virtual double* SpacingCallback();
    virtual double* OriginCallback();
    virtual double* DirectionCallback();
    virtual const char* ScalarTypeCallback();
    virtual int NumberOfComponentsCallback();
    virtual void PropagateUpdateExtentCallback(int*);
    virtual int* DataExtentCallback();
    virtual void* BufferPointerCallback();

    vtkTypeBool BooleanToUnionSpecial;
    vtkTypeBool BooleanToUnion;
    vtkTypeBool BooleanToDifference;
    vtkTypeBool BooleanToIntersection;
    vtkTypeBool ReverseDifference;
    vtkTypeBool ImageLowerLeft;
    int DataDimensions[3];
    void* ExportVoidPointer;
    vtkMTimeType LastPipelineMTime;

private:
    vtkMXImageExport(const vtkMXImageExport&) = delete;
    void operator=(const vtkMXImageExport&) = delete;

    // Reports progress for plane k of n and answers whether the export should stop.
    bool PlaneDone(vtkIdType k, vtkIdType n);

    static void UpdateInformationCallbackFunction(void*);
    static int PipelineModifiedCallbackFunction(void*);
    static int* WholeExtentCallbackFunction(void*);
    static double* SpacingCallbackFunction(void*);
    static double* OriginCallbackFunction(void*);
    static double* DirectionCallbackFunction(void*);
    static const char* ScalarTypeCallbackFunction(void*);
    static int NumberOfComponentsCallbackFunction(void*);
    static void PropagateUpdateExtentCallbackFunction(void*, int*);
    static void UpdateDataCallbackFunction(void*);
    static int* DataExtentCallbackFunction(void*);
    static void* BufferPointerCallbackFunction(void*);
};
