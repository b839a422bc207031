/*
 * Turns a model slot's mesh into a model file and back: the snapshot's matrix is baked into the
 * mesh, the result is serialised in memory and then put on disk in one atomic step, and reading
 * parses the text and merges coincident points. The folder and name helpers only build paths, so
 * the caller joins them and passes the full path. No function here takes a lock or keeps state
 * between calls.
 */
#include "plugin/models/MXModelFiles.h"

#include <QDir>
#include <QFile>

#include <vtkCleanPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include "platform/AtomicFile.h"
#include "platform/QtLog.h"
#include "plugin/core/MXCrashFlags.h"

namespace mx {

QString MXModelFiles::folder() {
    // The plug-in's folder of the host's documents folder, shared with the crash flags.
    const QString documents = MXCrashFlags::forCurrentBrowser().documentsDirectory();
    // An empty answer means there is no place for models; joined to a file name it would give a
    // relative path, so test for it first.
    if (documents.isEmpty()) return QString();
    return QDir(documents).filePath(MXCrashFlags::folderName());
}

QString MXModelFiles::dateStamp(const QDateTime& date) {
    // Formatted by hand: a locale's own digits must never reach a file name.
    const QDate d = date.date();
    const QTime t = date.time();
    // Fixed-width, zero-padded fields (month 3 becomes 03) make names sort by time.
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString MXModelFiles::fileName(const QDateTime& date, const QString& stem) {
    // The two-argument arg() fills both places in one pass, so a stem that itself contains "%1" is
    // kept as it is.
    return QStringLiteral("%1-%2.mdl").arg(dateStamp(date), stem);
}

vtkSmartPointer<vtkPolyData> MXModelFiles::worldMesh(const MXModelFileSnapshot& snapshot) {
    if (!snapshot.mesh) return nullptr;
    // Without a matrix, or with the identity, the result is the snapshot's own mesh and not a
    // copy, so callers must treat it as read-only.
    if (!snapshot.matrix || snapshot.matrix->IsIdentity()) return snapshot.mesh;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(snapshot.matrix);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(snapshot.mesh);
    filter->SetTransform(transform);
    filter->Update();
    // The smart pointer takes its own reference, which keeps the mesh alive once the filter is
    // released on return.
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

bool MXModelFiles::write(vtkPolyData* worldMesh, const QString& path) {
    if (!worldMesh || path.isEmpty()) return false;
    auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    writer->SetInputData(worldMesh);
    // Writing to a string first means a failure in VTK is found before the target file is touched.
    writer->WriteToOutputStringOn();
    if (!writer->Write()) {
        platform::logError(QStringLiteral("cannot write model %1").arg(path));
        return false;
    }
    const QByteArray text(writer->GetOutputString(), qsizetype(writer->GetOutputStringLength()));
    QString error;
    if (!platform::writeFileAtomically(path, text, &error)) {
        platform::logError(QStringLiteral("cannot write model %1 : %2").arg(path, error));
        return false;
    }
    return true;
}

vtkSmartPointer<vtkPolyData> MXModelFiles::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray text = file.readAll();
    if (text.isEmpty()) return nullptr;
    auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
    reader->ReadFromInputStringOn();
    reader->SetInputString(text.constData(), int(text.size()));
    reader->Update();
    vtkPolyData* read = reader->GetOutput();
    // A mesh without points counts as unreadable, so callers have one null case to handle.
    if (!read || read->GetNumberOfPoints() == 0) return nullptr;
    // Merging can renumber the points: ids and counts from before the save need not hold for the
    // mesh read back.
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(read);
    clean->Update();
    vtkSmartPointer<vtkPolyData> out = clean->GetOutput();
    return out;
}

}  // namespace mx
