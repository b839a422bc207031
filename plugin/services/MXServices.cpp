// The registered implementations of the subsystems' services. The pointers are constant-initialised,
// so a subsystem may register from a static initialiser of its own source.
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXCprServices.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXImplantServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXTeethServices.h"

namespace mx {

namespace {
MXCprServices* cprServices = nullptr;
MXGuideServices* guideServices = nullptr;
MXImplantServices* implantServices = nullptr;
MXModelServices* modelServices = nullptr;
MXTeethServices* teethServices = nullptr;
MXAnalysisServices* analysisServices = nullptr;
}  // namespace

MXCprServices* MXCprServices::shared() { return cprServices; }
void MXCprServices::setShared(MXCprServices* services) { cprServices = services; }

MXGuideServices* MXGuideServices::shared() { return guideServices; }
void MXGuideServices::setShared(MXGuideServices* services) { guideServices = services; }

MXImplantServices* MXImplantServices::shared() { return implantServices; }
void MXImplantServices::setShared(MXImplantServices* services) { implantServices = services; }

MXModelServices* MXModelServices::shared() { return modelServices; }
void MXModelServices::setShared(MXModelServices* services) { modelServices = services; }

MXTeethServices* MXTeethServices::shared() { return teethServices; }
void MXTeethServices::setShared(MXTeethServices* services) { teethServices = services; }

MXAnalysisServices* MXAnalysisServices::shared() { return analysisServices; }
void MXAnalysisServices::setShared(MXAnalysisServices* services) { analysisServices = services; }

}  // namespace mx
