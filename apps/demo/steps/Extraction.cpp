// A premolar extracted from the working model.
#include "apps/demo/steps/Steps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include "apps/demo/steps/Demo.h"
#include "apps/demo/steps/Pictures.h"
#include "host/surface/SRView.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/teeth/TeethPlacement.h"
#include "plugin/teeth/TeethSelection.h"
#include "plugin/teeth/TeethExtraction.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mxdemo {

// Takes one premolar out of the working model and photographs the result from the occlusal side.
// An extractor is placed at the tooth's crest and selected, its preview is computed in the
// background, and only then is the extraction run. The dialogs it raises are answered from the
// shared responder, which is filled just before and cleared right after. The mesh is fetched
// before and after so that the triangle counts can be compared.
bool extraction(Demo& demo, const QDir& out) {
    say(QStringLiteral("6l. One tooth extracted from the working model"));
    SRView* view = demo.filter->getSRView();
    if (!view) return false;
    int number = 0;
    // The first candidate with a known crest wins, so lower premolars come before upper ones: with
    // crests for 35 and 14, tooth 35 is taken.
    for (int candidate : {44, 34, 45, 35, 14, 24, 15, 25})
        if (demo.crests.count(candidate)) {
            number = candidate;
            break;
        }
    if (number == 0) {
        say(QStringLiteral("  *** no premolar on the scan"));
        return false;
    }
    const N3Vector crest = demo.crests[number];
    const double at[3] = {crest.x, crest.y, crest.z};
    // The digit is appended to the text and not added to the number, so tooth 44 gives the name
    // "448".
    vtkActor* extractor = mx::teeth::Placement(view).addToothAtPoint(at, QString::number(number) + QLatin1Char('8'), true);
    if (!extractor) {
        say(QStringLiteral("  *** no extractor placed"));
        return false;
    }
    // The preview and extraction calls below take no tooth argument and work on the selected one,
    // so the selection has to come first.
    mx::teeth::Selection(view).selectToothActor(extractor);
    mx::teeth::Extraction extraction(view);
    QElapsedTimer clock;
    clock.start();
    extraction.loadExtractPreviews();
    // The extraction needs the tooth's preview: the clip of the working model and the cut of
    // the tooth from it, computed one after the other in the background.
    const bool ready = waitFor([&] { return !extraction.isExtractPreviewComputing(); }, 600000);
    extraction.selectExtractActorForSelectedTooth();
    settle();
    say(QStringLiteral("  extractor %1 on tooth %2; preview %3 (%4 s)")
            .arg(QString::number(number) + QLatin1Char('8'))
            .arg(number)
            .arg(ready ? QStringLiteral("ready") : QStringLiteral("*** not ready"))
            .arg(double(clock.elapsed()) / 1000.0, 0, 'f', 2));
    mx::SRViewMXModels models(view);
    vtkSmartPointer<vtkPolyData> before = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    const vtkIdType cellsBefore = before ? before->GetNumberOfCells() : 0;
    if (!extraction.allowedExtractForCurrentTooth()) {
        say(QStringLiteral("  *** the extraction is not allowed for this tooth"));
        return false;
    }
    const QString backup = out.filePath(QStringLiteral("scan-before-extraction.stl"));
    // A backup left from an earlier run would make the message below claim that the original was
    // kept.
    QFile::remove(backup);
    // The path answers the panel that asks where to save the original scan; with an empty one the
    // panel would be cancelled.
    demo.answers.folder = backup;
    // The guide built on the working model goes with it: the dentist agrees.
    demo.answers.yesTo = QStringLiteral("This action will delete the Drill Guide. Undo brings it back. Continue?");
    const bool extracted = extraction.extractCurrentTooth();
    // Both answers are cleared whether or not the extraction succeeded, so that later steps do not
    // agree to a deletion or save over the backup.
    demo.answers.yesTo.clear();
    demo.answers.folder.clear();
    settle();
    vtkSmartPointer<vtkPolyData> after = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    say(QStringLiteral("  %1: working model %2 -> %3 triangles%4")
            .arg(extracted ? QStringLiteral("extracted") : QStringLiteral("*** not extracted"))
            .arg(cellsBefore)
            .arg(after ? after->GetNumberOfCells() : 0)
            .arg(QFile::exists(backup) ? QStringLiteral("; the original kept as ") + backup : QString()));
    if (!extracted || !after) return false;
    const bool maxillary = mx::MXModelServices::shared()->getIsMaxillary(view);
    // The model is made opaque for the picture, and the opacity read here is put back afterwards
    // even if the picture fails.
    const double opacity = mx::SRViewMXAdd(view).getOpacityForImportedActorAtIndex(mx::MXImportedActorStudyModel);
    mx::SRViewMXAdd(view).setOpacity(1.0, mx::MXImportedActorStudyModel);
    const bool saved = occlusalPictureOf(view, {models.importedActorAtIndex(mx::MXImportedActorStudyModel)}, after, maxillary,
                                         out.filePath(QStringLiteral("extraction.png")));
    mx::SRViewMXAdd(view).setOpacity(opacity, mx::MXImportedActorStudyModel);
    return saved;
}

}  // namespace mxdemo
