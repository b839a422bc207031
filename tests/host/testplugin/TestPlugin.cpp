// A minimal plug-in library for the plug-in manager tests: it counts its calls in environment-free
// globals that the test reads back through the filter's interface.
#include <QString>

#include "host/plugins/PluginFilter.h"

namespace {

class RecordingFilter : public PluginFilter {
public:
    void initPlugin() override { ++initCount; }
    long filterImage(const QString& menuName) override {
        lastMenuName = menuName;
        ++startCount;
        return viewerController ? 0 : 7;
    }
    bool handleEvent(const platform::Event&, QObject* viewer) override { return viewer != nullptr; }

    int initCount = 0;
    int startCount = 0;
    QString lastMenuName;
};

}  // namespace

// Reads the counters of a filter made by this library (the test cannot see the class).
extern "C" __attribute__((visibility("default"))) void mx_testPluginCounters(PluginFilter* filter, int* init, int* start,
                                                                             QString* menu) {
    auto* f = static_cast<RecordingFilter*>(filter);
    *init = f->initCount;
    *start = f->startCount;
    *menu = f->lastMenuName;
}

extern "C" __attribute__((visibility("default"))) PluginFilter* mx_createPluginFilter() { return new RecordingFilter; }
