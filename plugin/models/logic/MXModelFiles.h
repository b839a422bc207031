#pragma once
// The model files of the model slots 0 to 3: VTK legacy poly-data text (".mdl", written by
// vtkPolyDataWriter with its defaults, ASCII) holding the slot's world mesh, in the folder
// "MAXILLON" of the host's documents folder, named "<yyyyMMddHHmmss>-<stem>.mdl".
//
// Files are written atomically (a temporary file beside the target, then a rename), so a reader
// never sees half a model and a failed write keeps the older file.
//
// Damage: the second line of the file (the legacy format's free title line, which VTK's reader
// skips) carries "Maxillon model file sha256 <hex>", the SHA-256 of every other byte of the file.
// A file whose digest does not match is refused as damaged. Files written before the digest
// existed carry VTK's default title "vtk output"; they are still read, with the checks that need
// no digest. Every file, with or without a digest, is checked before VTK's filters see it: the
// declared counts must fit in the file, VTK's reader must report no error, coordinates must be
// finite, every cell must name existing points and the cell offsets must be consistent.
//
// Paths: only regular files inside the model folder (symbolic links and ".." resolved) are read
// or deleted; anything else a plan names is refused. A model file that is itself a symbolic link
// is never read or written through (readFile and write refuse it).
//
// Any thread, except folder() (main thread: it asks the host's database window).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

// One model to write: the slot's record's mesh as it stood and a copy of its pose (the full
// matrix) at that moment. Slot meshes are never changed in place (every change gives the record a
// new mesh), so holding the mesh is a snapshot.
struct MXModelFileSnapshot {
    int slot = -1;
    QString path;
    vtkSmartPointer<vtkPolyData> mesh;
    vtkSmartPointer<vtkMatrix4x4> matrix;
};

// Shared between a 3D view's models and its autosave worker.
struct MXModelAutosaveControl {
    // An autosave is under way (a second one is not started meanwhile).
    std::atomic<bool> running{false};
    // The window began to close: a worker still running writes nothing more.
    std::atomic<bool> cancelled{false};
    // Held while a model file is written, by the worker and by the main thread's saves alike.
    std::mutex writeMutex;
};

// A model file that could not be written: the slot, the file and why, in the system's words.
struct MXModelFileFailure {
    int slot = -1;
    QString path;
    QString error;
};

// What reading a model file gave.
struct MXModelFileContents {
    enum class Status {
        Ok,          // `mesh` holds the cleaned model
        Unreadable,  // the file cannot be opened or read (missing, no permission)
        Refused,     // not a regular file (a symbolic link included), or too large to be a model file
        Damaged,     // the contents are not a model file as this program writes it
    };
    Status status = Status::Unreadable;
    vtkSmartPointer<vtkPolyData> mesh;
    // What was wrong, for the log.
    QString reason;
};

class MXModelFiles {
public:
    // The longest file name a model file may have, in bytes: room is left for the longest suffix
    // this program adds beside it (".damaged-<yyyyMMddHHmmss>", and the temporary file of an
    // atomic write) within the file systems' 255 bytes.
    static constexpr int MaxFileNameBytes = 255 - 23;
    // The first part of the digest line.
    static constexpr char DigestLinePrefix[] = "Maxillon model file sha256 ";

    // <documents>/MAXILLON (empty without a database window).
    static QString folder();
    // "<yyyyMMddHHmmss>-<stem>.mdl" with ASCII digits whatever the locale. A stem too long for
    // MaxFileNameBytes is cut (at a character) and followed by "~" and 8 hexadecimal digits of
    // its own digest, so that two long stems cut alike still give different names.
    static QString fileName(const QDateTime& date, const QString& stem);
    // fileName(), made unique in `folder`: when a file of that name exists or `taken` holds that
    // path, "-2", "-3", ... is put before ".mdl" (within MaxFileNameBytes). The full path.
    static QString uniquePath(const QString& folder, const QDateTime& date, const QString& stem, const QStringList& taken);
    // The date part alone ("yyyyMMddHHmmss", ASCII digits).
    static QString dateStamp(const QDateTime& date);
    // The stem of a model file name ("20240102030405-Scan 1.mdl" gives "Scan 1").
    static QString stemOfModelFile(const QString& path);
    // The snapshot's mesh with its matrix applied (a new mesh).
    static vtkSmartPointer<vtkPolyData> worldMesh(const MXModelFileSnapshot& snapshot);
    // The text of a model file holding `worldMesh`, digest line included; empty on failure.
    static QByteArray text(vtkPolyData* worldMesh);
    // Writes a world mesh as a model file, atomically; false on failure (logged), with `error` (when
    // given) saying why ("not enough memory" when its text could not be made).
    static bool write(vtkPolyData* worldMesh, const QString& path, QString* error = nullptr);
    // Writes the snapshots' world meshes to their files (the worker's autosave and the main thread's
    // saves alike), each under the control's write lock; nothing more once the window began to
    // close when `stopWhenCancelled`. Snapshots without a path are skipped. Answers the files that
    // could not be written.
    static std::vector<MXModelFileFailure> writeSnapshots(const std::vector<MXModelFileSnapshot>& snapshots, MXModelAutosaveControl& control,
                                                          bool stopWhenCancelled);
    // Checks and parses the text of a model file, then cleans the mesh (coincident points merged).
    static MXModelFileContents parse(const QByteArray& text);
    // Reads a model file (regular files only; never blocks on a pipe or a device) and parses it.
    static MXModelFileContents readFile(const QString& path);
    // The mesh of readFile() when it is Ok, else null.
    static vtkSmartPointer<vtkPolyData> read(const QString& path);
    // Whether no point coordinate of `mesh` is NaN or infinite (true for a mesh without points).
    static bool hasFiniteCoordinates(vtkPolyData* mesh);
    // True when `path` names an existing regular file inside `folder` once symbolic links and ".."
    // are resolved; otherwise false and `why` (when given) says what is wrong.
    static bool isFileInsideFolder(const QString& path, const QString& folder, QString* why = nullptr);
    // Moves a damaged model file aside, to "<path>.damaged-<yyyyMMddHHmmss>" beside it; the new
    // path, or empty when it could not be moved (logged).
    static QString keepAside(const QString& path, const QDateTime& date);
};

}  // namespace mx
