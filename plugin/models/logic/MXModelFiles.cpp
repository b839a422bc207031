/*
 * Saves models as VTK legacy text files whose second line holds a SHA-256 digest of the rest, and
 * loads them back through a chain of checks. On the way out, writeSnapshots moves a snapshot's
 * mesh to world coordinates, turns it into text with its digest and writes it atomically under the
 * control's mutex. On the way in, readFile vets the opened file, then parse compares the digest,
 * the declared counts, VTK's own complaints and the mesh's structure before cleaning it. The
 * digest is cut out in the same way by text and parse, so the two must change together. The rest
 * builds dated file names, takes them apart and sets damaged files aside.
 */
#include "plugin/models/logic/MXModelFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkCleanPolyData.h>
#include <vtkCommand.h>
#include <vtkDataArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyDataReader.h>
#include <vtkPolyDataWriter.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/QtLog.h"
#include "plugin/core/MXCrashFlags.h"

namespace mx {

namespace {

// VTK's own title line, the one model files written before the digest line carry.
const QByteArray kVTKDefaultTitle = QByteArrayLiteral("vtk output");

MXModelFileContents damaged(const QString& reason) {
    MXModelFileContents contents;
    contents.status = MXModelFileContents::Status::Damaged;
    contents.reason = reason;
    return contents;
}

// SHA-256 of a model file's text without its second line: `head` is the first line with its
// line end, `body` everything after the second line's end.
QByteArray digest(const char* head, int headSize, const char* body, int bodySize) {
    // Two addData calls hash like one call over the joined bytes, so the result equals a digest of
    // the text with its second line cut out. That line's own line end is not covered.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(head, headSize);
    hash.addData(body, bodySize);
    return hash.result().toHex();
}

// Records the errors and warnings of VTK's legacy reader.
class ReaderProblems : public vtkCommand {
public:
    // The new object starts with one reference, which parse takes over with Take(); a plain
    // assignment to a smart pointer would add a second one and leak it.
    static ReaderProblems* New() { return new ReaderProblems; }
    void Execute(vtkObject*, unsigned long, void* callData) override {
        // The first message is kept, since later ones are often consequences of it. The cast to
        // text holds for error and warning events, the two kinds parse registers this command for.
        if (!found) message = callData ? QString::fromUtf8(static_cast<const char*>(callData)).trimmed() : QStringLiteral("reader error");
        found = true;
    }
    bool found = false;
    QString message;
};

// ---- Declared counts -------------------------------------------------------------------------
// Before VTK's reader allocates anything, every count a header line declares must fit in the file:
// each value of the text takes at least two bytes (a character and a separator), so a file of n
// bytes holds at most n / 2 + 1 values. A count past that is damage (or a hostile file) and would
// only make the reader allocate memory for values that are not there.

bool isIntegerToken(const QByteArray& token) {
    if (token.isEmpty()) return false;
    int start = (token[0] == '-' || token[0] == '+') ? 1 : 0;
    // A sign alone is not a number.
    if (start == token.size()) return false;
    for (int i = start; i < token.size(); ++i)
        if (token[i] < '0' || token[i] > '9') return false;
    return true;
}

// The value of an integer token; `ok` false when it is negative or too large for 62 bits.
long long countValue(const QByteArray& token, bool* ok) {
    *ok = false;
    // Even "-0" is refused: a count has no business with a minus sign.
    if (token.startsWith('-')) return 0;
    const QByteArray digits = token.startsWith('+') ? token.mid(1) : token;
    // Eighteen digits stay below 10^18, well inside a long long, so the conversion cannot
    // overflow. Leading zeros count as digits too.
    if (digits.size() > 18) return 0;
    *ok = true;
    return digits.toLongLong();
}

// a x b, or -1 when it exceeds `limit`.
long long product(long long a, long long b, long long limit) {
    // Dividing first keeps the multiplication from overflowing. With a limit of 100 and a = 30,
    // 100 / 30 is 3: b = 4 gives -1, b = 3 goes on to 90. The test for 0 guards the division. Both
    // factors must be non-negative.
    if (a != 0 && b > limit / a) return -1;
    const long long p = a * b;
    return p > limit ? -1 : p;
}

// A data line may begin with one of these words, which the scan would otherwise take for a keyword
// because it starts with a letter.
bool isFloatWord(const QByteArray& token) {
    const QByteArray lower = token.toLower();
    const QByteArray bare = (lower.startsWith('-') || lower.startsWith('+')) ? lower.mid(1) : lower;
    return bare == "nan" || bare == "inf" || bare == "infinity" || bare.startsWith("nan(");
}

// Scans the text line by line, without building a mesh, and stops at the first declaration that
// cannot fit. A 1000-byte file has a limit of 501 values: "POINTS 100 float" needs 300 and passes,
// "POINTS 200 float" needs 600 and is refused.
bool countsFitTheFile(const QByteArray& text, QString* why) {
    // The extra 1 stands for a last value without a separator: the 5 bytes "1 2 3" hold 5 / 2 + 1
    // = 3 values.
    const long long limit = (long long)(text.size() / 2 + 1);
    long long dataCount = 0;  // the tuples of the current POINT_DATA or CELL_DATA section
    int at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        int end = text.indexOf('\n', at);
        if (end < 0) end = text.size();
        ++lineNumber;
        const int lineStart = at;
        // Moved on before the tests below, so that a `continue` goes to the next line instead of
        // looping on this one.
        at = end + 1;
        // Only lines that begin with a word declare anything; lines of numbers are data.
        int first = lineStart;
        while (first < end && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r')) ++first;
        if (first >= end) continue;
        const char c = text[first];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
        if (lineNumber <= 2) continue;  // the version line and the title line
        const QList<QByteArray> tokens = text.mid(first, end - first).simplified().split(' ');
        if (tokens.isEmpty() || isFloatWord(tokens[0])) continue;
        const QByteArray keyword = tokens[0].toUpper();
        // Every integer of the line is a count or a size.
        std::vector<long long> numbers;
        // This single-number test is the one that covers lines such as "POLYGONS 10 40", which
        // have no branch of their own below.
        for (const QByteArray& token : tokens) {
            if (!isIntegerToken(token)) continue;
            bool ok = false;
            const long long value = countValue(token, &ok);
            if (!ok || value > limit) {
                *why = QStringLiteral("line %1 declares %2, more than the file holds").arg(lineNumber).arg(QString::fromLatin1(token));
                return false;
            }
            numbers.push_back(value);
        }
        // The fallback stands in for an optional count that is left out. The integers of the line
        // have passed the loop above, so `ok` needs no second look here.
        auto integerAt = [&](int index, long long fallback) -> long long {
            if (index >= tokens.size() || !isIntegerToken(tokens[index])) return fallback;
            bool ok = false;
            return countValue(tokens[index], &ok);
        };
        // Stays 0 for a keyword without a branch, which then passes.
        long long values = 0;
        if (keyword == "POINTS") {
            values = product(integerAt(1, 0), 3, limit);
        } else if (keyword == "POINT_DATA" || keyword == "CELL_DATA") {
            // Remembered for the attribute lines that follow: after "POINT_DATA 100", a NORMALS
            // line stands for 100 x 3 = 300 values.
            dataCount = integerAt(1, 0);
        } else if (keyword == "SCALARS") {
            // The component count is the fourth word and optional: "SCALARS name float" means one
            // component, "SCALARS name float 3" three.
            values = product(dataCount, integerAt(3, 1), limit);
        } else if (keyword == "COLOR_SCALARS" || keyword == "TEXTURE_COORDINATES") {
            values = product(dataCount, integerAt(2, 1), limit);
        } else if (keyword == "VECTORS" || keyword == "NORMALS") {
            values = product(dataCount, 3, limit);
        } else if (keyword == "TENSORS") {
            values = product(dataCount, 9, limit);
        } else if (keyword == "TENSORS6") {
            values = product(dataCount, 6, limit);
        } else if (keyword == "LOOKUP_TABLE") {
            // A table entry has four values (red, green, blue, alpha). "LOOKUP_TABLE default"
            // gives no size and so counts as 0.
            values = product(integerAt(2, 0), 4, limit);
        } else if (tokens.size() >= 4 && isIntegerToken(tokens[1]) && isIntegerToken(tokens[2])) {
            // An array of a field: "<name> <components> <tuples> <type>".
            values = product(integerAt(1, 0), integerAt(2, 0), limit);
        }
        // Negative is product's answer for "over the limit"; the counts themselves are never
        // negative here.
        if (values < 0) {
            *why = QStringLiteral("line %1 (%2) declares more values than the file holds").arg(lineNumber).arg(QString::fromLatin1(keyword));
            return false;
        }
    }
    return true;
}

// ---- The mesh VTK's reader gave ------------------------------------------------------------------

template <class Value>
bool allFinite(const Value* values, vtkIdType count) {
    for (vtkIdType i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

}  // namespace

// A null mesh or one without points answers true, as there is nothing that is not finite. Callers
// that need points must test for them separately, as meshValid does first.
bool MXModelFiles::hasFiniteCoordinates(vtkPolyData* mesh) {
    vtkDataArray* points = mesh && mesh->GetPoints() ? mesh->GetPoints()->GetData() : nullptr;
    if (!points) return true;
    const vtkIdType count = points->GetNumberOfValues();
    // Float and double arrays are scanned through their raw pointer; another value type goes
    // through the slower generic access below.
    if (auto* floats = vtkFloatArray::FastDownCast(points)) return allFinite(floats->GetPointer(0), count);
    if (auto* doubles = vtkDoubleArray::FastDownCast(points)) return allFinite(doubles->GetPointer(0), count);
    const int components = points->GetNumberOfComponents();
    // The flat index is split into tuple and component: with 3 components, value 7 is component 1
    // of tuple 2.
    for (vtkIdType i = 0; i < count; ++i)
        if (!std::isfinite(points->GetComponent(i / components, int(i % components)))) return false;
    return true;
}

namespace {

// Checks that following the offsets can never leave the id array, nor an id the points. Cell i
// owns the ids from offset[i] up to, but without, offset[i + 1], so n cells have n + 1 offsets:
// two triangles give 0, 3, 6 over 6 ids. Starting at 0, never decreasing and ending at the id
// count together keep each cell's range inside the array.
template <class Array>
bool cellsValid(Array* offsets, Array* connectivity, vtkIdType pointCount, QString* why) {
    const vtkIdType offsetCount = offsets->GetNumberOfValues();
    const vtkIdType idCount = connectivity->GetNumberOfValues();
    if (offsets->GetNumberOfComponents() != 1 || connectivity->GetNumberOfComponents() != 1) {
        *why = QStringLiteral("cell arrays of several components");
        return false;
    }
    // No offsets at all is a valid empty array as long as there are no ids either. Leaving here
    // also makes the reads of the first and last offset below legal.
    if (offsetCount == 0) {
        if (idCount == 0) return true;
        *why = QStringLiteral("point ids without cells");
        return false;
    }
    const auto* offset = offsets->GetPointer(0);
    if (offset[0] != 0) {
        *why = QStringLiteral("the first cell offset is not 0");
        return false;
    }
    // Equal neighbours pass: they describe a cell without points.
    for (vtkIdType i = 1; i < offsetCount; ++i) {
        if (offset[i] < offset[i - 1]) {
            *why = QStringLiteral("cell offsets decrease at %1").arg(i);
            return false;
        }
    }
    if (offset[offsetCount - 1] != idCount) {
        *why = QStringLiteral("the cell offsets end at %1 for %2 point ids").arg(offset[offsetCount - 1]).arg(idCount);
        return false;
    }
    const auto* id = connectivity->GetPointer(0);
    // With 4 points the valid ids are 0 to 3.
    for (vtkIdType i = 0; i < idCount; ++i) {
        if (id[i] < 0 || id[i] >= pointCount) {
            *why = QStringLiteral("a cell names point %1 of %2").arg(id[i]).arg(pointCount);
            return false;
        }
    }
    return true;
}

// Picks the typed arrays that match the storage width in use, as the 32-bit and 64-bit getters are
// not interchangeable. A missing array counts as valid, being the same as no cells of that kind.
bool cellArrayValid(vtkCellArray* cells, vtkIdType pointCount, QString* why) {
    if (!cells) return true;
    if (cells->IsStorage64Bit())
        return cellsValid(cells->GetOffsetsArray64(), cells->GetConnectivityArray64(), pointCount, why);
    return cellsValid(cells->GetOffsetsArray32(), cells->GetConnectivityArray32(), pointCount, why);
}

// Filters read attributes by point or cell index, so an array with fewer tuples than `tuples`
// would be read past its end. `what` merely names the kind in the message.
bool attributesValid(vtkFieldData* data, vtkIdType tuples, const char* what, QString* why) {
    if (!data) return true;
    for (int i = 0; i < data->GetNumberOfArrays(); ++i) {
        vtkAbstractArray* array = data->GetAbstractArray(i);
        if (array && array->GetNumberOfTuples() != tuples) {
            *why = QStringLiteral("%1 array %2 has %3 tuples for %4")
                       .arg(QString::fromLatin1(what))
                       .arg(QString::fromUtf8(array->GetName() ? array->GetName() : ""))
                       .arg(array->GetNumberOfTuples())
                       .arg(tuples);
            return false;
        }
    }
    return true;
}

// Stops at the first problem and describes it in `why`. The point count comes first because the id
// and attribute checks measure against it.
bool meshValid(vtkPolyData* mesh, QString* why) {
    const vtkIdType pointCount = mesh->GetNumberOfPoints();
    if (pointCount == 0) {
        *why = QStringLiteral("no points");
        return false;
    }
    if (!MXModelFiles::hasFiniteCoordinates(mesh)) {
        *why = QStringLiteral("a coordinate is not a finite number");
        return false;
    }
    vtkCellArray* arrays[] = {mesh->GetVerts(), mesh->GetLines(), mesh->GetPolys(), mesh->GetStrips()};
    for (vtkCellArray* cells : arrays)
        if (!cellArrayValid(cells, pointCount, why)) return false;
    // Vertices, lines or strips alone do not make a model: strips are not counted as polygons
    // here.
    if (mesh->GetNumberOfPolys() == 0) {
        *why = QStringLiteral("no polygons");
        return false;
    }
    if (!attributesValid(mesh->GetPointData(), pointCount, "point", why)) return false;
    // The cell count spans vertices, lines, polygons and strips together, as cell attributes share
    // one numbering over the four arrays.
    if (!attributesValid(mesh->GetCellData(), mesh->GetNumberOfCells(), "cell", why)) return false;
    return true;
}

// Cuts `text` so that its UTF-8 form takes at most `bytes` bytes, at a character.
QString cutToUtf8Bytes(const QString& text, int bytes) {
    // `used` counts UTF-8 bytes while `i` counts UTF-16 units. A surrogate pair is taken as one
    // step, so it is never split: with 5 bytes allowed, a one-byte letter, a two-byte letter and a
    // four-byte pair are cut to the first two characters, 3 bytes.
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        const int length = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        const int size = int(text.mid(i, length).toUtf8().size());
        if (used + size > bytes) break;
        used += size;
        i += length;
    }
    return text.left(i);
}

// Keeps the whole name within MaxFileNameBytes by shortening the stem alone. With a 14-byte stamp
// and the suffix "-2", the stem has the maximum less 14 + 1 + 2 + 4 = 21 bytes. A longer one is
// cut 9 bytes shorter still and ends in "~" and 8 hex digits of the full stem's hash, so long
// stems with the same beginning still get different names.
QString namedFile(const QDateTime& date, const QString& stem, const QString& suffix) {
    const QString stamp = MXModelFiles::dateStamp(date);
    // "<stamp>-" ... "<suffix>.mdl"
    const int room = MXModelFiles::MaxFileNameBytes - int(stamp.toUtf8().size()) - 1 - int(suffix.toUtf8().size()) - 4;
    QString part = stem;
    if (stem.toUtf8().size() > room) {
        const QString mark =
            QStringLiteral("~") + QString::fromLatin1(QCryptographicHash::hash(stem.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
        part = cutToUtf8Bytes(stem, room - int(mark.size())) + mark;
    }
    // One arg call with three texts replaces the markers in a single pass, so a "%2" inside the
    // stem stays as it is; chained calls would replace it.
    return QStringLiteral("%1-%2%3.mdl").arg(stamp, part, suffix);
}

}  // namespace

QString MXModelFiles::folder() {
    // The plug-in's folder of the host's documents folder, shared with the crash flags.
    const QString documents = MXCrashFlags::forCurrentBrowser().documentsDirectory();
    // An empty answer instead of a path: QDir takes an empty name for the current directory.
    if (documents.isEmpty()) return QString();
    return QDir(documents).filePath(MXCrashFlags::folderName());
}

// Fixed widths with leading zeros (09:07:02 ends the stamp with 090702) make names sort by time
// and give the 14 digits that stemOfModelFile looks for.
QString MXModelFiles::dateStamp(const QDateTime& date) {
    // Formatted by hand: a locale's own digits must never reach a file name.
    const QDate d = date.date();
    const QTime t = date.time();
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString MXModelFiles::fileName(const QDateTime& date, const QString& stem) { return namedFile(date, stem, QString()); }

// Tries the plain name, then "-2", "-3" and so on. The link test is needed because exists()
// follows links and answers false for one whose target is gone. `taken` is compared as whole path
// strings and holds names promised but not yet on disk. Nothing is created here, so a caller that
// asks for several paths must add each to `taken` itself.
QString MXModelFiles::uniquePath(const QString& folder, const QDateTime& date, const QString& stem, const QStringList& taken) {
    const QDir dir(folder);
    QString path = dir.filePath(fileName(date, stem));
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink() || taken.contains(path); ++number)
        path = dir.filePath(namedFile(date, stem, QStringLiteral("-%1").arg(number)));
    return path;
}

vtkSmartPointer<vtkPolyData> MXModelFiles::worldMesh(const MXModelFileSnapshot& snapshot) {
    if (!snapshot.mesh) return nullptr;
    // Without a move to apply, the snapshot's own mesh is returned and not a copy, so callers must
    // not change the result.
    if (!snapshot.matrix || snapshot.matrix->IsIdentity()) return snapshot.mesh;
    auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(snapshot.matrix);
    auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    filter->SetInputData(snapshot.mesh);
    filter->SetTransform(transform);
    filter->Update();
    // The smart pointer takes its own reference, which keeps the output alive once the filter is
    // gone.
    vtkSmartPointer<vtkPolyData> out = filter->GetOutput();
    return out;
}

// An empty result means failure: no mesh, a writer error or output without two header lines.
QByteArray MXModelFiles::text(vtkPolyData* worldMesh) {
    if (!worldMesh) return QByteArray();
    auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    writer->SetInputData(worldMesh);
    writer->WriteToOutputStringOn();
    if (!writer->Write()) return QByteArray();
    const QByteArray written(writer->GetOutputString(), int(writer->GetOutputStringLength()));
    // The title line (VTK's default) gives way to the digest of everything else.
    const int firstEnd = written.indexOf('\n');
    const int secondEnd = firstEnd < 0 ? -1 : written.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0) return QByteArray();
    const QByteArray sum = digest(written.constData(), firstEnd + 1, written.constData() + secondEnd + 1, written.size() - secondEnd - 1);
    QByteArray out;
    out.reserve(written.size() + 100);
    out.append(written.constData(), firstEnd + 1);
    out.append(DigestLinePrefix);
    out.append(sum);
    // Starts at the old title's line end, not after it, so that this line end now closes the
    // digest line.
    out.append(written.constData() + secondEnd, written.size() - secondEnd);
    return out;
}

bool MXModelFiles::write(vtkPolyData* worldMesh, const QString& path, QString* error) {
    // Returns false in each case, so that a caller can log, report and leave in one statement.
    auto fail = [&](const QString& why) {
        platform::logError(QStringLiteral("cannot write model %1 : %2").arg(path, why));
        if (error) *error = why;
        return false;
    };
    if (!worldMesh || path.isEmpty()) return fail(QStringLiteral("no model"));
    // The model's text is made in memory: a model too large for the memory left fails this write
    // (the old file stays), not the run.
    QString why;
    bool written = false;
    const std::string thrown = platform::runCatching([&] {
        const QByteArray contents = text(worldMesh);
        if (contents.isEmpty())
            why = QStringLiteral("the model's text could not be made");
        else
            written = platform::writeFileAtomically(path, contents, &why);
    });
    // Tested before `why`, which may still be empty when an exception cut the work short.
    if (!thrown.empty()) return fail(QString::fromStdString(thrown));
    return written || fail(why);
}

// The steps build on each other: the counts are checked before VTK allocates for them, and the
// cells before the cleaning filter follows their ids. A failure at any step gives Damaged with its
// reason.
MXModelFileContents MXModelFiles::parse(const QByteArray& text) {
    if (text.isEmpty()) return damaged(QStringLiteral("empty file"));
    // 1. The digest line, or VTK's default title of a file written before it.
    const int firstEnd = text.indexOf('\n');
    const int secondEnd = firstEnd < 0 ? -1 : text.indexOf('\n', firstEnd + 1);
    if (secondEnd < 0) return damaged(QStringLiteral("no header"));
    const QByteArray title = text.mid(firstEnd + 1, secondEnd - firstEnd - 1);
    const QByteArray prefix(DigestLinePrefix);
    // A file with VTK's title has no digest to compare, so the later checks alone decide about it.
    if (title.startsWith(prefix)) {
        const QByteArray stored = title.mid(prefix.size());
        const QByteArray computed = digest(text.constData(), firstEnd + 1, text.constData() + secondEnd + 1, text.size() - secondEnd - 1);
        // The comparison is exact, including lower-case hex. A file whose line ends were converted
        // to CRLF fails too, because the stored digest then ends in a carriage return.
        if (stored != computed) return damaged(QStringLiteral("the contents do not match their digest"));
    } else if (title != kVTKDefaultTitle) {
        return damaged(QStringLiteral("unknown title line"));
    }
    // 2. Counts that fit the file.
    QString why;
    if (!countsFitTheFile(text, &why)) return damaged(why);
    // 3. VTK's reader, which must not complain.
    vtkSmartPointer<ReaderProblems> problems = vtkSmartPointer<ReaderProblems>::Take(ReaderProblems::New());
    auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
    // Both observers must be in place before Update(), which is when the text is read and problems
    // are raised. A warning is enough to reject the file.
    reader->AddObserver(vtkCommand::ErrorEvent, problems);
    reader->AddObserver(vtkCommand::WarningEvent, problems);
    reader->ReadFromInputStringOn();
    reader->SetInputString(text.constData(), text.size());
    reader->Update();
    if (problems->found) return damaged(problems->message);
    vtkPolyData* read = reader->GetOutput();
    if (!read) return damaged(QStringLiteral("no poly data"));
    // 4. Finite coordinates, cells that name existing points, consistent offsets and attributes.
    if (!meshValid(read, &why)) return damaged(why);
    // 5. Cleaned.
    auto clean = vtkSmartPointer<vtkCleanPolyData>::New();
    clean->SetInputData(read);
    clean->Update();
    MXModelFileContents contents;
    contents.status = MXModelFileContents::Status::Ok;
    contents.mesh = clean->GetOutput();
    return contents;
}

// The status tells the cases apart: Refused for something that is not an acceptable file, Damaged
// or Ok from parse. Where opening or reading fails, the reason is set and the status stays as
// constructed.
MXModelFileContents MXModelFiles::readFile(const QString& path) {
    MXModelFileContents contents;
    // Opened without blocking (a pipe in place of the file would wait for a writer) and without
    // following a link (not a model file, whatever it points to), then checked to be a regular file
    // before anything is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since the calls that follow may overwrite errno.
        const int why = errno;
        // ELOOP also arises from a chain of links among the parent folders, so the path itself is
        // checked before it is called a link.
        if (why == ELOOP && platform::isSymbolicLink(path)) {
            contents.status = MXModelFileContents::Status::Refused;
            contents.reason = platform::symbolicLinkRefusal();
            return contents;
        }
        contents.reason = QString::fromLocal8Bit(std::strerror(why));
        return contents;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        contents.status = MXModelFileContents::Status::Refused;
        contents.reason = QStringLiteral("not a regular file");
        return contents;
    }
    // The sizes are handled as int from here on, in digest for one, so a larger file could not be
    // described.
    if (info.st_size >= INT_MAX) {
        ::close(fd);
        contents.status = MXModelFileContents::Status::Refused;
        contents.reason = QStringLiteral("too large for a model file");
        return contents;
    }
    QFile file;
    // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope; a failed
    // open leaves that to this function.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        contents.reason = file.errorString();
        return contents;
    }
    const QByteArray text = file.readAll();
    // readAll returns what it got before an error. Without this test, a half-read file would be
    // reported as damaged.
    if (file.error() != QFileDevice::NoError) {
        contents.reason = file.errorString();
        return contents;
    }
    return parse(text);
}

// Reduces the outcome to a mesh or null; readFile is the one to call when the reason matters.
vtkSmartPointer<vtkPolyData> MXModelFiles::read(const QString& path) {
    MXModelFileContents contents = readFile(path);
    return contents.status == MXModelFileContents::Status::Ok ? contents.mesh : nullptr;
}

// Both paths are made canonical first, which resolves links and ".." parts, so a link in the
// folder that points elsewhere counts as outside.
bool MXModelFiles::isFileInsideFolder(const QString& path, const QString& folder, QString* why) {
    auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (path.isEmpty() || folder.isEmpty()) return refuse(QStringLiteral("no path"));
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return refuse(QStringLiteral("no model folder"));
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) return refuse(QStringLiteral("no such file"));
    // The slash keeps a sibling out: with the root "/a/models", the file "/a/models2/x" would
    // otherwise match.
    if (!target.startsWith(root + QLatin1Char('/'))) return refuse(QStringLiteral("outside the model folder"));
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(QStringLiteral("not a regular file"));
    return true;
}

