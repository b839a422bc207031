/*
 * Keeps one instance in a function-local static; callers change it in place.
 */
#include "plugin/models/logic/MXBooleanOperation.h"

namespace mx {

MXBooleanOperation& MXBooleanOperation::shared() {
    static MXBooleanOperation operation;
    return operation;
}

}  // namespace mx
