// The slice interval check of the run's 2D viewer and its offer to rebuild an unevenly spaced
// series, before the CPR window opens.
#include "host/viewer/ViewerController.h"
#include "host/widgets/WaitRendering.h"
#include "platform/Alerts.h"
#include "platform/QtLog.h"
#include "plugin/cpr/ViewerControllerMXAdd.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"

namespace mx {

using hub::L;

// Asks only when there is a 2D viewer and its interval check fails; otherwise it returns without a
// word. The question is modal, so the rebuild has ended, well or not, when this returns.
void MaxillonPluginFilter::_checkPixInterval() {
    ViewerController* viewer = viewerController;
    if (!viewer || ViewerControllerMXAdd(viewer).mx_checkPixInterval()) return;
    platform::AlertSpec spec;
    spec.messageText = L(QStringLiteral("Warning! Slice interval is varying"));
    spec.informativeText = L(QStringLiteral(
        "This will produce distortion in 3D representations and in measurements.\n\nDo you want to fix the slice interval now?"));
    spec.buttons = QStringList{L(QStringLiteral("Fix")), L(QStringLiteral("Ignore"))};
    // "Fix" is the first button; with any other response the series stays as it is.
    if (platform::Alert::runModal(spec).response != platform::AlertFirstButton) return;
    QString failure;
    if (!_changePixData(&failure)) {
        _alertChangePixDataError(failure);
        platform::logError(QStringLiteral("_changePixData error"));
    }
}

// Resamples into new containers, hands them to the viewer, then repeats the interval check on the
// result. Without a viewer it returns false and leaves failure untouched.
bool MaxillonPluginFilter::_changePixData(QString* failure) {
    ViewerController* viewer = viewerController;
    if (!viewer) return false;
    auto pixArray = std::make_shared<DCMPixList>();
    ViewerControllerMXAdd::FileList fileArray;
    std::shared_ptr<PixelData> data;
    WaitRendering wait(L(QStringLiteral("Computing New Data...")));
    wait.showWindow();
    ViewerControllerMXAdd extension(viewer);
    bool result = false;
    QString reason;
    if (extension.mx_resampleDataInPixArray(pixArray, fileArray, data, &reason)) {
        // fileArray is moved from here and must not be read afterwards.
        if (viewer->changeImageData(pixArray, std::move(fileArray), data, true)) {
            // The viewer has already accepted the rebuilt series here, so false means that the
            // spacing still fails the check, not that the old series was kept.
            result = extension.mx_checkPixInterval();
            if (!result) platform::logError(QStringLiteral("ChangePixData wrong fixed"));
        } else {
            reason = QStringLiteral("the viewer refused the rebuilt series");
            platform::logError(QStringLiteral("_changePixData error : the viewer refused the rebuilt series"));
        }
    } else {
        platform::logError(QStringLiteral("_changePixData error : mx_resampleDataInPixArray error"));
    }
    // Written only on failure, and a caller may pass null.
    if (!result && failure) *failure = reason;
    wait.close();
    return result;
}

}  // namespace mx
