#pragma once
// teeth::Alerts: the 3D teeth's messages (they were part of SRViewMXAdd, the 3D view's extension):
// the teeth a build needs, a build without result, the tooth shapes a build cannot use.
//
// Main thread only, like SRViewMXAdd::alertWithLocalizedTitle (any thread).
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
    // "Tooth Shapes Not Read", naming the shape resources that could not be read (nothing when
    // there is none).
    static void unreadableShapes(const QStringList& names);
};

}  // namespace mx::teeth
