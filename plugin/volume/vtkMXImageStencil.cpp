/*
 * Builds an output image by cutting each row at the edges of a stencil and choosing a source for
 * each span. With a background image, voxels inside take the input and those outside the
 * background; without one, the input's values are not used and the output is a mask, 0 inside and
 * the background colour outside. ReverseStencil swaps the sides. RequestData resets the shared
 * abort flag and lets the superclass split the work; ThreadedRequestData checks the inputs for its
 * piece and picks the scalar type, and stencilExecute fills the piece, polling CheckAbort.
 */
#include "plugin/volume/vtkMXImageStencil.h"

#include <vtkExecutive.h>
#include <vtkImageData.h>
#include <vtkImageStencilData.h>
#include <vtkImageStencilIterator.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <vector>

vtkStandardNewMacro(vtkMXImageStencil);

vtkMXImageStencil::vtkMXImageStencil() : ReverseStencil(0), BackgroundColor{1, 1, 1, 1} {
    this->SetNumberOfInputPorts(3);
}

vtkMXImageStencil::~vtkMXImageStencil() = default;

void vtkMXImageStencil::SetStencilData(vtkImageStencilData* stencil) { this->SetInputData(2, stencil); }

vtkImageStencilData* vtkMXImageStencil::GetStencil() {
    if (this->GetNumberOfInputConnections(2) < 1) return nullptr;
    return vtkImageStencilData::SafeDownCast(this->GetExecutive()->GetInputData(2, 0));
}

void vtkMXImageStencil::SetBackgroundInputData(vtkImageData* input) { this->SetInputData(1, input); }

vtkImageData* vtkMXImageStencil::GetBackgroundInput() {
    if (this->GetNumberOfInputConnections(1) < 1) return nullptr;
    return vtkImageData::SafeDownCast(this->GetExecutive()->GetInputData(1, 0));
}

int vtkMXImageStencil::FillInputPortInformation(int port, vtkInformation* info) {
    if (port == 2) {
        info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkImageStencilData");
        info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
    } else if (port == 1) {
        info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkImageData");
        info->Set(vtkAlgorithm::INPUT_IS_OPTIONAL(), 1);
    } else {
        info->Set(vtkAlgorithm::INPUT_REQUIRED_DATA_TYPE(), "vtkImageData");
    }
    return 1;
}

void vtkMXImageStencil::PrintSelf(ostream& os, vtkIndent indent) {
    this->Superclass::PrintSelf(os, indent);
    os << indent << "Stencil: " << this->GetStencil() << "\n";
    os << indent << "ReverseStencil: " << (this->ReverseStencil ? "On\n" : "Off\n");
    os << indent << "BackgroundInput: " << this->GetBackgroundInput() << "\n";
    os << indent << "BackgroundValue: " << this->BackgroundColor[0] << "\n";
    os << indent << "BackgroundColor: (" << this->BackgroundColor[0] << ", " << this->BackgroundColor[1] << ", "
       << this->BackgroundColor[2] << ", " << this->BackgroundColor[3] << ")\n";
}

