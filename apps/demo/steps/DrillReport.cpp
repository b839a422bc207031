// The drill report of the plan's implants.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "apps/demo/steps/Demo.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/ModelsExport.h"
#include "plugin/models/SRViewMXModels.h"

namespace mxdemo {

// Exports the drill report of the planned implants as a PDF and, where poppler's pdftoppm is
// installed, renders it to a PNG. The export works on the 3D view, so that window is opened first
// if there is none. The old report is removed beforehand, which makes the file's existence the
// proof of success.
bool writeDrillReport(Demo& demo, const QDir& out) {
    say(QStringLiteral("6c. The drill report of the plan's implants"));
    const QString report = out.filePath(QStringLiteral("drill-report.pdf"));
    QFile::remove(report);
    if (!demo.filter->getSRView()) {
        demo.filter->view3DWindow().openSRViewer();
        settle();
    }
    if (SRView* view = demo.filter->getSRView()) mx::models::Export(view).exportDrillGuideReportToPath(report);
    if (!QFile::exists(report)) {
        say(QStringLiteral("  *** no drill report: %1").arg(report));
        return false;
    }
    say(QStringLiteral("  report: %1").arg(report));
    // The picture is an extra: without the tool the step still succeeds, as the report itself has
    // been written.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) return true;
    const QString picture = out.filePath(QStringLiteral("drill-report"));
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), report, picture});
    say(QStringLiteral("  picture: %1.png").arg(picture));
    return true;
}

}  // namespace mxdemo
