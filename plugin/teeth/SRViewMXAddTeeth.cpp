// SRViewMXAdd: the wax-up and the temporary crown made from the 3D teeth.
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

void SRViewMXAdd::buildWaxUpFrom3DTooth() { logNotAvailableYet("buildWaxUpFrom3DTooth"); }

void SRViewMXAdd::loadTemporaryCrownWC() { logNotAvailableYet("loadTemporaryCrownWC"); }

}  // namespace mx