// Returns the new path, or an empty string when the file stays where it was. An existing target is
// tested for because rename would silently replace it: a second call for the same path within one
// second fails instead of overwriting the first.
QString MXModelFiles::keepAside(const QString& path, const QDateTime& date) {
    const QString aside = QStringLiteral("%1.damaged-%2").arg(path, dateStamp(date));
    // Renamed as it is (a link itself, never its target; no copy in place of a rename that fails).
    if (QFileInfo::exists(aside) || platform::isSymbolicLink(aside) ||
        ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        platform::logError(QStringLiteral("cannot keep the damaged model file %1 aside").arg(QFileInfo(path).fileName()));
        return QString();
    }
    platform::log(QStringLiteral("damaged model file kept as %1").arg(QFileInfo(aside).fileName()));
    return aside;
}

// Undoes fileName: "12345678901234-upper-2.mdl" gives "upper-2". A number added by uniquePath, or
// the mark of a shortened stem, stays part of the result.
QString MXModelFiles::stemOfModelFile(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".mdl"))) name.chop(4);
    // "<14 digits>-" first.
    static const QRegularExpression dated(QStringLiteral("^[0-9]{14}-"));
    const QRegularExpressionMatch match = dated.match(name);
    return match.hasMatch() ? name.mid(match.capturedLength()) : name;
}

