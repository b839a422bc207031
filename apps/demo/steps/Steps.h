#pragma once
// The steps of the demo's case, one a file in apps/demo/steps, each a function on the demo's
// shared state (Demo.h); apps/demo/DemoMain.cpp runs them in order. A step says what it does and
// what it made, and returns whether it made it (some stop the demo themselves, with Demo::fail).
#include <QString>

#include "apps/demo/steps/Demo.h"

class QDir;
class SRView;

namespace mxdemo {

// ---- The start ------------------------------------------------------------------------------

// The host as the demo runs it: every dialog answered by the demo, the database folder given,
// the host's defaults registered.
void prepareHost(Demo& demo);

// The sample's known geometry from its phantom.json: the arch, the gaps, the canals, the present
// teeth's crown tips, crests and widths; says what it holds. False without the file, nine arch
// points or a gap.
bool readGeometry(Demo& demo);

// The plug-ins of the build's plug-ins folder loaded and Maxillon's principal class found; false
// (the demo stopped) without it.
bool loadPlugin(Demo& demo);

// 1. The sample's series read and shown in the 2D viewer; false (the demo stopped) without a series.
bool openSeries(Demo& demo);

// 2. Maxillon started on the viewer, the arch curve computed on the axial view (the sample's
// drawn arch when none is found) and the transverse view there; false (the demo stopped) otherwise.
bool startPlanning(Demo& demo);

// ---- The intra-oral scan --------------------------------------------------------------------

// Opens the 3D window, imports the sample's scan.stl into the working-model slot and saves a
// picture of the scan over the bone surface.
bool importScan(Demo& demo, const QString& picture);

// Matches the working model (the scan) onto the CT's second surface as the user does: the
// matching command, three landmarks on each side where the crown tips of 47, 41 and 37 are (on
// the CT surface, and through the scanner's transform on the scan), Match; then a picture of the
// scan on the bone and teeth surfaces, and the window's Cancel.
bool matchScan(Demo& demo, const QString& picture);

// ---- The implants and the nerve canals ------------------------------------------------------

// The implant tool chosen, as the user does once the curve is there, with the transverse view in
// focus; the 3D window closed and its view loaded hidden.
void chooseImplantTool(Demo& demo);

// The 3D planning view with the implants, the nerve canals of the sample traced section by
// section, the plane of the first implant's section and the default display preset (the bone
// surface then made see-through); and the transverse view with the contours that plane cuts.
bool planPictures(Demo& demo);

// 3. An implant drawn at `gap` with the implant tool, as the user draws its axis on the transverse
// view of the section through the gap's crest; says its size and where its platform is.
bool placeImplant(Demo& demo, const Gap& gap);

// The workspace with the implant just placed (--implant-screenshot), and when asked the implant
// information panel open on it and the preferences window.
bool implantPictures(Demo& demo);

// Points of each canal at its centre, in sections of whole hundredths along the curve.
bool traceCanals(Demo& demo);

// 4. The drill volume of the implant of section `key`, from the transverse view's context menu
// ("Drill Volume"); says how many voxels it set.
bool drillVolume(Demo& demo, const QString& key);

// 5. The plan archived as the run saves it; says where.
void savePlan(Demo& demo);

// ---- The workspace's pictures and files -----------------------------------------------------

// 6. Pictures into `out`: the transverse view at each implant, the panoramic view before and after
// its canals and implants are drawn, the workspace, the 2D viewer on the drill volume and the 3D
// planning view; taken once the models' section outlines are built.
bool workspacePictures(Demo& demo, const QDir& out);

// The JPEG export of every section (and the panoramic view) into `folder`.
bool exportSections(Demo& demo, const QString& folder);

// The drill report of the plan's implants as the guide export writes it, and a picture of its
// page when poppler's pdftoppm is there.
bool writeDrillReport(Demo& demo, const QDir& out);

// ---- The surgical guide ---------------------------------------------------------------------

// The surgical guide's preview on the matched scan: the implants in the 3D view (their sleeves
// follow them), 3D tool 102 chosen as the user does (the tooth-supported design mode), the
// sleeves planned in the guide window's sleeve tab, a guide node picked on the scan at the crown
// tip of every present tooth along the arch; once the surface volume is ready the preview arch
// and the sleeve rings are there. Says what it made and saves a picture of what the dentist
// looks at: the arch on the teeth and the rings, from near above the teeth.
bool guidePreview(Demo& demo, const QString& picture);

// The guide settings window the design mode shows, refreshed, as a PNG file.
bool guideWindowPicture(const QString& path);

// Two radiographic markers (5 mm glass balls) on the preview arch, as the user places them:
// the markers tool, the diameter panel answered "5mm Glass Balls", a pick on the arch's
// occlusal face over the first and over the last present crown; then back to the guide tool.
// The build cuts their pockets and the export writes the model with the balls beside the guide.
bool placeRadiographicMarkers(Demo& demo);

// The guide built from the preview above (the scan as working model, the demo's implants) at the
// automatic resolution, or at the demo's coarser 0.06 mm when the guide window allows it: exported
// as guide.stl through the models' export (the drill report guide.pdf beside it, the markers'
// file when there are markers), the planned axes and hole diameters in guide-axes.json, a picture
// of the built guide on the scan and one of a section through the first hole along its axis.
bool guideBuild(Demo& demo, const QDir& out);

// The calibration guide from the menu command for a 5 mm sleeve: its STL and report in `out`, a
// picture of the block and one of the report's page.
bool calibrationGuide(Demo& demo, const QDir& out);

// ---- The teeth and the orthodontic analysis -------------------------------------------------

// The arch of 14 teeth on the working model, as the user lays it: the arch's jaw is the working
// model's, the teeth-path tool starts (what the tooth window's add-arch button does) and seven
// points are picked on the model along its arch, from the second molar region of one side
// through the midline to the other, on the crowns' occlusal faces (found from the model's shape,
// wherever it lies); the arch is laid out along them. Says how many teeth were laid and their
// shape numbers, and saves a picture of the model and the teeth from the occlusal side. The
// step fails (the demo goes on) when no tooth is laid; false only when there is no picture.
bool teethArch(Demo& demo, const QString& picture);

// The tooth window as the menu's add-a-tooth command opens it, on its arch tab.
bool toothWindowPicture(Demo& demo, const QString& picture);

// The wax-up as the menu's command builds it: the arch's teeth of the working model's jaw united
// with the working model on the grid, in the background, into model slot 1; exported as
// waxup.stl and pictured alone from the occlusal side (waxup.png).
bool waxUp(Demo& demo, const QDir& out);

// A temporary crown over the implant of the first gap, as the crown window builds it: the arch
// of teeth deleted (the wax-up holds it now), one crown placed where the implant comes through
// the gum, the window opened from the menu, Generate with its options as they open (the
// working model subtracted, the screw access hole and the implant's space kept free), then
// Export (the save panel answered with out/TemporaryCrown.stl). Picture: the crown on the
// working model (crown.png).
bool temporaryCrown(Demo& demo, const QDir& out);

// The antagonist scan (the opposite jaw's crowns, meeting the working model's) in model slot 2,
// once, and its teeth from antagonist.json.
bool importAntagonist(Demo& demo, SRView* view);

// The orthodontic analysis as the user runs it from the orthodontic tool: in its window the
// range of five teeth per side (the sample's first molars are missing), then on the mandibular
// tab the two contact points of each tooth from 45 over the midline to 35 picked on the
// mandible's scan, on the maxillary tab those of 15 to 25 on the maxilla's, each arch laid up to
// its last tooth with the end pop-up. Pictures: the window with its tables (`windowPicture`,
// skipped when empty) and the mandible's scan with the measures, the aligned arch and its teeth
// from the occlusal side (`viewPicture`, skipped when empty).
bool orthodontics(Demo& demo, const QString& windowPicture, const QString& viewPicture);

// A smile line drawn with its tool along the upper front teeth, from 13 to 23, on the maxilla's
// scan. Picture from the front (smile-line.png).
bool smileLine(Demo& demo, const QDir& out);

// One tooth extracted from the working model as the tooth window does it: an extractor placed
// on the scan's first premolar (picked where its axis meets the ridge), its preview computed in
// the background, then Extract. Slot 1 holds the wax-up, so the original working model is kept
// as an STL backup (the save panel answered with out/scan-before-extraction.stl). Picture: the
// working model after the extraction from the occlusal side (extraction.png).
bool extraction(Demo& demo, const QDir& out);

// The articulator: the antagonist scan (the opposite jaw's crowns, meeting the working model's)
// in model slot 2; the articulator's three occlusal points picked on the working model with its
// window's button (between the central incisors' tips and on the two second molars); then the
// jaw opened by 10 degrees through the window's opening field. Picture from the patient's right
// (articulator.png).
bool articulator(Demo& demo, const QDir& out);

}  // namespace mxdemo
