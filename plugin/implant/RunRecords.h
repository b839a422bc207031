#pragma once
// implant::RunRecords — the implant planning's records of one planning run, kept in the run's
// registry (MXPluginHub::featureRecords): the section records by section key with the record of the
// current section, the implant marks of the panoramic view, the keys of the implants whose 3D actors
// and panoramic marks are still to be removed, the current section, the implant the panel selected,
// the current and the default implant (implant::CurrentImplantRecord, whose one owner these records
// are), the implant axis region before the current edit, and the flags of a records restore and of a
// rebuild of the panoramic marks.
//
// The implant folder reads and writes them here; the other feature folders reach what they need
// through MXImplantServices. The principal class (plugin/hub) archives and restores the section
// records with the plan, gives the current implant's record the preferences' defaults at each start
// and says when each group is cleared (the run's start, an arch switch, the stop).
//
// The section key of a transverse section: the section position along the arch curve rounded to two
// decimals, formatted "%f" (MXPluginHub::ftspKeyWithFtsp). Main thread only.
#include <QMap>
#include <QString>
#include <QStringList>

#include "host/records/ROI.h"
#include "plugin/implant/logic/CurrentImplant.h"
#include "plugin/plan/CPRViewData.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/services/MXPluginHub.h"

namespace mx::implant {

struct RunRecords : MXRunFeatureRecords {
    RunRecords() = default;
    RunRecords(const RunRecords&) = delete;
    RunRecords& operator=(const RunRecords&) = delete;

    // The records of `hub`'s run (made empty at the first request).
    static RunRecords& of(MXPluginHub& hub) { return hub.featureRecords<RunRecords>(); }

    // ---- Records ----
    // The section records by section key, and the current section's (null when it has none).
    TransverseViewDataDic transverseViewDataDic;
    TransverseViewDataPtr transverseViewData;
    // The implant marks of the panoramic view by section key (rebuilt from the section records, not
    // archived), and the current section's mark record (null when none).
    QMap<QString, CPRViewDataPtr> cprViewDataDic;
    CPRViewDataPtr cprViewData;
    // The keys of deleted implants whose 3D actors and panoramic marks are still to go.
    QStringList implant3DKeysToDelete, implantCprViewKeysToDelete;

    // ---- The current section and the selection ----
    // The current section's rounded position and its key, and the curve's unrounded position.
    float ftsp = 0.0f;
    QString ftspKey;
    float transverseSectionPosition = 0.0f;
    // The section of the implant the implant panel selected, and its place in the panel's list.
    QString selectedFtspKey;
    qint64 indexOfSelectedImplant = 0;
    // The number of the last point mark of the panoramic view.
    int measureCount = 0;

    // ---- The current and the default implant ----
    // Read and written here (the record editor is given it); made empty with the records, it takes
    // the preferences' defaults at each start (MXPreferences::loadMPRUsersDefaults).
    CurrentImplantRecord currentImplant;
    // The implant axis region before the current edit (only ever cleared so far).
    ROIPtr previousParentROI;

    // ---- Flags ----
    // The section records are being replaced by an undo or redo.
    bool isRestoringTVD = false;
    // The panoramic marks are being rebuilt (the region-removed handler ignores the host's removals).
    bool isRoiRefreshing = false;

    // Empties the section records, the marks and the keys still to be removed (a new run).
    void clearRecords() {
        transverseViewDataDic.clear();
        transverseViewData.reset();
        cprViewDataDic.clear();
        cprViewData.reset();
        implant3DKeysToDelete.clear();
        implantCprViewKeysToDelete.clear();
    }
    // Makes `key` (the key of the rounded position `position`) the current section's.
    void setFtsp(float position, const QString& key) {
        ftsp = position;
        ftspKey = key;
    }
    // The number of the next point mark of the panoramic view ("M1", "M2", ... for the run).
    int nextMeasureCount() { return ++measureCount; }
};

}  // namespace mx::implant
