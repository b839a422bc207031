// Damaged model files: thousands of mutated files, read in child processes so that a crash is
// caught and counted against the file that caused it, and a table of the damages seen on users' disks. A model file that is not
// exactly what was written is refused: never a crash, never a model with other triangles or other
// coordinates. Files written before the digest line existed are still read, and never crash.
#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <vtkCellArray.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataWriter.h>
#include <vtkSphereSource.h>
#include <vtkTriangleFilter.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Log.h"
#include "plugin/models/logic/MXModelFiles.h"

namespace {

using mx::MXModelFiles;

// A small closed mesh of about a hundred triangles; with `normals` it carries point normals, as
// meshes built in the program may (an imported STL file gives none).
vtkSmartPointer<vtkPolyData> sphere(bool normals) {
    auto source = vtkSmartPointer<vtkSphereSource>::New();
    source->SetRadius(7.5);
    source->SetCenter(3.0, -2.0, 11.0);
    source->SetThetaResolution(9);
    source->SetPhiResolution(7);
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputConnection(source->GetOutputPort());
    triangles->Update();
    vtkSmartPointer<vtkPolyData> mesh = triangles->GetOutput();
    if (!normals) mesh->GetPointData()->Initialize();
    return mesh;
}

// The text VTK's writer gives with its defaults: a model file of the program's earlier versions.
QByteArray legacyText(vtkPolyData* mesh) {
    auto writer = vtkSmartPointer<vtkPolyDataWriter>::New();
    writer->SetInputData(mesh);
    writer->WriteToOutputStringOn();
    writer->Write();
    return QByteArray(writer->GetOutputString(), int(writer->GetOutputStringLength()));
}

QByteArray fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The same points in the same order and the same polygons.
bool sameMesh(vtkPolyData* a, vtkPolyData* b) {
    if (a->GetNumberOfPoints() != b->GetNumberOfPoints() || a->GetNumberOfPolys() != b->GetNumberOfPolys()) return false;
    for (vtkIdType i = 0; i < a->GetNumberOfPoints(); ++i) {
        double p[3], q[3];
        a->GetPoint(i, p);
        b->GetPoint(i, q);
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return false;
    }
    a->GetPolys()->InitTraversal();
    b->GetPolys()->InitTraversal();
    vtkIdType na = 0, nb = 0;
    const vtkIdType *ia = nullptr, *ib = nullptr;
    while (a->GetPolys()->GetNextCell(na, ia)) {
        if (!b->GetPolys()->GetNextCell(nb, ib) || na != nb) return false;
        for (vtkIdType k = 0; k < na; ++k)
            if (ia[k] != ib[k]) return false;
    }
    return true;
}

// What became of one file read in a child process.
enum class Outcome { Refused, AcceptedUnchanged, AcceptedChanged, Crashed };

// Reads the files in child processes, one after the other in the same child as long as it lives
// (a fork per file would cost more than the reads): the child reports each outcome through a pipe
// before it reads the next file. A child that dies (a crash, a sanitizer's report, a read that
// hangs past its alarm) marks the file it was reading as a crash, and a new child goes on after it.
std::vector<Outcome> readInChildren(const QStringList& paths, vtkPolyData* reference) {
    std::vector<Outcome> outcomes;
    outcomes.reserve(size_t(paths.size()));
    while (outcomes.size() < size_t(paths.size())) {
        const int first = int(outcomes.size());
        int channel[2];
        if (::pipe(channel) != 0) break;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            for (int i = first; i < paths.size(); ++i) {
                ::alarm(30);  // a hang counts as a crash
                vtkSmartPointer<vtkPolyData> mesh = MXModelFiles::read(paths[i]);
                const char outcome = char(!mesh ? Outcome::Refused : sameMesh(mesh, reference) ? Outcome::AcceptedUnchanged : Outcome::AcceptedChanged);
                if (::write(channel[1], &outcome, 1) != 1) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        if (child < 0) {
            ::close(channel[0]);
            break;
        }
        char outcome = 0;
        while (::read(channel[0], &outcome, 1) == 1) outcomes.push_back(Outcome(outcome));
        ::close(channel[0]);
        int status = 0;
        const bool clean = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (outcomes.size() < size_t(paths.size()) || !clean) {
            // The file being read when the child died (a sanitizer's report exits with its own code).
            if (outcomes.size() < size_t(paths.size())) outcomes.push_back(Outcome::Crashed);
            else outcomes.back() = Outcome::Crashed;
        }
        if (int(outcomes.size()) == first) break;  // no progress: never loop for ever
    }
    outcomes.resize(size_t(paths.size()), Outcome::Crashed);
    return outcomes;
}

Outcome readInChild(const QString& path, vtkPolyData* reference) { return readInChildren({path}, reference).front(); }

// ---- Mutations ---------------------------------------------------------------------------------

struct Token {
    int begin;
    int end;
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

Token tokenAt(const QByteArray& text, int at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    if (at >= text.size()) at = text.size() - 1;
    int begin = at, end = at;
    while (begin > 0 && !isSpace(text[begin - 1])) --begin;
    while (end < text.size() && !isSpace(text[end])) ++end;
    return {begin, end};
}

std::vector<Token> lines(const QByteArray& text) {
    std::vector<Token> result;
    int begin = 0;
    while (begin < text.size()) {
        int end = text.indexOf('\n', begin);
        if (end < 0) end = text.size();
        result.push_back({begin, end + 1 > text.size() ? text.size() : end + 1});
        begin = end + 1;
    }
    return result;
}

// One random damage of the kinds a disk, a copy or a hand gives: bytes changed, lost or added,
// numbers changed (by one, or to values that break readers), lines lost, repeated or swapped, the
// file cut short.
QByteArray mutate(const QByteArray& original, std::mt19937& random) {
    QByteArray text = original;
    auto pick = [&](int n) { return int(std::uniform_int_distribution<long long>(0, std::max<int>(n - 1, 0))(random)); };
    static const char* const numbers[] = {"100000000", "-1", "0", "2147483648", "nan", "inf", "-inf", "1e308",
                                          "-100000000", "99999999999999999999", "4294967296", "1", "3"};
    static const char characters[] = "0123456789 -.e\nabcXYZ+";
    const int at = pick(text.size());
    switch (std::uniform_int_distribution<int>(0, 10)(random)) {
    case 0: text[at] = char(std::uniform_int_distribution<int>(32, 126)(random)); break;
    case 1: text[at] = char('0' + pick(10)); break;
    case 2: text.remove(at, 1); break;
    case 3: text.insert(at, characters[pick(sizeof(characters) - 1)]); break;
    case 4: {
        const Token token = tokenAt(text, at);
        text.replace(token.begin, token.end - token.begin, numbers[pick(std::size(numbers))]);
        break;
    }
    case 5: case 6: {
        // A number one up or one down (a coordinate, a point id, an offset or a count).
        const Token token = tokenAt(text, at);
        bool ok = false;
        const QByteArray word = text.mid(token.begin, token.end - token.begin);
        const long long value = word.toLongLong(&ok);
        if (ok) {
            text.replace(token.begin, token.end - token.begin, QByteArray::number(value + (pick(2) ? 1 : -1)));
        } else {
            const double real = word.toDouble(&ok);
            if (ok) text.replace(token.begin, token.end - token.begin, QByteArray::number(real + 0.5));
            else text[at] = '7';
        }
        break;
    }
    case 7: {
        const std::vector<Token> all = lines(text);
        const Token line = all[size_t(pick(int(all.size())))];
        text.remove(line.begin, line.end - line.begin);
        break;
    }
    case 8: {
        const std::vector<Token> all = lines(text);
        const Token line = all[size_t(pick(int(all.size())))];
        text.insert(line.begin, text.mid(line.begin, line.end - line.begin));
        break;
    }
    case 9: {
        const std::vector<Token> all = lines(text);
        if (all.size() < 2) break;
        const size_t i = size_t(pick(int(all.size()) - 1));
        const QByteArray first = text.mid(all[i].begin, all[i].end - all[i].begin);
        const QByteArray second = text.mid(all[i + 1].begin, all[i + 1].end - all[i + 1].begin);
        text.replace(all[i].begin, first.size() + second.size(), second + first);
        break;
    }
    default: text.truncate(at); break;
    }
    return text;
}

struct Tally {
    int refused = 0;
    int unchanged = 0;
    int changed = 0;
    int crashed = 0;
    std::vector<int> changedSeeds;
};

Tally runMutants(const QByteArray& original, vtkPolyData* reference, int count, unsigned seed, const QString& folder) {
    Tally tally;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        std::mt19937 random(seed + unsigned(i));
        QByteArray text = mutate(original, random);
        // Now and then a second damage on top of the first.
        if (i % 7 == 0) text = mutate(text, random);
        const QString path = QDir(folder).filePath(QStringLiteral("mutant-%1.mdl").arg(seed + unsigned(i)));
        if (!writeText(path, text)) {
            ADD_FAILURE() << "cannot write " << path.toStdString();
            return tally;
        }
        paths.append(path);
    }
    const std::vector<Outcome> outcomes = readInChildren(paths, reference);
    for (int i = 0; i < count; ++i) {
        switch (outcomes[size_t(i)]) {
        case Outcome::Refused: ++tally.refused; break;
        case Outcome::AcceptedUnchanged: ++tally.unchanged; break;
        case Outcome::AcceptedChanged:
            ++tally.changed;
            tally.changedSeeds.push_back(int(seed) + i);
            break;
        case Outcome::Crashed: ++tally.crashed; break;
        }
    }
    return tally;
}

class ModelFileDamage : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

// Files as this program writes them: every mutation that changes the data is refused, none
// crashes.
TEST_F(ModelFileDamage, MutatedFilesAreRefusedAndNeverCrash) {
    ASSERT_TRUE(folder.isValid());
    const int perMesh = 1500;
    unsigned seed = 1000;
    for (bool normals : {false, true}) {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("model.mdl"));
        ASSERT_TRUE(MXModelFiles::write(sphere(normals), path));
        const QByteArray original = fileText(path);
        vtkSmartPointer<vtkPolyData> reference = MXModelFiles::read(path);
        ASSERT_NE(reference, nullptr);
        const Tally tally = runMutants(original, reference, perMesh, seed, folder.path());
        seed += 100000;
        std::printf("normals %d: %d refused, %d read unchanged, %d read changed, %d crashed\n", int(normals), tally.refused,
                    tally.unchanged, tally.changed, tally.crashed);
        EXPECT_EQ(tally.crashed, 0) << "normals " << normals;
        EXPECT_EQ(tally.changed, 0) << "normals " << normals << ", first seed " << (tally.changedSeeds.empty() ? -1 : tally.changedSeeds[0]);
        EXPECT_GT(tally.refused, perMesh * 9 / 10);
    }
}

// Files of earlier versions (no digest line) are still read; their damages never crash, and the
// ones the structure shows (points that do not exist, counts that do not agree, coordinates that
// are not numbers) are refused.
TEST_F(ModelFileDamage, MutatedFilesWithoutDigestNeverCrash) {
    ASSERT_TRUE(folder.isValid());
    const QString path = QDir(folder.path()).filePath(QStringLiteral("old.mdl"));
    vtkSmartPointer<vtkPolyData> mesh = sphere(true);
    const QByteArray original = legacyText(mesh);
    ASSERT_TRUE(writeText(path, original));
    vtkSmartPointer<vtkPolyData> reference = MXModelFiles::read(path);
    ASSERT_NE(reference, nullptr);
    const Tally tally = runMutants(original, reference, 1500, 7000, folder.path());
    std::printf("without digest: %d refused, %d read unchanged, %d read changed, %d crashed\n", tally.refused, tally.unchanged,
                tally.changed, tally.crashed);
    EXPECT_EQ(tally.crashed, 0);
    EXPECT_GT(tally.refused, 0);
}

// Damages named one by one, on files with and without the digest line. Each is read in a child
// process: a crash fails its row instead of the whole program.
TEST_F(ModelFileDamage, EachDamageIsRefused) {
    ASSERT_TRUE(folder.isValid());
    vtkSmartPointer<vtkPolyData> mesh = sphere(true);
    const QString written = QDir(folder.path()).filePath(QStringLiteral("written.mdl"));
    ASSERT_TRUE(MXModelFiles::write(mesh, written));
    const QByteArray withDigest = fileText(written);
    const QByteArray withoutDigest = legacyText(mesh);
    vtkSmartPointer<vtkPolyData> reference = MXModelFiles::read(written);
    ASSERT_NE(reference, nullptr);

    // Replaces the first occurrence of `what` after the line that begins with `section`.
    auto replaceAfter = [](QByteArray text, const char* section, const QByteArray& what, const QByteArray& by) {
        const int start = text.indexOf(section);
        const int at = text.indexOf(what, text.indexOf('\n', start) + 1);
        if (start < 0 || at < 0) return QByteArray();
        return text.replace(at, what.size(), by);
    };
    auto replaceLine = [](QByteArray text, const char* beginning, const QByteArray& by) {
        const int start = text.indexOf(beginning);
        if (start < 0) return QByteArray();
        return text.replace(start, text.indexOf('\n', start) - start, by);
    };
    // Adds `delta` to the last number before the line that begins with `section`.
    auto replaceLastBefore = [](QByteArray text, const char* section, int delta) {
        const int line = text.indexOf(section);
        if (line < 1) return QByteArray();
        int end = line - 1;
        while (end > 0 && isSpace(text[end])) --end;
        int begin = end;
        while (begin > 0 && !isSpace(text[begin - 1])) --begin;
        const long long value = text.mid(begin, end + 1 - begin).toLongLong();
        return text.replace(begin, end + 1 - begin, QByteArray::number(value + delta));
    };
    auto firstToken = [](const QByteArray& text, const char* section) {
        const int start = text.indexOf('\n', text.indexOf(section)) + 1;
        return text.mid(start, text.indexOf(' ', start) - start);
    };
    const QByteArray firstCoordinate = firstToken(withoutDigest, "POINTS");
    const QByteArray firstId = firstToken(withoutDigest, "CONNECTIVITY");
    const int points = int(mesh->GetNumberOfPoints());

    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
        Outcome expected;
    };
    const Case cases[] = {
        {"untouched", [](const QByteArray& t) { return t; }, Outcome::AcceptedUnchanged},
        {"a cell naming point 100000000",
         [&](const QByteArray& t) { return replaceAfter(t, "CONNECTIVITY", firstId + ' ', "100000000 "); }, Outcome::Refused},
        {"a cell naming the point after the last",
         [&](const QByteArray& t) { return replaceAfter(t, "CONNECTIVITY", firstId + ' ', QByteArray::number(points) + ' '); },
         Outcome::Refused},
        {"a cell naming point -1", [&](const QByteArray& t) { return replaceAfter(t, "CONNECTIVITY", firstId + ' ', "-1 "); }, Outcome::Refused},
        {"offsets that decrease", [&](const QByteArray& t) { return replaceAfter(t, "OFFSETS", "0 3 6", "0 6 3"); }, Outcome::Refused},
        {"offsets that end before the point ids", [&](const QByteArray& t) { return replaceLastBefore(t, "CONNECTIVITY", -1); },
         Outcome::Refused},
        {"offsets that end after the point ids", [&](const QByteArray& t) { return replaceLastBefore(t, "CONNECTIVITY", +3); },
         Outcome::Refused},
        {"10^12 points declared",
         [&](const QByteArray& t) { return replaceLine(t, "POINTS", "POINTS 1000000000000 float"); }, Outcome::Refused},
        {"one point fewer declared",
         [&](const QByteArray& t) { return replaceLine(t, "POINTS", "POINTS " + QByteArray::number(points - 1) + " float"); },
         Outcome::Refused},
        {"a coordinate that is not a number",
         [&](const QByteArray& t) { return replaceAfter(t, "POINTS", firstCoordinate + ' ', "nan "); }, Outcome::Refused},
        {"an infinite coordinate", [&](const QByteArray& t) { return replaceAfter(t, "POINTS", firstCoordinate + ' ', "inf "); },
         Outcome::Refused},
        {"normals of fewer points",
         [&](const QByteArray& t) { return replaceLine(t, "POINT_DATA", "POINT_DATA " + QByteArray::number(points - 1)); },
         Outcome::Refused},
        {"cut short", [](const QByteArray& t) { return t.left(t.size() * 2 / 3); }, Outcome::Refused},
        {"empty", [](const QByteArray&) { return QByteArray(); }, Outcome::Refused},
    };
    const QString path = QDir(folder.path()).filePath(QStringLiteral("damaged.mdl"));
    for (int digestLine = 1; digestLine >= 0; --digestLine) {
        const QByteArray& original = digestLine ? withDigest : withoutDigest;
        const char* kind = digestLine ? "with digest" : "without digest";
        for (const Case& row : cases) {
            const QByteArray text = row.damage(original);
            ASSERT_TRUE(!text.isEmpty() || QByteArray(row.name) == "empty") << row.name;
            ASSERT_TRUE(writeText(path, text));
            EXPECT_EQ(int(readInChild(path, reference)), int(row.expected)) << kind << ": " << row.name;
        }
    }
    // Only the digest tells a changed coordinate or a changed point id that still fits.
    const struct {
        const char* name;
        QByteArray text;
    } subtle[] = {
        {"a coordinate changed", replaceAfter(withDigest, "POINTS", firstCoordinate + ' ', QByteArray::number(firstCoordinate.toDouble() + 1.0) + ' ')},
        {"a point id changed (still a point of the mesh)",
         replaceAfter(withDigest, "CONNECTIVITY", firstId + ' ', QByteArray::number(firstId.toInt() == 0 ? 1 : 0) + ' ')},
        {"a digest of other contents", replaceLine(withDigest, MXModelFiles::DigestLinePrefix,
                                                   QByteArray(MXModelFiles::DigestLinePrefix) + QByteArray(64, 'a'))},
        {"an unknown title line", replaceLine(withDigest, MXModelFiles::DigestLinePrefix, "model")},
    };
    for (const auto& row : subtle) {
        ASSERT_FALSE(row.text.isEmpty()) << row.name;
        ASSERT_TRUE(writeText(path, row.text));
        EXPECT_EQ(int(readInChild(path, reference)), int(Outcome::Refused)) << row.name;
    }
}

