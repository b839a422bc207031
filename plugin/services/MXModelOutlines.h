#pragma once
// Whether the section outlines of the imported models are complete. The outlines of a model along
// the arch are cut in the background (a few seconds after a model appears or the 3D view opens);
// until a build ends, a section shows no cached outline. Work that pictures many sections in a row
// (the JPEG export) asks to be called back once every build has ended, so that its pictures do not
// depend on how far the builds had gone.
//
// The 3D view provides the answer: it starts the builds that are missing and calls back when none
// runs. Without a provider (no 3D view in this run) the call back comes at once. Main thread only.
#include <functional>

namespace mx::services {

class ModelOutlines {
public:
    using Ready = std::function<void()>;
    using Provider = std::function<void(Ready ready)>;

    // Replaces the provider (an empty function removes it).
    static void setProvider(Provider provider);
    // Calls `ready` once the outlines are complete: at once, or later on the main thread.
    static void whenReady(Ready ready);

    // Keeps the provider of the moment and puts it back when it ends (tests swap it).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Provider saved_;
    };
};

}  // namespace mx::services
