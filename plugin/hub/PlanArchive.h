#pragma once
// hub::PlanArchive (MaxillonPluginFilter's plan archive before): the plan files of one run, in the
// folder "3DSTATE" of the host database's documents folder: their paths, the arch-position file,
// writing the curve and the objects file (on the main thread, after a delay, or from a worker with a
// snapshot), reading them back (never more than MXPlanFileMaxBytes), the protection of a stored plan
// the plan in memory must not replace, damaged files set aside, and the 3D side of the plan carried
// while no restored 3D view exists. Owned by the principal class, which forwards to it where the host or other subsystems call.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "plugin/services/MXRunState.h"

class CPRCurvedPath;
class SRView;

namespace mx {
class MaxillonPluginFilter;

// The series' unique file name reduced to [A-Za-z0-9._-] (every other character becomes "_"), so
// that it can be part of a file name inside the archive folder.
QString sanitizedUniqueFileName(const QString& name);
}  // namespace mx

namespace mx::hub {

// The key under which the objects file carries the arch curve its section records lie along (a
// CPRCurvedPath record). A plan saved so is one file, replaced in one rename: a start reads the old
// plan whole or the new one whole. Plans saved before it existed take their curve from the curve
// file.
inline constexpr char MXPlanCurveKey[] = "MXCurvedPathKey";

// The largest plan file read (32 MiB): a hundred times a plan of every section, nerve canal, tooth,
// ruler and guide node. A larger file is no plan; it is refused before anything of it is read.
inline constexpr qint64 MXPlanFileMaxBytes = qint64(32) * 1024 * 1024;

// A plan file as read: its bytes, or why there are none.
struct PlanFileRead {
    enum class Status {
        Missing,     // no file of that name (nothing stored)
        Read,        // `data` holds the whole file
        CannotOpen,  // not to be opened or read for a reason other than its content (no permission,
                     // not a regular file, a symbolic link): `reason` in the system's words
        TooLarge,    // larger than MXPlanFileMaxBytes (`size` bytes): nothing of it was read
    };
    Status status = Status::Missing;
    QByteArray data;
    QString reason;
    qint64 size = 0;
};

// What became of a damaged plan file set aside (PlanArchive::setDamagedFileAside).
struct DamagedFileAside {
    enum class Kept {
        Copied,       // copied now to `keptAs`, beside it
        CopyExisted,  // `keptAs`, an earlier copy beside it, holds the same bytes
        MovedAside,   // no copy could be made (`reason`): the file itself was renamed to `keptAs`
        NotKept,      // neither a copy nor a rename (`reason`): the file stays and is never written over
    };
    Kept kept = Kept::NotKept;
    QString keptAs;
    QString reason;
    QString renameError;  // NotKept: why the file could not be renamed
    bool isCopy() const { return kept == Kept::Copied || kept == Kept::CopyExisted; }
};

// Which stored file could not be read, for what the user is told.
enum class UnreadablePlanFile {
    Plan,            // the objects file, read at the start or at a switch of arch position
    ThreeDSide,      // the objects file, read by a new 3D view
    ThreeDSideHeld,  // the same, while the run holds the 3D side of the plan (kept and shown)
    Curve,           // the curve file
};

class PlanArchive {
public:
    PlanArchive(MaxillonPluginFilter& filter, MXRunState& state) : filter_(filter), state_(state) {}
    PlanArchive(const PlanArchive&) = delete;
    PlanArchive& operator=(const PlanArchive&) = delete;

    // ---- Files ----
    // The path of the plan file `pathName` of the run's series (empty without a documents folder or
    // a series name).
    QString dataPathForPathName(const QString& pathName);
    // The contents of a plan file (readPlanFile; nothing when it was not read).
    std::optional<QByteArray> dataForPathName(const QString& pathName);
    // Reads a plan file: regular files of at most MXPlanFileMaxBytes, checked before anything is
    // read (never blocks on a pipe). A symbolic link at `path` is not read through (CannotOpen, with
    // platform::symbolicLinkRefusal()).
    static PlanFileRead readPlanFile(const QString& path);
    // Reads and writes the arch-position file "DENTAL-CPT" (nullopt when absent or unreadable).
    std::optional<qint64> storedCurvedPathPosition();
    bool storeCurvedPathPosition(qint64 position);
    // Deletes the plan files of the current arch position (the arch-position file too when it names
    // that position); the plan on disk is no longer protected.
    void resetArchivedPluginObjects();
    // Deletes the files of the current arch position that older versions wrote.
    void removeDepreciatedPaths();

