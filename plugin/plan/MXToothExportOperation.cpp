#include "plugin/plan/MXToothExportOperation.h"

namespace mx {

void MXToothExportOperation::setSubtractModel(bool value) { subtractModel_ = value; }

void MXToothExportOperation::setSubtractStudyModel(bool value) {
    // One model is subtracted: the working model or the wax-up model.
    subtractStudyModel_ = value;
    subtractWaxUpModel_ = !value;
}

void MXToothExportOperation::subtractTheOnlyModel(bool hasWorkingModel, bool hasWaxUpModel) {
    if (hasWorkingModel != hasWaxUpModel) setSubtractStudyModel(hasWorkingModel);
}

void MXToothExportOperation::setSubtractScrewAccessHole(bool value) { subtractScrewAccessHole_ = value; }

void MXToothExportOperation::setAddGum(bool value) {
    // The mesh mode cannot unite the gum bar.
    addGum_ = value && !useVtkBoolean_;
}

void MXToothExportOperation::setAddConnectors(bool value) {
    addConnectors_ = value;
    if (value) useVtkBoolean_ = false;
}

void MXToothExportOperation::setUseVtkBoolean(bool value) {
    useVtkBoolean_ = value;
    if (value) {
        subtractScrewAccessHole_ = false;
        addGum_ = false;
        addConnectors_ = false;
    }
}

}  // namespace mx
