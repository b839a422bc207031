#include "plugin/guide/GuidePreview.h"

#include "plugin/core/MXLog.h"

namespace mx::guide {

Preview::Preview(SRView* view) : view_(view) {}

void Preview::generate(bool) { logNotAvailableYet("Preview::generate"); }

vtkSmartPointer<vtkPolyData> Preview::archFromCurrentNodes(bool) {
    logNotAvailableYet("Preview::archFromCurrentNodes");
    return nullptr;
}

void Preview::updateInfo() { logNotAvailableYet("Preview::updateInfo"); }

UndercutOptions Preview::undercutOptions(SRView*) { return {}; }

}  // namespace mx::guide
