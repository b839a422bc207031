/*
 * Logs the end of a registry; its members drop their actor references only after that line is
 * written.
 */
#include "plugin/view3d/MXSRViewActors.h"

#include <vtkActor.h>

#include "platform/QtLog.h"

namespace mx {

MXSRViewActors::~MXSRViewActors() { platform::log(QStringLiteral("MXSRViewActors dealloc")); }

}  // namespace mx
