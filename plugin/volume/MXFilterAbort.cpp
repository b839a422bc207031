/*
 * Ties a cancel request to a filter's progress events: the constructor registers the observer,
 * onProgress latches the stop, and the destructor unregisters. The filter is held by raw pointer
 * and must outlive this object.
 */
#include "plugin/volume/MXFilterAbort.h"

#include <vtkAlgorithm.h>
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>

#include <utility>

namespace mx {

MXFilterAbort::MXFilterAbort(vtkAlgorithm* filter, std::function<bool()> cancelled)
    : filter_(filter), cancelled_(std::move(cancelled)) {
    if (!filter_ || !cancelled_) return;
    command_ = vtkSmartPointer<vtkCallbackCommand>::New();
    command_->SetCallback(&MXFilterAbort::onProgress);
    command_->SetClientData(this);
    tag_ = filter_->AddObserver(vtkCommand::ProgressEvent, command_);
}

MXFilterAbort::~MXFilterAbort() {
    if (filter_ && command_) filter_->RemoveObserver(tag_);
}

void MXFilterAbort::onProgress(vtkObject* caller, unsigned long, void* clientData, void*) {
    auto* self = static_cast<MXFilterAbort*>(clientData);
    // Once stopped, the request is not asked again, so a later false answer cannot undo the stop.
    if (self->stopped_ || !self->cancelled_()) return;
    self->stopped_ = true;
    if (auto* filter = vtkAlgorithm::SafeDownCast(caller)) filter->SetAbortExecute(1);
}

bool MXFilterAbort::cancelled() const { return stopped_ || (cancelled_ && cancelled_()); }

}  // namespace mx
