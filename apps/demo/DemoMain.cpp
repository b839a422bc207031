// maxillon_demo: plans the sample case without a person, end to end.
//
// It opens the sample series (the phantom written by `./run`) in the 2D viewer, starts Maxillon on it
// and lets the automatic arch curve find the arch on the axial view (the arch drawn from the sample's
// known geometry takes its place only when none is found), then does what the user does: moves the
// section onto each gap of the phantom and draws the implant's axis there with the mouse, traces
// both nerve canals point by point at the canal centres, burns the drill volume of one implant
// through the transverse view's context menu, saves the plan, exports every section as JPEG into
// jpeg/ of the output folder and writes pictures of the transverse view (per implant), the
// panoramic view with the canals and implants, the workspace and the 2D viewer on the drill volume,
// the intra-oral scan before and after its matching onto the CT's teeth surface (three landmarks on
// each side at the crown tips of 47, 41 and 37, matched as the matching window's Match does),
// the drill report of the plan's implants (drill-report.pdf, with a picture of its page) and the
// surgical guide's preview: 3D tool 102 opens the guide window, whose sleeve tab gives every sleeve
// the 5 mm inner diameter of the calibrated sleeve, then picks a guide node on the matched scan at
// every present tooth; the preview arch and the sleeve rings follow once the surface volume is
// ready (guide-preview.png, seen from near above the teeth); an arch of 14 teeth on the matched scan: the teeth-path tool and seven points
// picked on the scan along its arch, from the second molar region of one side through the midline to
// the other (teeth.png).
// Then, on the arch, the wax-up, a temporary crown over an implant, the orthodontic analysis of both
// jaws, a smile line, a premolar extracted and the articulator opened. At the end it stops the run
// (which puts the voxels back and saves the plan again).
//
// With --plan3d-screenshot FILE it places the implants, adds the sample's nerve canals and saves a
// picture of the 3D planning view (--outline-screenshot FILE: and of the transverse view with the
// contours of the section plane; --clipped-screenshot FILE: and of the bone clipped by the clipping
// plane at the patient's middle height, capped).
// With --guide-screenshot FILE it matches the scan, places the implants, designs the guide's preview
// on the scan (a node on every present tooth) and saves a picture of the 3D view
// (--guide-window-screenshot FILE: and of the guide settings window the design mode opened).
// With --teeth-screenshot FILE it matches the scan, lays the arch of teeth on it along a teeth path
// picked on the scan and saves a picture of the 3D view from the occlusal side.
// With --implant-screenshot FILE it only places one implant and saves a picture of the workspace;
// --panel-screenshot FILE and --preferences-screenshot FILE add pictures of the implant information
// panel open on that implant and of the preferences window.
//
// Each step is a file of apps/demo/steps (Steps.h lists them); this file runs them in order.
//
// What `./run demo` finds in out/demo/ besides the plan, the sections' JPEGs and the pictures above:
// the guide built and exported as guide.stl with its drill report guide.pdf, the planned axes and
// hole diameters in guide-axes.json, guide.png and a section through a hole (guide-section.png), with
// the pockets of two radiographic markers; the calibration guide for a 5 mm sleeve (calibration.stl,
// calibration.pdf and their pictures); the arch's teeth laid named in the log (teeth.png); the wax-up
// of that arch in model slot 1 (waxup.stl, waxup.png); the temporary crown over the implant of the
// first gap from the crown window (TemporaryCrown.stl; crown.png, seen from the cheek's side with the
// implant and its axis under the half-transparent scan); the orthodontic analysis of every tooth from
// 5 to 5 on both jaws' scans with the phantom's opposite jaw as antagonist (bolton.png, the
// orthodontic window with its Bolton tables); a smile line along the upper front teeth
// (smile-line.png); a premolar extracted from the working model with its preview, the original saved
// as scan-before-extraction.stl (extraction.png); the articulator set from three occlusal points and
// opened by 10 degrees (articulator.png). `./run demo` checks the STLs with admesh.
#include <QApplication>
#include <QDir>
#include <QTextStream>

