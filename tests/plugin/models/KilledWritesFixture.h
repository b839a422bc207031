#pragma once
// The fixture of the kill tests (KilledModelWritesTest, KilledExportsTest): a planning run with its
// 3D view; a work is run once to its end in a child process, then killed in a child at 25 points
// drawn from a seeded generator (a write step or a number of bytes, see KillPoints.h); after each
// kill a judge reads the files as the next start reads them and tells whether they hold the old
// complete state, the new complete state, a mix that a report beside the files tells, or something
// broken. The counts of each series are printed ("[kills] ...").
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include <vtkActor.h>
#include <vtkPolyData.h>

#include "platform/BoxedValues.h"
#include "platform/KeyedArchive.h"
#include "plugin/models/logic/MXDrillReport.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/services/MXGuideServices.h"
#include "plugin/view3d/MXSRViewActors.h"
#include "plugin/view3d/MXSRViewPlanState.h"
#include "plugin/view3d/SRViewMXPolydata.h"
#include "tests/support/KillPoints.h"
#include "tests/plugin/teeth/TeethBuildFixture.h"

namespace killedwrites {

using killpoints::ChildEnd;
using killpoints::KillPoint;
using mx::MXModelFiles;

constexpr int kKills = 25;

// What a kill left, as the next start sees it.
enum class Found { Old, New, MixTold, Broken };

// The outcomes of one series of kills, for the report at the end of a test.
struct Tally {
    int killed = 0, ranToEnd = 0;
    std::map<Found, int> found;
    void print(const char* what) const {
        auto count = [this](Found f) { return found.count(f) ? found.at(f) : 0; };
        std::cout << "[kills] " << what << ": " << killed << " killed, " << ranToEnd << " ran to the end; old state "
                  << count(Found::Old) << ", new state " << count(Found::New) << ", told mix " << count(Found::MixTold)
                  << ", broken " << count(Found::Broken) << std::endl;
    }
};

inline QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The files a report names on its page, each with the SHA-256 given beside it, as pdftotext reads
// them ("File: <name>" then "SHA-256: <digest>", each value on its line or after its label); empty
// when pdftotext is missing or the file is no PDF. A digest typeset with ligatures ("ﬀ" for "ff")
// is no digest here.
inline QList<QPair<QString, QString>> filesNamedIn(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QList<QPair<QString, QString>> named;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("File:\\s*([^\\n]*\\S)\\s*\\n\\s*SHA-256:\\s*(\\S+)")).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString digest = m.captured(2);
        if (QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch()) named.append({m.captured(1), digest});
    }
    return named;
}

// What a report says of a file beside it: the file as it is (its digest), another file (another
// digest), or nothing (the report names no digest for it: a report that names nothing never passes
// for one that tells).
enum class Named { Same, Other, Nothing };
inline Named reportOn(const QString& pdf, const QString& file) {
    const QString name = QFileInfo(file).fileName();
    QFile f(file);
    const QString digest = f.open(QIODevice::ReadOnly) ? sha256(f.readAll()) : QString();
    for (const auto& [named, namedDigest] : filesNamedIn(pdf))
        if (named == name) return namedDigest == digest ? Named::Same : Named::Other;
    return Named::Nothing;
}

// A whole PDF document (its end mark written).
inline bool isWholePDF(const QByteArray& bytes) { return bytes.startsWith("%PDF-") && bytes.right(64).contains("%%EOF"); }

class KilledWritesTest : public teethbuild::TeethBuildTest {
protected:
    void SetUp() override {
        TeethBuildTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "poppler-utils are needed";
    }

    QString modelFolder() const { return QDir(documents()).filePath(QStringLiteral("MAXILLON")); }
    QString stateFolder() const { return QDir(documents()).filePath(QStringLiteral("3DSTATE")); }
    QString keep() const { return QDir(mxtest::homeDir()).filePath(QStringLiteral("kept")); }