// Called from several threads at once. AbortRequested is atomic and guards no other data, so
// relaxed order is enough; once one thread has set it, later polls stop without asking AbortCheck.
// AbortCheck itself is called without a lock and has to cope with simultaneous calls.
bool vtkMXImageStencil::CheckAbort() {
    if (this->AbortRequested.load(std::memory_order_relaxed) || this->GetAbortExecute()) return true;
    if (this->AbortCheck && this->AbortCheck()) {
        this->AbortRequested.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

int vtkMXImageStencil::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                   vtkInformationVector* outputVector) {
    // Cleared before the pieces start, or a request from the previous run would stop this one at
    // once.
    this->AbortRequested.store(false, std::memory_order_relaxed);
    const int result = this->Superclass::RequestData(request, inputVector, outputVector);
    // Passed on only after the superclass has returned, outside the pieces' own code. An abort
    // does not change the result, so a caller has to look at AbortExecute to learn that the output
    // may be incomplete.
    if (this->AbortRequested.load(std::memory_order_relaxed)) this->SetAbortExecute(1);
    return result;
}

namespace {

// One background colour component as a value of T: as it is for floating types, rounded half up
// for integer types and held within the type's range (a value outside it has no defined
// conversion).
template <class T>
T backgroundComponent(double colour) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(colour);
    } else {
        // NaN fails both range tests below and would reach the cast, so it becomes 0 first.
        if (std::isnan(colour)) return T(0);
        const double rounded = std::floor(colour + 0.5);
        if (rounded <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
        // The equality matters for 64-bit types, whose maximum rounds up as a double to a value
        // the cast cannot take. For unsigned char, 2.5 gives 3, -4 gives 0 and 300 gives 255.
        if (rounded >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(rounded);
    }
}

// Fills [begin, end) with copies of a pixel of c components.
template <class T>
void fillSpan(T* begin, T* end, const T* pixel, int c) {
    if (c == 1) {
        const T v = pixel[0];
        for (T* p = begin; p < end; ++p) *p = v;
        return;
    }
    for (T* p = begin; p < end; p += c)
        for (int i = 0; i < c; ++i) p[i] = pixel[i];
}

template <class T>
void stencilExecute(vtkMXImageStencil* self, vtkImageData* inData, vtkImageData* background, vtkImageData* outData,
                    vtkImageStencilData* stencil, int extent[6], int id) {
    const bool reverse = self->GetReverseStencil() != 0;
    const int c = outData->GetNumberOfScalarComponents();

    // Without a stencil this iterator yields one whole row per span, while outIter breaks the same
    // rows where the stencil begins or ends.
    vtkImageStencilIterator<T> inIter(inData, nullptr, extent);
    vtkImageStencilIterator<T> bgIter;
    if (background) bgIter.Initialize(background, nullptr, extent);
    vtkImageStencilIterator<T> outIter(outData, stencil, extent, self, id);

    std::vector<T> backgroundPixel;
    std::vector<T> foregroundPixel;
    if (!background) {
        backgroundPixel.assign(size_t(c), T(0));
        foregroundPixel.assign(size_t(c), T(0));
        const double* colour = self->GetBackgroundColor();
        // The colour has four entries, so components from the fifth on keep the 0 assigned above.
        for (int i = 0; i < c && i < 4; ++i) backgroundPixel[size_t(i)] = backgroundComponent<T>(colour[i]);
    }

    // One below the first z, so the first row already counts as a new plane and polls before
    // writing.
    int currentPlane = extent[4] - 1;
    while (!outIter.IsAtEnd() && !inIter.IsAtEnd()) {
        // Every piece polls for an abort at the start of each plane it writes.
        const int z = outIter.GetIndex()[2];
        if (z != currentPlane) {
            currentPlane = z;
            if (self->CheckAbort()) return;
        }
        // One input row; the output row is cut into spans wholly inside or wholly outside.
        T* inPtr = inIter.BeginSpan();
        const T* inRowEnd = inIter.EndSpan();
        T* bgPtr = background ? bgIter.BeginSpan() : nullptr;
        while (inPtr < inRowEnd && !outIter.IsAtEnd()) {
            T* outPtr = outIter.BeginSpan();
            T* outEnd = outIter.EndSpan();
            // Counts values, not pixels. For a row of 10 pixels with c = 3 and a stencil over
            // pixels 2..5, the spans are 6, 12 and 12 values, adding up to the 30 of the input
            // row.
            const std::ptrdiff_t length = outEnd - outPtr;
            // The != acts as an exclusive or: inside without reverse and outside with reverse both
            // select the input side.
            const bool fromInput = outIter.IsInStencil() != reverse;
            if (background) {
                const T* source = fromInput ? inPtr : bgPtr;
                for (std::ptrdiff_t i = 0; i < length; ++i) outPtr[i] = source[i];
                bgPtr += length;
            } else {
                fillSpan(outPtr, outEnd, fromInput ? foregroundPixel.data() : backgroundPixel.data(), c);
            }
            inPtr += length;
            outIter.NextSpan();
        }
        inIter.NextSpan();
        if (background) bgIter.NextSpan();
    }
}

}  // namespace

void vtkMXImageStencil::ThreadedRequestData(vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector*,
                                            vtkImageData*** inData, vtkImageData** outData, int extent[6], int id) {
    vtkImageData* input = inData[0][0];
    vtkImageData* output = outData[0];
    vtkImageData* background = this->GetNumberOfInputConnections(1) > 0 ? inData[1][0] : nullptr;
    vtkImageStencilData* stencil = this->GetStencil();

    if (background) {
        // A mismatch must stop here, since stencilExecute reads both images as the same T with the
        // same component count. Every piece returns unwritten, but only piece 0 reports, which
        // avoids repeated messages.
        if (background->GetScalarType() != input->GetScalarType()) {
            if (id == 0) {
                vtkErrorMacro("Execute: BackgroundInput ScalarType " << background->GetScalarType()
                                                                     << ", must match Input ScalarType "
                                                                     << input->GetScalarType());
            }
            return;
        }
        if (background->GetNumberOfScalarComponents() != input->GetNumberOfScalarComponents()) {
            if (id == 0) {
                vtkErrorMacro("Execute: BackgroundInput NumberOfScalarComponents "
                              << background->GetNumberOfScalarComponents()
                              << ", must match Input NumberOfScalarComponents "
                              << input->GetNumberOfScalarComponents());
            }
            return;
        }
        int wholeExtent0[6];
        int wholeExtent1[6];
        inputVector[0]->GetInformationObject(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), wholeExtent0);
        inputVector[1]->GetInformationObject(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), wholeExtent1);
        // Both images are walked over the same piece extent, so 0..63 against 0..62 on an axis is
        // refused, even for a piece that would fit both.
        for (int i = 0; i < 6; ++i) {
            if (wholeExtent0[i] != wholeExtent1[i]) {
                if (id == 0) vtkErrorMacro("Execute: BackgroundInput must have the same WholeExtent as the Input");
                return;
            }
        }
    }

    switch (input->GetScalarType()) {
        vtkTemplateMacro(stencilExecute<VTK_TT>(this, input, background, output, stencil, extent, id));
    default:
        vtkErrorMacro("Execute: Unknown ScalarType");
        return;
    }
}
