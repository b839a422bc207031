#pragma once
// The model files of the model slots 0 to 3: VTK legacy poly-data text (".mdl", written by
// vtkPolyDataWriter with its defaults, ASCII) holding the slot's world mesh, in the folder
// "MAXILLON" of the host's documents folder, named "<yyyyMMddHHmmss>-<stem>.mdl".
//
// Files are written atomically (a temporary file beside the target, then a rename), so a reader
// never sees half a model and a failed write keeps the older file.
//
// Any thread, except folder() (main thread: it asks the host's database window).
#include <QDateTime>
#include <QString>

#include <atomic>
#include <mutex>

#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

namespace mx {

// One model to write: the slot's mesh as it stood and the actor's full matrix at that moment.
// Slot meshes are never changed in place (every change gives the actor a new mesh), so holding
// the mesh is a snapshot.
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

class MXModelFiles {
public:
    // <documents>/MAXILLON (empty without a database window).
    static QString folder();
    // "<yyyyMMddHHmmss>-<stem>.mdl" with ASCII digits whatever the locale.
    static QString fileName(const QDateTime& date, const QString& stem);
    // The date part alone ("yyyyMMddHHmmss", ASCII digits).
    static QString dateStamp(const QDateTime& date);
    // The snapshot's mesh with its matrix applied (a new mesh).
    static vtkSmartPointer<vtkPolyData> worldMesh(const MXModelFileSnapshot& snapshot);
    // Writes a world mesh as a model file, atomically; false on failure (logged).
    static bool write(vtkPolyData* worldMesh, const QString& path);
    // Reads a model file and cleans it (coincident points merged); null when the file cannot be
    // read or holds no poly data.
    static vtkSmartPointer<vtkPolyData> read(const QString& path);
};

}  // namespace mx
