#pragma once
// The state of one planning run, in four groups: the host's objects, the plan's records, the current
// section and view, and the run's flags. The principal class (plugin/hub) owns one of each; it hands
// each of its roles, by reference, the groups that role reads and writes, and the subsystems read
// them through MXPluginHub's accessors.
//
// The records are keyed by the section key of a transverse section: the section position along the
// arch curve rounded to two decimals, formatted "%f" (MXPluginHub::ftspKeyWithFtsp).
//
// Main thread only.
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "host/cpr/CPRController.h"
#include "host/surface/SRController.h"
#include "plugin/core/MXUndoManager.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/plan/TransverseViewData.h"

namespace mx {

// The host's windows and the run's own objects (null outside a run).
struct MXRunHostObjects {
    // The curved-reformation window (the workspace) and its window.
    QPointer<CPRController> cprController;
    QPointer<QMainWindow> window;
    // The 3D window's controller while there is one.
    QPointer<SRController> srController;
    std::unique_ptr<MXCatalogueDyn> catalogue;
    std::unique_ptr<MXUndoManager> undoManager;
};

// The plan's records of the run.
struct MXRunRecords {
    // The records exist (from the workspace's build to the stop).
    bool containersExist = false;
    TransverseViewDataDic transverseViewDataDic;
    TransverseViewDataPtr transverseViewData;
    QMap<QString, CPRViewDataPtr> cprViewDataDic;
    CPRViewDataPtr cprViewData;
    QVariantMap modelsDictionary;
    QVariantList clippingPlanePositionArray;
    QStringList implant3DKeysToDelete, implantCprViewKeysToDelete;
};

// The current section, the selection and the panoramic view's orientation.
struct MXRunSection {
    float ftsp = 0.0f;
    QString ftspKey;
    float transverseSectionPosition = 0.0f;
    // The arch position (0, 1 or 2) whose plan is open.
    qint64 currentCurvedPathPosition = 0;
    QString selectedFtspKey;
    qint64 indexOfSelectedImplant = 0;
    // The number of the last point mark of the panoramic view.
    int measureCount = 0;
};

// The run's flags.
struct MXRunFlags {
    // The host is the one the plug-in is built for (read at the load).
    bool isOsiriX = true;
    bool isClosing = false;
    bool isRestoringTVD = false;
    bool shouldOpenSRViewAfterCurvedPathEdit = false;
    // The clipped surfaces are still to be checked at the 3D window's first set-up of the run.
    bool checkClippedIsoSurface = false;
    // The panoramic marks are being rebuilt.
    bool isRoiRefreshing = false;
};

// The four groups together, for the roles that take part in all of them.
struct MXRunState {
    MXRunHostObjects host;
    MXRunRecords records;
    MXRunSection section;
    MXRunFlags flags;
};

}  // namespace mx
