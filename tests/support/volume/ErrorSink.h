#pragma once
// Collects the error messages a VTK object reports (its ErrorEvent) while the collector lives.
#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkObject.h>

#include <string>
#include <vector>

namespace mx::test {

struct ErrorSink {
    std::vector<std::string> messages;
    vtkNew<vtkCallbackCommand> command;
    explicit ErrorSink(vtkObject* object) {
        command->SetClientData(this);
        command->SetCallback([](vtkObject*, unsigned long, void* self, void* text) {
            static_cast<ErrorSink*>(self)->messages.emplace_back(static_cast<const char*>(text));
        });
        object->AddObserver(vtkCommand::ErrorEvent, command);
    }
    // True when a message holds `fragment`.
    bool contains(const std::string& fragment) const {
        for (const auto& m : messages)
            if (m.find(fragment) != std::string::npos) return true;
        return false;
    }
};

}  // namespace mx::test