    // ---- Write ----
    // The plan of an arch position is written as the objects file, which carries the curve
    // (MXPlanCurveKey), then the curve file beside it; the curve file is written only once the
    // objects file is (or while the stored objects file is kept as it is, see storedPlanProtected),
    // so that a failure or a kill between the two leaves the stored plan whole.
    //
    // The plan of the current arch position; from a worker, with a snapshot taken on the main
    // thread.
    bool archivePluginObjects();
    // True when the objects file was written.
    bool archivePluginObjectsForCurvedPathPosition(qint64 position);
    bool archivePluginObjectsDictionaryForCurrentCurvedPathPosition();
    // The objects, written by a worker, at most once per MXAutoArchiveDelayInSeconds.
    void archivePluginObjectsAfterDelay();
    // The objects dictionary of the current arch position, keys in the order they are written.
    // Asks the user nothing (a background archive calls it too).
    std::vector<std::pair<QString, QVariant>> pluginObjectsEntries();
    // The number of a snapshot of the plan taken now (main thread). Snapshots are written by the
    // main thread and by workers: a write of a snapshot older than the one a file last received is
    // skipped, so that a late worker never puts back an older plan over a newer one.
    static quint64 takePlanSnapshotNumber();
    // Writes an objects file (any thread) from snapshot `snapshot`; false (logged) when it cannot be
    // written. True without writing when the file already holds a newer snapshot.
    static bool writePluginObjects(const std::vector<std::pair<QString, QVariant>>& entries, const QString& path, quint64 snapshot);
    // Writes a curve file (any thread), as writePluginObjects; false when it cannot be written.
    static bool writeCurve(const CPRCurvedPath& curve, const QString& path, quint64 snapshot);
    // Logs that a plan file could not be written and tells the user (on the main thread).
    static void reportPlanNotSaved(const QString& path, const QString& error);
    // A plan file could not be written during this run (and no closing save wrote the plan since).
    bool planSaveFailed() const { return planSaveFailed_; }

    // ---- The closing save ----
    // A plan file that could not be written: where, and why in the system's words.
    struct SaveFailure {
        QString path;
        QString error;
    };
    // While a closing save lasts (main thread), plan files that cannot be written are logged and
    // kept for endClosingSave instead of being told at once: the close tells them with the user's
    // choices (try again, save elsewhere, close without saving, cancel).
    void beginClosingSave();
    // Ends the closing save: the files it could not write (none: the plan on disk is the one in
    // memory, and the run counts no failed save any more).
    QList<SaveFailure> endClosingSave();
    // Writes the objects file of the current arch position, as the close saves it, to `path`, a
    // file the user chose in place of the plan's own folder. A link or a folder at `path` is
    // refused (nothing is written through a link); false with `error` saying why.
    bool exportPlanFile(const QString& path, QString* error);

    // ---- Read ----
    // The stored curve of an arch position (null without one): the curve its objects file carries,
    // or, for a plan saved before objects files carried it (or whose objects file cannot be read),
    // the curve file's. A curve file beside an objects file that carries its curve, holding another
    // curve or none that can be read, is the rest of a save that did not end: the plan is read
    // whole from the objects file, and the user is told once, the curve file being kept aside
    // before anything is written over it. An unreadable curve file of a plan saved the earlier way
    // is told (planFileUnreadable) and protects the stored plan.
    std::shared_ptr<CPRCurvedPath> storedCurve(qint64 position);
    // The objects of the arch position (the section records, nerve points and radii, models, the
    // clipping pose, the flips); the 3D side is kept until a 3D view restores it.
    void unarchivePluginObjectsForCurvedPathPosition(qint64 position);
    void checkIfImplantExist();
    // Implants of the restored records whose angles or axis points are not numbers: the angles
    // become 0, an implant without a usable axis is removed. Answers what became of each record so
    // repaired, by section key (told by the restore, with the values outside their ranges).
    QMap<QString, QString> repairNonFiniteImplantValues();
    // One alert naming every record whose values were not numbers (section, then what became of
    // them), followed by `aside` (what became of the file, when it was set aside); none without
    // repairs.
    static void alertValuesNotNumbers(const QMap<QString, QString>& repairs, const QString& aside = {});
    // A stored plan file that could not be read at all (`read`: cut short, damaged, empty, no plan,
    // too large, or not to be opened): a damaged or too large file is set aside before anything is
    // written over it (setDamagedFileAside), one that cannot be opened is left as it is; the user is
    // told once per file and run what could not be read, why, and what became of the file.
    void planFileUnreadable(const QString& path, const PlanFileRead& read, UnreadablePlanFile which);
    // Sets a damaged plan file aside before anything is written over it: copied to
    // "<file>.damaged-<yyyyMMddHHmmss>" ("-2", "-3", ... after it when that name is taken), unless
    // an earlier copy beside it holds the same bytes; when no copy can be made (a full disk, a file
    // too large or not to be read), the file itself is renamed so (which needs no room). A file
    // neither copied nor renamed is never written over during the run (saves of it are refused
    // and told). Logged; answers what became of the file.
    DamagedFileAside setDamagedFileAside(const QString& path);
    // What the user is told of a damaged file set aside, for an alert ("a copy of the damaged plan
    // file is kept beside it", "The damaged plan file could not be copied: <reason>. ..."); `what`
    // names the file ("plan file", "curve file").
    static QString damagedFileAsideText(const DamagedFileAside& aside, const QString& what);
    // One alert naming every record (localised name, then what became of its values) whose stored
    // values lay outside what they can be, followed by `aside` (what became of the file, when it
    // was set aside); none without notes.
    static void alertValuesOutsideTheirRange(const QList<std::pair<QString, QStringList>>& notes, const QString& aside = {});

