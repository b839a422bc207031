#pragma once
// vtkMXImageStencil: turns an image stencil into an image of the input's extent that holds one
// value on one side of the stencil and another on the other side, with the interface and ports of
// VTK's image stencil filter. With a background image it behaves as that filter does: the input
// inside the stencil, the background image outside (swapped by ReverseStencil). Without a
// background image it writes a zero pixel where the model filter would copy the input, so the
// input only supplies extent, geometry, scalar type and components and its values are never read:
// a freshly allocated image serves as input.
//
// Ports: 0 the image (required), 1 the background image (optional), 2 the stencil (optional;
// without it every voxel counts as inside).
//
// Piece 0 reports progress as VTK's stencil filter does. Every piece polls the abort check (and
// AbortExecute) once per plane and stops there when it answers true; the update then ends with
// AbortExecute set and the output partly written.
#include <vtkThreadedImageAlgorithm.h>

#include <atomic>
#include <functional>

class vtkAlgorithmOutput;
class vtkImageStencilData;

class vtkMXImageStencil : public vtkThreadedImageAlgorithm {
public:
    static vtkMXImageStencil* New();
    vtkTypeMacro(vtkMXImageStencil, vtkThreadedImageAlgorithm);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // The stencil on port 2; null when port 2 has no connection.
    virtual void SetStencilData(vtkImageStencilData* stencil);
    vtkImageStencilData* GetStencil();
    void SetStencilConnection(vtkAlgorithmOutput* outputPort) { this->SetInputConnection(2, outputPort); }

    // Swaps the roles of inside and outside.
    vtkSetMacro(ReverseStencil, vtkTypeBool);
    vtkBooleanMacro(ReverseStencil, vtkTypeBool);
    vtkGetMacro(ReverseStencil, vtkTypeBool);

    // The background image on port 1; null when port 1 has no connection.
    virtual void SetBackgroundInputData(vtkImageData* input);
    vtkImageData* GetBackgroundInput();

    // Sets all four components of the background colour.
    void SetBackgroundValue(double val) { this->SetBackgroundColor(val, val, val, val); }
    double GetBackgroundValue() { return this->BackgroundColor[0]; }

    // The first four components of the background pixel (used without a background image).
    vtkSetVector4Macro(BackgroundColor, double);
    vtkGetVector4Macro(BackgroundColor, double);

    // A check polled by every piece once per plane, from the pieces' threads (so it must be safe
    // to call concurrently); true stops the update. Not a pipeline parameter: setting it does not
    // mark the filter modified.
    void SetAbortCheck(std::function<bool()> check) { this->AbortCheck = std::move(check); }
    // True once the update should stop: AbortExecute is set or the abort check answered true.
    bool CheckAbort();

protected:
    vtkMXImageStencil();
    ~vtkMXImageStencil() override;

    void ThreadedRequestData(vtkInformation* request, vtkInformationVector** inputVector,
                             vtkInformationVector* outputVector, vtkImageData*** inData, vtkImageData** outData,
                             int extent[6], int id) override;

    int FillInputPortInformation(int port, vtkInformation* info) override;
    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

    vtkTypeBool ReverseStencil;
    double BackgroundColor[4];
    std::function<bool()> AbortCheck;
    std::atomic<bool> AbortRequested{false};

private:
    vtkMXImageStencil(const vtkMXImageStencil&) = delete;
    void operator=(const vtkMXImageStencil&) = delete;
};
