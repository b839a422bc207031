#pragma once
// teeth::Alerts: the 3D teeth's messages (they were part of SRViewMXAdd, the 3D view's extension):
// the teeth a build needs, a build without result, the tooth shapes a build cannot use.
//
// Main thread only, like SRViewMXAdd::alertWithLocalizedTitle (any thread).
#include <QString>
#include <QStringList>

namespace mx::teeth {

class Alerts {
public:
    static void errorNoTooth();
    static void errorNoToothInBitmapMode();
    static void errorNoToothInComputationalGeometryMode();
    static void toothShell();
    static void need3DTooth();
    // "Delete 3D Model": true for Yes.
    static bool waxUpDeletion();
    // A wax-up build without result (the old wax-up stays).
    static void waxUpEmpty();
    // A wax-up or temporary-crown build that stopped on an error (`reason`: "not enough memory");
    // the old wax-up stays (the crown's build removed the old crown as it started).
    static void waxUpStopped(const QString& reason);
    static void crownStopped(const QString& reason);
    // An extraction preview that could not be computed (`reason`: "not enough memory").
    static void extractionPreviewStopped(const QString& reason);
    // An extraction refused, the working model kept as it was (`reason`: "nothing of the working
    // model would remain").
    static void extractionRefused(const QString& reason);
    // "Tooth Shapes Not Read", naming the shape resources that could not be read (nothing when
    // there is none).
    static void unreadableShapes(const QStringList& names);
};

}  // namespace mx::teeth
