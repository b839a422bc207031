#pragma once
// Stops a VTK filter once its caller's work is cancelled. A filter reports its progress now and then
// (vtkCommand::ProgressEvent); at each report the cancel request is asked, and once it answers true
// the filter's AbortExecute flag is raised: the filters that read it (vtkDecimatePro,
// vtkCleanPolyData, vtkClipPolyData, the stencil and export filters) stop at their next look at it,
// with an output that is to be dropped. Filters that never read the flag run to their end; their
// callers ask the cancel request again once they are done.
//
// Watches its filter while it lives (the observer is removed with it). Any thread: the request is
// asked on the thread the filter reports its progress on. Qt-free.
#include <functional>

#include <vtkSmartPointer.h>

class vtkAlgorithm;
class vtkCallbackCommand;
class vtkObject;

namespace mx {

class MXFilterAbort {
public:
    // Nothing is watched with a null filter or an empty request.
    MXFilterAbort(vtkAlgorithm* filter, std::function<bool()> cancelled);
    ~MXFilterAbort();
    MXFilterAbort(const MXFilterAbort&) = delete;
    MXFilterAbort& operator=(const MXFilterAbort&) = delete;

    // The filter was stopped, or the request answers true now: its output is to be dropped.
    bool cancelled() const;

private:
    static void onProgress(vtkObject* caller, unsigned long, void* clientData, void*);
    vtkAlgorithm* filter_ = nullptr;
    std::function<bool()> cancelled_;
    vtkSmartPointer<vtkCallbackCommand> command_;
    unsigned long tag_ = 0;
    bool stopped_ = false;
};

}  // namespace mx