// What the writer writes reads back exactly, with and without point normals, and the reader
// tells why it refuses.
TEST_F(ModelFileDamage, WrittenFilesReadBackAndRefusalsSayWhy) {
    ASSERT_TRUE(folder.isValid());
    for (bool normals : {false, true}) {
        vtkSmartPointer<vtkPolyData> mesh = sphere(normals);
        const QByteArray text = MXModelFiles::text(mesh);
        ASSERT_TRUE(text.contains(QByteArray("\n") + MXModelFiles::DigestLinePrefix));
        const mx::MXModelFileContents contents = MXModelFiles::parse(text);
        ASSERT_EQ(contents.status, mx::MXModelFileContents::Status::Ok) << contents.reason.toStdString();
        const mx::MXModelFileContents old = MXModelFiles::parse(legacyText(mesh));
        ASSERT_EQ(old.status, mx::MXModelFileContents::Status::Ok) << old.reason.toStdString();
        EXPECT_TRUE(sameMesh(contents.mesh, old.mesh));
        EXPECT_EQ(contents.mesh->GetNumberOfPolys(), mesh->GetNumberOfPolys());
    }
    QByteArray text = MXModelFiles::text(sphere(false));
    const int at = text.indexOf('\n', text.indexOf("CONNECTIVITY")) + 1;
    text.insert(at, "1");  // "0 ..." becomes "10 ...": still a point of the mesh
    const mx::MXModelFileContents changed = MXModelFiles::parse(text);
    EXPECT_EQ(changed.status, mx::MXModelFileContents::Status::Damaged);
    EXPECT_TRUE(changed.reason.contains(QStringLiteral("digest"))) << changed.reason.toStdString();
}

