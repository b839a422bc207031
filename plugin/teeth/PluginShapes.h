#pragma once
// The tooth shapes of a bundle: where its shape resources are (the folder "teeth"), and the cache
// of the plug-in's bundle that the 3D teeth read their shapes from for the whole process.
//
// Any thread.
#include "plugin/teeth/logic/TeethShapes.h"

namespace platform {
class Bundle;
}

namespace mx::teeth {

// Finds "teeth/<name>.stl" in `bundle` (which must outlive the resolver).
ShapeCache::Resolver shapeResolver(const platform::Bundle& bundle);
// The cache of the plug-in's bundle.
ShapeCache& pluginShapes();

}  // namespace mx::teeth