// Writes the snapshots in order and goes on after a failure, returning one entry for each that
// failed. Those without a path are skipped, and those left after a cancellation are not reported.
std::vector<MXModelFileFailure> MXModelFiles::writeSnapshots(const std::vector<MXModelFileSnapshot>& snapshots, MXModelAutosaveControl& control,
                                                             bool stopWhenCancelled) {
    std::vector<MXModelFileFailure> failures;
    for (const MXModelFileSnapshot& snapshot : snapshots) {
        if (snapshot.path.isEmpty()) continue;
        QString error;
        vtkSmartPointer<vtkPolyData> world;
        // Done before the lock is taken, so others wait for the file's writing but not for the
        // transform. An exception becomes this snapshot's failure.
        const std::string thrown = platform::runCatching([&] { world = MXModelFiles::worldMesh(snapshot); });
        std::lock_guard<std::mutex> lock(control.writeMutex);
        // Read under the mutex: whoever sets the flag while holding it knows that no further file
        // of a cancellable run is started afterwards. The lock is released between files.
        if (stopWhenCancelled && control.cancelled) break;
        // A snapshot without a mesh arrives here as null, and write turns it into an ordinary
        // failure.
        if (thrown.empty() && MXModelFiles::write(world, snapshot.path, &error))
            platform::log(QStringLiteral("Saved imported actor at index : %1").arg(snapshot.slot));
        else
            failures.push_back({snapshot.slot, snapshot.path, thrown.empty() ? error : QString::fromStdString(thrown)});
    }
    return failures;
}

}  // namespace mx