// A model file that is a symbolic link (to a model file, dangling, to a folder) is not read, not
// written through and, kept aside, renamed itself: what it points to stays as it was, or unmade.
TEST_F(ModelFileDamage, ALinkIsNeverReadNorWrittenThroughAndIsKeptAsideItself) {
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString real = dir.filePath(QStringLiteral("real.mdl"));
    ASSERT_TRUE(MXModelFiles::write(sphere(false), real));
    const QByteArray stored = [&] {
        QFile file(real);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(dir.mkpath(QStringLiteral("photos")));
    const QString neverMade = dir.filePath(QStringLiteral("made.mdl"));
    const QDateTime date(QDate(2026, 5, 6), QTime(7, 8, 9));
    const struct {
        const char* what;
        QString target;
    } links[] = {
        {"a link to a model file", real},
        {"a dangling link", neverMade},
        {"a link to a folder", dir.filePath(QStringLiteral("photos"))},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.what);
        const QString link = dir.filePath(QStringLiteral("link.mdl"));
        ASSERT_TRUE(QFile::link(l.target, link));
        const mx::MXModelFileContents read = MXModelFiles::readFile(link);
        EXPECT_EQ(read.status, mx::MXModelFileContents::Status::Refused);
        EXPECT_EQ(read.reason, QStringLiteral("it is a symbolic link, which is neither read nor written through"));
        {
            platform::LogCapture log;
            EXPECT_FALSE(MXModelFiles::write(sphere(true), link));
        }
        // Kept aside: the link itself is renamed; a name taken, even by a dangling link, is not
        // replaced.
        const QString aside = link + QStringLiteral(".damaged-20260506070809");
        ASSERT_TRUE(QFile::link(neverMade, aside));
        {
            platform::LogCapture log;
            EXPECT_TRUE(MXModelFiles::keepAside(link, date).isEmpty());
        }
        ASSERT_TRUE(QFile::remove(aside));
        EXPECT_EQ(MXModelFiles::keepAside(link, date), aside);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(aside), l.target);
        ASSERT_TRUE(QFile::remove(aside));
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), stored);
        EXPECT_FALSE(QFileInfo::exists(neverMade));
        EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("photos"))).isEmpty());
    }
    EXPECT_EQ(MXModelFiles::readFile(real).status, mx::MXModelFileContents::Status::Ok);
}

