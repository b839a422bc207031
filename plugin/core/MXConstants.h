#pragma once
// Names shared by the plug-in's parts: the stored items of the planning archives by arch position,
// the plug-in's notifications, and the comments that tag the plug-in's regions.
#include <QString>

namespace mx {

// Arch positions.
inline constexpr qint64 MXCurvedPathPositionUndefined = 0;
inline constexpr qint64 MXCurvedPathPositionMaxilla = 1;
inline constexpr qint64 MXCurvedPathPositionMandible = 2;

// The arch-position file (one for all positions).
inline constexpr char MXCurvedPathPositionName[] = "DENTAL-CPT";

// The objects item of an arch position: "DENTAL-MAX-OBJECTS", "DENTAL-MAND-OBJECTS", else
// "DENTAL-OBJECTS".
inline QString pathNameForPluginObjectsForCPP(qint64 position) {
    return position == MXCurvedPathPositionMaxilla    ? QStringLiteral("DENTAL-MAX-OBJECTS")
           : position == MXCurvedPathPositionMandible ? QStringLiteral("DENTAL-MAND-OBJECTS")
                                                      : QStringLiteral("DENTAL-OBJECTS");
}

// The curve item of an arch position: "DENTAL-MAX-CP", "DENTAL-MAND-CP", else "DENTAL-CP".
inline QString pathNameForCPForCPP(qint64 position) {
    return position == MXCurvedPathPositionMaxilla    ? QStringLiteral("DENTAL-MAX-CP")
           : position == MXCurvedPathPositionMandible ? QStringLiteral("DENTAL-MAND-CP")
                                                      : QStringLiteral("DENTAL-CP");
}

// Model slots of the 3D view.
inline constexpr int MXImportedActorStudyModel = 0;
inline constexpr int MXImportedActorWaxUp = 1;
inline constexpr int MXImportedActorAntagonist = 2;
inline constexpr int MXImportedActorBite = 3;

// Notifications of the plug-in: the run stops (every panel closes), an implant changed, the
// rounded section position changed, the host deleted its curve.
inline constexpr char MXPluginOffNotification[] = "PluginOffNotification";
inline constexpr char MXImplantDidChangeNotification[] = "ImplantChanged";
inline constexpr char MXTSPChangedNotification[] = "TSPChanged";
inline constexpr char MXDeletedCurvedPathNotification[] = "MPROsirixDeletedCurvedPathNotification";

// Default nerve canal radius (mm).
inline constexpr float MXNerveRadius = 1.25f;

// The step of an implant moved with the arrow keys on the transverse view (image pixels).
inline constexpr float MXMoveImplantWithArrowDistance = 2.0f;

// The spacing of the panoramic curve's transverse sections once a curve is made (mm).
inline constexpr double MXTransverseSectionSpacing = 4.0;

// Comments of the plug-in's regions.
inline constexpr char MXROICommentImplantGuideTitle[] = "Maxillon Implant Guide";
inline constexpr char MXROICommentImplantTitle[] = "Maxillon Implant";
inline constexpr char MXROICommentImplantContourTitle[] = "Maxillon Implant Contour";
inline constexpr char MXROICommentCPRViewImplantTitle[] = "Implant-TSP:";
inline constexpr char MXROICommentModelTitle[] = "Maxillon Model Object";
// Names of the regions of a drill or hole volume and of its guide tube, followed by the section key.
inline constexpr char MPRVolumeROIPrefix[] = "DRILL-TSP:";
inline constexpr char MPRVolumeROITubePrefix[] = "TUBE-TSP:";
// The notice posted each time an implant is drawn on the transverse view (object: the filter).
inline constexpr char MXTransverseViewImplantDisplayNotification[] = "ImplantDisplay";

}  // namespace mx
