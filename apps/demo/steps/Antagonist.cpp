// The antagonist scan in model slot 2.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "host/surface/SRView.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/SRViewMXModels.h"

namespace mxdemo {

// Puts the opposing jaw's scan from the sample folder into the antagonist model slot and reads
// that jaw's tooth landmarks into demo.antagonistTeeth. A filled slot returns true at once, so
// several steps can ask for the scan without importing it twice, and the landmarks are then not
// read again. The mesh is required, but without a readable JSON file the step still succeeds and
// the tooth map stays as it was.
bool importAntagonist(Demo& demo, SRView* view) {
    mx::SRViewMXModels models(view);
    if (models.importedActorAtIndex(mx::MXImportedActorAntagonist)) return true;
    const QDir sample(demo.options.sample);
    const QString file = sample.filePath(QStringLiteral("antagonist.stl"));
    vtkSmartPointer<vtkPolyData> antagonist = QFile::exists(file) ? mx::models::Import(view).readSTLFile(file) : nullptr;
    // A missing STL leaves the pointer null, and the short circuit then keeps the null mesh from
    // reaching the import.
    if (!antagonist || !mx::models::Import(view).addImportedActorAtIndex(mx::MXImportedActorAntagonist, antagonist, false, file)) {
        say(QStringLiteral("  *** no antagonist scan (%1)").arg(file));
        return false;
    }
    QFile teeth(sample.filePath(QStringLiteral("antagonist.json")));
    if (teeth.open(QIODevice::ReadOnly))
        for (const QJsonValue& t : QJsonDocument::fromJson(teeth.readAll()).object().value(QStringLiteral("teeth")).toArray()) {
            const QJsonObject tooth = t.toObject();
            demo.antagonistTeeth[tooth.value(QStringLiteral("number")).toInt()] = {point(tooth.value(QStringLiteral("crownTip"))),
                                                                               tooth.value(QStringLiteral("mesioDistal")).toDouble()};
        }
    say(QStringLiteral("  antagonist: %1 triangles in model slot 2, %2 teeth").arg(antagonist->GetNumberOfPolys()).arg(demo.antagonistTeeth.size()));
    return true;
}

}  // namespace mxdemo
