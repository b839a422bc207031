#include "plugin/services/MXModelOutlines.h"

#include <utility>

namespace mx::services {

namespace {

ModelOutlines::Provider& provider() {
    static ModelOutlines::Provider instance;
    return instance;
}

}  // namespace

void ModelOutlines::setProvider(Provider p) { provider() = std::move(p); }

void ModelOutlines::whenReady(Ready ready) {
    if (!ready) return;
    // A copy: the provider may replace itself while it runs.
    const Provider current = provider();
    if (current)
        current(std::move(ready));
    else
        ready();
}

ModelOutlines::Scope::Scope() : saved_(provider()) {}

ModelOutlines::Scope::~Scope() { provider() = std::move(saved_); }

}  // namespace mx::services