    // ---- Protection of the stored plan ----
    // Whether stored plan files of the current position are kept from being overwritten by the
    // plan in memory (a restored plan the user has not agreed to give up yet).
    bool storedPlanProtected() const { return storedPlanProtected_; }
    // The stored plan is protected while the plan in memory stays as it is now.
    void protectStoredPlan();

    // ---- The 3D side ----
    // A 3D view is configured: its side of the plan is read from the objects file.
    void unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
    // The 3D view is about to end: its 3D side of the plan is kept and carried into the saves
    // made without a restored 3D view.
    void srViewWillClose();
    // The run's 3D window is gone: saves carry the kept 3D side.
    void srViewGone() { srViewRestored_ = false; }

    // ---- The run ----
    // A start: no failed save, no damaged file told or held back yet.
    void runWillStart();
    // The workspace is being built: the plan files written from now on carry a new session id
    // (whole seconds since 1 January 2001, 00:00 UTC).
    void beginSession();
    // No stored plan of a position (no protection, no kept 3D side).
    void forgetStoredPlan();
    // The end of a run: the delayed archive's date, the stored plan and the series' file name go.
    void releaseRun();

private:
    // One write of the plan, prepared on the main thread and written on any.
    struct PlanWrite {
        qint64 position = 0;
        QString objectsPath;  // empty: the objects file is not written
        std::vector<std::pair<QString, QVariant>> entries;
        QString curvePath;  // with `curve`; empty: the curve file is not written
        std::shared_ptr<CPRCurvedPath> curve;
    };
    // What a save of the plan of `position` writes now (nothing of a protected plan's objects, no
    // file a save may not write over).
    PlanWrite preparePlanWrite(qint64 position);
    // Writes the objects file, then, once it is written, the curve file; true when the objects file
    // was written.
    static bool writePlan(const PlanWrite& write, quint64 snapshot);
    // Whether the objects file at `path` holds `entries` already (every key with the same value,
    // the session id aside).
    static bool storedFileHolds(const QString& path, const std::vector<std::pair<QString, QVariant>>& entries);
    // Tells that the curve file at `path` does not go with the plan file that carries its curve
    // (`read`: what reading it gave; `readable`: it holds a curve, another one) and keeps it aside.
    void curveFileDoesNotMatch(const QString& path, const PlanFileRead& read, bool readable, const QString& error);
    QByteArray planFingerprint();
    // Whether a save may write over `path`: a file to set aside first (filesToSetAside_, or a
    // symbolic link standing there now) is set aside now and the user told what became of it; when
    // it still cannot be, the save is refused and told.
    bool mayWriteOver(const QString& path);
    // Tells the user (on the main thread, after the save) what became of a stored file set aside
    // before a save: a `damaged` one, or one that could not be read (`reason`).
    static void tellSetAside(const QString& path, bool damaged, const QString& reason, const DamagedFileAside& aside);
    // Gives a new 3D view its side of the plan: from the objects file, or the side the run holds
    // when the file cannot give it.
    void restoreSRViewSide(SRView* view);
    // True while the stored plan is protected and the plan in memory is still the one it was then.
    bool storedPlanStillProtected();

    MaxillonPluginFilter& filter_;
    MXRunState& state_;
    // The series' unique file name, kept once read (the plan files' names end with it).
    QString mxUniqueFileName_;
    // The session id written into the objects file.
    qint32 sessionId_ = 0;
    bool planSaveFailed_ = false;
    // A closing save lasts: failures are kept in closingSaveFailures_, not told.
    bool closingSave_ = false;
    QList<SaveFailure> closingSaveFailures_;
    QSet<QString> toldUnreadableFiles_;
    // Stored files a save must not write over before they are set aside: damaged files that could
    // be neither copied nor renamed, and files that could not be opened (with why, for what the
    // user is told once they are set aside).
    struct FileToSetAside {
        bool damaged = false;  // its content is damaged (else it could not be read: `reason`)
        QString reason;
    };
    QHash<QString, FileToSetAside> filesToSetAside_;
    // The 3D side of the plan of the current arch position as last stored or last shown in a 3D
    // view: written in place of the live 3D objects whenever no restored 3D view exists (before
    // the 3D window's first restore, and after it closed), so that no save drops it.
    std::vector<std::pair<QString, QVariant>> stored3DEntries_;
    // stored3DEntries_ is the 3D side of the plan (read from a sound file, or kept from a 3D view
    // that closed), not merely nothing: a 3D view that finds the file unreadable shows it.
    bool holds3DSide_ = false;
    // A 3D view exists and the 3D side of the plan was restored into it.
    bool srViewRestored_ = false;
    std::optional<QDateTime> delayedArchiveDate_;
    bool storedPlanProtected_ = false;
    QByteArray protectedPlanFingerprint_;
};

}  // namespace mx::hub
