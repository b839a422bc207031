// The registered implementations of the subsystems' services. The pointers are constant-initialised,
// so a subsystem may register from a static initialiser of its own source.
#include "plugin/services/MXAnalysisServices.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/services/MXTeethServices.h"

namespace mx {

namespace {
MXGuideServices* guideServices = nullptr;
MXModelServices* modelServices = nullptr;
MXTeethServices* teethServices = nullptr;
MXAnalysisServices* analysisServices = nullptr;
}  // namespace

MXGuideServices* MXGuideServices::shared() { return guideServices; }
void MXGuideServices::setShared(MXGuideServices* services) { guideServices = services; }

MXModelServices* MXModelServices::shared() { return modelServices; }
void MXModelServices::setShared(MXModelServices* services) { modelServices = services; }

MXTeethServices* MXTeethServices::shared() { return teethServices; }
void MXTeethServices::setShared(MXTeethServices* services) { teethServices = services; }

MXAnalysisServices* MXAnalysisServices::shared() { return analysisServices; }
void MXAnalysisServices::setShared(MXAnalysisServices* services) { analysisServices = services; }

}  // namespace mx
