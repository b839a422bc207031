/*
 * Turns a shape name into its STL path; the shared cache is built on the first call, which C++
 * makes thread-safe.
 */
#include "plugin/teeth/PluginShapes.h"

#include "platform/Bundle.h"

namespace mx::teeth {

ShapeCache::Resolver shapeResolver(const platform::Bundle& bundle) {
    return [&bundle](const QString& name) {
        return bundle.pathForResource(name, QStringLiteral("stl"), QStringLiteral("teeth"), QString());
    };
}

ShapeCache& pluginShapes() {
    static ShapeCache cache(shapeResolver(platform::Bundle::plugin()));
    return cache;
}

}  // namespace mx::teeth