// The densest file there is: values of one character each (a cloud of points at 0 or 1 around one
// triangle) come nearest to the limit of the declared counts, and still read; one point more than
// the file's size allows is refused before the reader runs.
TEST_F(ModelFileDamage, DeclaredCountsAtTheLimitOfTheFile) {
    auto points = vtkSmartPointer<vtkPoints>::New();
    for (int i = 0; i < 3000; ++i) points->InsertNextPoint(i % 2, (i / 2) % 2, (i / 4) % 2);
    auto triangles = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType triangle[] = {0, 1, 2};
    triangles->InsertNextCell(3, triangle);
    auto mesh = vtkSmartPointer<vtkPolyData>::New();
    mesh->SetPoints(points);
    mesh->SetPolys(triangles);
    const QByteArray text = MXModelFiles::text(mesh);
    const QByteArray declaration = "POINTS 3000 float";
    ASSERT_TRUE(text.contains(declaration + '\n'));
    ASSERT_TRUE(text.contains("0 0 0 1 0 0 0 1 0"));
    // Nearly all of the file is the points' values, two bytes each.
    ASSERT_GT(3000 * 3 * 2, text.size() * 9 / 10);
    const mx::MXModelFileContents contents = MXModelFiles::parse(text);
    EXPECT_EQ(contents.status, mx::MXModelFileContents::Status::Ok) << contents.reason.toStdString();
    // A count just past what the file can hold: a file without the digest line (only the count
    // tells), of the same size, declaring one point more than its size allows.
    const int titleStart = text.indexOf('\n') + 1;
    const QByteArray legacy = text.left(titleStart) + "vtk output" + text.mid(text.indexOf('\n', titleStart));
    ASSERT_EQ(MXModelFiles::parse(legacy).status, mx::MXModelFileContents::Status::Ok);
    const QByteArray count = QByteArray::number((legacy.size() / 2 + 1) / 3 + 1);
    ASSERT_EQ(count.size(), 4);  // the file keeps its size
    const QByteArray more = QByteArray(legacy).replace(declaration, "POINTS " + count + " float");
    const mx::MXModelFileContents refused = MXModelFiles::parse(more);
    EXPECT_EQ(refused.status, mx::MXModelFileContents::Status::Damaged);
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("more values than the file holds"))) << refused.reason.toStdString();
}

// A field array declares its size on a line that begins with its name, whatever letter that is:
// a count past the file's size is refused before the reader would allocate it.
TEST_F(ModelFileDamage, FieldArraysOfAnyNameDeclareCountsThatMustFit) {
    vtkSmartPointer<vtkPolyData> mesh = sphere(false);
    const QByteArray text = legacyText(mesh);
    const QByteArray data = "POINT_DATA " + QByteArray::number(mesh->GetNumberOfPoints()) + "\nFIELD FieldData 1\n";
    for (const char* name : {"a", "z", "A", "Z", "values"}) {
        const QByteArray huge = text + data + name + " 1 1000000000000 float\n0\n";
        const mx::MXModelFileContents refused = MXModelFiles::parse(huge);
        EXPECT_EQ(refused.status, mx::MXModelFileContents::Status::Damaged) << name;
        EXPECT_TRUE(refused.reason.contains(QStringLiteral("more than the file holds"))) << name << ": " << refused.reason.toStdString();
    }
}

}  // namespace