#include "apps/demo/steps/Steps.h"

namespace {

using namespace mxdemo;

int run(Demo& demo) {
    prepareHost(demo);
    if (!readGeometry(demo)) return 1;
    if (!loadPlugin(demo) || !openSeries(demo) || !startPlanning(demo)) return 1;
    const Options& options = demo.options;
    say(QStringLiteral("2b. The intra-oral scan of the phantom in the working-model slot (not matched yet)"));
    if (!options.out.isEmpty()) QDir().mkpath(options.out);
    // The guide rests on the matched scan: its picture needs both (without their own pictures).
    const bool guideOnly = !options.guideScreenshot.isEmpty();
    // So do the teeth: their picture needs the matched scan too.
    const bool teethOnly = !options.teethScreenshot.isEmpty() || !options.rulersScreenshot.isEmpty();
    const QString outPicture = options.out.isEmpty() ? QString() : QDir(options.out).filePath(QStringLiteral("models.png"));
    bool scanShown = (options.out.isEmpty() && !guideOnly && !teethOnly) || importScan(demo, outPicture);
    if (!options.out.isEmpty() || guideOnly || teethOnly) {
        say(QStringLiteral("2c. The scan matched onto the CT's teeth surface from three landmarks on each side"));
        scanShown = matchScan(demo, options.out.isEmpty() ? QString() : QDir(options.out).filePath(QStringLiteral("matched.png"))) && scanShown;
    }
    if ((guideOnly || teethOnly) && !scanShown) return demo.fail(QStringLiteral("the scan was not matched"));
    chooseImplantTool(demo);

    if (!options.plan3dScreenshot.isEmpty()) return planPictures(demo) ? 0 : 1;
    if (teethOnly) {
        bool ok = true;
        if (!options.teethScreenshot.isEmpty()) {
            say(QStringLiteral("3. The arch of teeth on the matched scan"));
            ok = teethArch(demo, options.teethScreenshot) && ok;
            if (!options.toothWindowScreenshot.isEmpty()) ok = toothWindowPicture(demo, options.toothWindowScreenshot) && ok;
        }
        if (!options.rulersScreenshot.isEmpty()) {
            say(QStringLiteral("3. The orthodontic rulers on both jaws"));
            ok = orthodontics(demo, QString(), options.rulersScreenshot) && ok;
        }
        demo.stop();
        return ok ? 0 : 1;
    }

    say(QStringLiteral("3. An implant at each gap of the phantom, drawn with the implant tool"));
    for (const Gap& gap : demo.gaps) {
        if (!placeImplant(demo, gap)) return demo.fail(QStringLiteral("no implant at the gap of tooth %1").arg(gap.number));
        if (!options.implantScreenshot.isEmpty()) break;
    }
    if (guideOnly) {
        bool ok = guidePreview(demo, options.guideScreenshot);
        if (ok && !options.guideWindowScreenshot.isEmpty()) ok = guideWindowPicture(options.guideWindowScreenshot);
        demo.stop();
        return ok ? 0 : 1;
    }
    if (!options.implantScreenshot.isEmpty()) {
        const bool ok = implantPictures(demo);
        demo.stop();
        return ok ? 0 : 1;
    }

    say(QStringLiteral("3b. Both nerve canals traced at the canal centres"));
    if (!traceCanals(demo)) return demo.fail(QStringLiteral("no nerve canal"));

    say(QStringLiteral("4. The drill volume of the first implant, from the transverse view's context menu"));
    if (!drillVolume(demo, demo.keys.first())) return demo.fail(QStringLiteral("no drill volume"));

    say(QStringLiteral("5. The plan saved"));
    savePlan(demo);

    say(QStringLiteral("6. Pictures"));
    if (!options.out.isEmpty()) QDir().mkpath(options.out);
    const QDir out(options.out);
    bool ok = workspacePictures(demo, out) && scanShown;

    say(QStringLiteral("6b. Every section exported as JPEG"));
    ok = exportSections(demo, out.filePath(QStringLiteral("jpeg"))) && ok;

    if (!options.out.isEmpty()) ok = writeDrillReport(demo, out) && ok;
    if (!options.out.isEmpty()) ok = guidePreview(demo, out.filePath(QStringLiteral("guide-preview.png"))) && ok;
    if (!options.out.isEmpty()) ok = placeRadiographicMarkers(demo) && ok;
    if (!options.out.isEmpty()) ok = guideBuild(demo, out) && ok;
    if (!options.out.isEmpty()) ok = calibrationGuide(demo, out) && ok;
    if (!options.out.isEmpty()) {
        say(QStringLiteral("6g. The arch of 14 teeth on the matched scan, along a teeth path picked on it"));
        ok = teethArch(demo, out.filePath(QStringLiteral("teeth.png"))) && ok;
        ok = waxUp(demo, out) && ok;
        ok = temporaryCrown(demo, out) && ok;
        say(QStringLiteral("6j. The orthodontic analysis: the teeth from 5 to 5 measured on both jaws, the arches aligned, Bolton"));
        ok = orthodontics(demo, out.filePath(QStringLiteral("bolton.png")), QString()) && ok;
        ok = smileLine(demo, out) && ok;
        ok = extraction(demo, out) && ok;
        ok = articulator(demo, out) && ok;
    }

    demo.stop();
    say(ok ? QStringLiteral("Demo done.") : QStringLiteral("Demo done, with pictures missing."));
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Maxillon"));
    QApplication::setOrganizationName(QStringLiteral("Maxillon"));
    mxdemo::Options options;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--sample")) options.sample = value;
        else if (name == QLatin1String("--out")) options.out = value;
        else if (name == QLatin1String("--database")) options.database = value;
        else if (name == QLatin1String("--implant-screenshot")) options.implantScreenshot = value;
        else if (name == QLatin1String("--panel-screenshot")) options.panelScreenshot = value;
        else if (name == QLatin1String("--preferences-screenshot")) options.preferencesScreenshot = value;
        else if (name == QLatin1String("--plan3d-screenshot")) options.plan3dScreenshot = value;
        else if (name == QLatin1String("--outline-screenshot")) options.outlineScreenshot = value;
        else if (name == QLatin1String("--clipped-screenshot")) options.clippedScreenshot = value;
        else if (name == QLatin1String("--guide-screenshot")) options.guideScreenshot = value;
        else if (name == QLatin1String("--guide-window-screenshot")) options.guideWindowScreenshot = value;
        else if (name == QLatin1String("--teeth-screenshot")) options.teethScreenshot = value;
        else if (name == QLatin1String("--tooth-window-screenshot")) options.toothWindowScreenshot = value;
        else if (name == QLatin1String("--rulers-screenshot")) options.rulersScreenshot = value;
    }
    if (options.sample.isEmpty() || options.database.isEmpty() ||
        (options.out.isEmpty() && options.implantScreenshot.isEmpty() && options.plan3dScreenshot.isEmpty() &&
         options.guideScreenshot.isEmpty() && options.teethScreenshot.isEmpty() && options.rulersScreenshot.isEmpty())) {
        QTextStream(stderr) << "usage: maxillon_demo --sample DIR --database DIR (--out DIR | --implant-screenshot FILE"
                               " [--panel-screenshot FILE] [--preferences-screenshot FILE] | --plan3d-screenshot FILE"
                               " [--outline-screenshot FILE] [--clipped-screenshot FILE] | --guide-screenshot FILE [--guide-window-screenshot FILE]"
                               " | --teeth-screenshot FILE [--tooth-window-screenshot FILE] | --rulers-screenshot FILE)\n";
        return 2;
    }
    mxdemo::Demo demo(options);
    const int code = run(demo);
    return code;
}