    // The model dictionary of the plan on the disk.
    QVariantMap storedModels() const {
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
        return objects.value(QStringLiteral("MXModelsDicKey")).toMap();
    }
    // The model file the stored plan names for a slot, read (null without a key, or when the file
    // is missing or not whole).
    vtkSmartPointer<vtkPolyData> storedModel(int slot) const {
        const QString path = storedModels().value(mx::MXModelSlots::keyForIndexOfImportedActor(slot)).toString();
        return path.isEmpty() ? nullptr : MXModelFiles::read(path);
    }
    // The shape numbers of the single teeth the stored plan lists (as a next start restores them).
    QStringList storedSingleTeeth() const {
        const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObjectFromFile(stateFile(QStringLiteral("DENTAL-OBJECTS"))).toMap();
        QStringList numbers;
        for (const QString& key : objects.value(QStringLiteral("MXAllTeethPropsKey")).toMap().keys())
            numbers << key.section(QLatin1Char('-'), 1);
        return numbers;
    }
    // The points of the model file the stored plan names for a slot: -1 without a key, -2 when the
    // file is missing or not whole.
    vtkIdType storedModelPoints(int slot) const {
        const QString path = storedModels().value(mx::MXModelSlots::keyForIndexOfImportedActor(slot)).toString();
        if (path.isEmpty()) return -1;
        vtkSmartPointer<vtkPolyData> mesh = MXModelFiles::read(path);
        return mesh ? mesh->GetNumberOfPoints() : -2;
    }
    // The bounds of the model file the stored plan names for a slot (all 0 without a whole file).
    std::array<double, 6> storedModelBounds(int slot) const {
        std::array<double, 6> bounds{};
        const QString path = storedModels().value(mx::MXModelSlots::keyForIndexOfImportedActor(slot)).toString();
        if (vtkSmartPointer<vtkPolyData> mesh = path.isEmpty() ? nullptr : MXModelFiles::read(path)) mesh->GetBounds(bounds.data());
        return bounds;
    }
    static bool sameBounds(const std::array<double, 6>& a, const std::array<double, 6>& b) {
        for (int i = 0; i < 6; ++i)
            if (std::fabs(a[i] - b[i]) > 1e-3) return false;
        return true;
    }
    // Every model file in the model folder is whole (a partial one bears another name).
    QStringList damagedModelFiles() const {
        QStringList damaged;
        for (const QString& name : QDir(modelFolder()).entryList({QStringLiteral("*.mdl")}, QDir::Files))
            if (!MXModelFiles::read(QDir(modelFolder()).filePath(name))) damaged << name;
        return damaged;
    }

    // Runs `work` once to its end (its steps and the new state), then kills it at kKills points
    // drawn with `seed`; `judge` tells what each kill left. The files of `folders` are put back
    // before each run and at the end.
    Tally killRepeatedly(const char* what, unsigned seed, const QStringList& folders, const std::function<bool()>& work,
                         const std::function<void()>& learnNewState, const std::function<Found(std::string*)>& judge) {
        Tally tally;
        const killpoints::FolderSnapshot before(folders, QDir(keep()).filePath(QString::fromLatin1(what)));
        const ChildEnd full = killpoints::runChild(work);
        EXPECT_FALSE(full.killed);
        EXPECT_EQ(full.exitCode, 0) << what << ": the work did not run to its end";
        EXPECT_GT(full.steps, 0);
        long long largest = 0;
        for (const QString& folder : folders)
            for (const QString& file : killpoints::filesUnder(folder)) largest = std::max(largest, (long long)QFileInfo(QDir(folder).filePath(file)).size());
        learnNewState();
        std::string why;
        EXPECT_EQ(judge(&why), Found::New) << what << ", run to its end: " << why;
        for (const KillPoint& point : killpoints::drawKillPoints(seed, kKills, full.steps, largest)) {
            before.restore();
            SCOPED_TRACE(std::string(what) + ": killed at step " + std::to_string(point.step) + " / bytes " + std::to_string(point.bytes));
            const ChildEnd end = killpoints::runChild(work, point);
            if (end.killed)
                ++tally.killed;
            else {
                ++tally.ranToEnd;
                EXPECT_EQ(end.exitCode, 0);
            }
            why.clear();
            const Found found = judge(&why);
            ++tally.found[found];
            EXPECT_NE(found, Found::Broken) << why;
        }
        before.restore();
        tally.print(what);
        RecordProperty(std::string("kills_") + what, std::to_string(tally.killed));
        // At 25 points drawn over the whole write, most fall inside it.
        EXPECT_GE(tally.killed, kKills / 2) << what;
        return tally;
    }
};

}  // namespace killedwrites
