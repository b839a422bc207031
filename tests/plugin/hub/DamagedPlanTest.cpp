// A stored plan that cannot be read, and what may be written over it: any change of the plan, on
// either side, ends the protection of a damaged plan and is saved; a damaged file is set aside
// before anything is written over it (one copy per damaged content, the file itself renamed when no
// copy can be made, never written over when neither can be done) and the user is told what became
// of it; a file that cannot be opened is not called damaged; a file far larger than any plan is
// refused unread; the 3D side a run holds outlives damage done to its file.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>

#include <sys/stat.h>

#include <vtkActor.h>
#include <vtkMapper.h>
#include <vtkMatrix4x4.h>
#include <vtkPolyData.h>

#include "tests/support/FileAccessChecks.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/surface/SRView.h"
#include "platform/KeyedArchive.h"
#include "plugin/analysis/AnalysisTools.h"
#include "plugin/analysis/RulerWindows.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/guide/GuideModes.h"
#include "plugin/guide/GuideTools.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/hub/PlanArchive.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/teeth/TeethToolModes.h"
#include "plugin/teeth/TeethTools.h"
#include "plugin/view3d/MXSRTools.h"

namespace damagedplan_test {

using pluginfx::archNodes;
using pluginfx::fileBytes;

const QString kPlanCopied = QStringLiteral(
    "The stored plan of this series could not be read. It is kept on disk until you change the plan, and a copy of the damaged "
    "plan file is kept beside it.");
const QString kCurveCopied = QStringLiteral(
    "The stored Panoramic Curve of this series could not be read. Its plan is kept on disk until you make a new one, and a copy of "
    "the damaged curve file is kept beside it.");
const QByteArray kGarbage("\x89\x01 not an archive \xff\xfe");

class DamagedPlan : public pluginfx::PlanRunTest {
protected:
    QString objectsFile() const { return stateFile(QStringLiteral("DENTAL-OBJECTS")); }
    QVariantMap storedObjects() const { return platform::KeyedUnarchiver::unarchiveObjectFromFile(objectsFile()).toMap(); }
    // The files beside `path` named "<its name>.damaged-...", the copies and the files moved aside.
    static QStringList keptAside(const QString& path) {
        const QFileInfo file(path);
        return QDir(file.path()).entryList({file.fileName() + QStringLiteral(".damaged-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    static QString beside(const QString& path, const QString& name) { return QFileInfo(path).dir().filePath(name); }
    // The name a copy made now takes.
    static QString copyNameNow(const QString& path) {
        return QFileInfo(path).fileName() + QStringLiteral(".damaged-") +
               platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    // A fresh viewer and an empty archive folder.
    void freshSeries() {
        QDir(QFileInfo(objectsFile()).path()).removeRecursively();
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);
    }
    // A stored curve and, in place of the objects file, `bytes`.
    void storeDamagedPlan(const QByteArray& bytes) {
        storeCurve(archNodes(5));
        ASSERT_TRUE(platform::writeFileAtomically(objectsFile(), bytes));
    }
    void expectNoOtherAlert() const {
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    }
    // What the user is told of a stored file that could not be read (`reason`) and was moved aside as
    // `aside` at the first change.
    static QString movedAsideText(bool curve, const QString& reason, const QString& aside) {
        return QStringLiteral("The stored %1 of this series, which could not be read (%2), was moved aside as %3 so that the plan can be "
                              "saved there.")
            .arg(curve ? QStringLiteral("curve file") : QStringLiteral("plan file"), reason, aside);
    }
    // The text of the last alert shown.
    static QString lastAlert() {
        return mxtest::responder().shown().empty() ? QString() : mxtest::responder().shown().back().request.alert.informativeText;
    }
    // A point of the general ruler, picked with the ruler tool.
    void addRulerPoint() {
        mx::analysis::RulerWindows(filter->getSRView()).openRulerController();
        const double p[3] = {4.0, -12.0, 6.0};
        pickWith(mx::MXSRToolRuler, 0, p);
        ASSERT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler0()->pointCount(), 1);
    }
    // A pick of the 3D tool `tool` at `p`, as the 3D view hands it on.
    void pickWith(long tool, long mode, const double p[3]) {
        const mx::view3d::ToolHandlers* handlers = mx::view3d::Tools::find(tool);
        ASSERT_TRUE(handlers && handlers->pick);
        handlers->pick(filter->getSRView(), mode, p);
    }
};

// ---- Changes after a damaged plan was opened -------------------------------------------------------

// The plan of a damaged objects file (or of a damaged curve) is not written while it stays as it
// was opened; any change made in the 3D view (a ruler point, a tooth, a guide node) ends that, and
// the close writes the plan with the change.
TEST_F(DamagedPlan, AChangeMadeInThe3DViewEndsTheProtectionAndIsSaved) {
    const struct {
        const char* what;
        bool curveDamaged;  // else the objects file
        std::function<void()> change;
        std::function<void(const QVariantMap&)> saved;
    } changes[] = {
        {"a ruler point", false, [&] { addRulerPoint(); },
         [](const QVariantMap& objects) { EXPECT_EQ(objects.value(QStringLiteral("MXAllMeasurementsKey")).toList().size(), 1); }},
        {"a tooth", false,
         [&] {
             mx::teeth::ToolModes(filter->getSRView()).setShouldAddTooth(true);
             const double p[3] = {1.0, 2.0, 3.0};
             pickWith(mx::MXSRToolTooth, 0, p);
         },
         [](const QVariantMap& objects) { EXPECT_EQ(objects.value(QStringLiteral("MXAllTeethPropsKey")).toMap().size(), 1); }},
        {"a guide node", true,
         [&] {
             // A node on the bone surface, where the bone-supported guide takes it.
             vtkActor* bone = filter->getSRView()->iso(0);
             ASSERT_NE(bone, nullptr);
             vtkPolyData* mesh = vtkPolyData::SafeDownCast(bone->GetMapper()->GetInput());
             ASSERT_TRUE(mesh && mesh->GetNumberOfPoints() > 0);
             double local[3], world[4];
             mesh->GetPoint(mesh->GetNumberOfPoints() / 2, local);
             const double homogeneous[4] = {local[0], local[1], local[2], 1.0};
             bone->GetMatrix()->MultiplyPoint(homogeneous, world);
             pickWith(mx::MXSRToolDrillGuide, mx::MXSRModeBoneSupportedDrillGuide, world);
             ASSERT_EQ(mx::SRViewMXDrillGuide(filter->getSRView()).getDrillGuide()->nodeCount(), 1);
         },
         [](const QVariantMap& objects) {
             const auto guide = platform::recordCast<mx::MXDrillGuide>(objects.value(QStringLiteral("MXDrillGuideKey")));
             ASSERT_NE(guide, nullptr);
             EXPECT_EQ(guide->point3DPositionArray.size(), 1);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        freshSeries();
        if (c.curveDamaged) {
            // A plan with a bone-supported guide of no node; then its curve is cut short.
            storeCurve(archNodes(5));
            start();
            ASSERT_NE(filter->getSRView(), nullptr);
            auto guide = std::make_shared<mx::MXDrillGuide>();
            guide->setType(mx::MXDrillGuideTypeBoneSupported);
            mx::SRViewMXDrillGuide(filter->getSRView()).setDrillGuide(guide);
            stop();
            storeTheEarlierWay();  // a plan whose objects file does not carry its curve
            const QByteArray curve = fileBytes(stateFile(QStringLiteral("DENTAL-CP")));
            ASSERT_TRUE(platform::writeFileAtomically(stateFile(QStringLiteral("DENTAL-CP")), curve.left(curve.size() / 2)));
            mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kCurveCopied);
        } else {
            storeDamagedPlan(kGarbage);
            mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kPlanCopied);
        }
        start();  // with the host's curve when the stored one is damaged
        ASSERT_NE(filter->getSRView(), nullptr);
        expectNoOtherAlert();
        // Unchanged, the plan is not written (a save of the 3D view's leaves the file as it was).
        const QByteArray stored = fileBytes(objectsFile());
        filter->planArchive().archivePluginObjects();
        EXPECT_EQ(fileBytes(objectsFile()), stored);

        c.change();
        stop();
        EXPECT_NE(fileBytes(objectsFile()), stored);
        c.saved(storedObjects());
    }
}

// ---- The copy that cannot be made ------------------------------------------------------------------

// A damaged plan file that cannot be copied (a full disk) is moved aside under the copy's name (a
// rename needs no room) and the alert says so; the plan the user makes then is saved, and the moved
// file stays as it was.
TEST_F(DamagedPlan, ADamagedFileThatCannotBeCopiedIsMovedAsideAndTheAlertSaysSo) {
    const QByteArray damaged = QByteArray(64 * 1024, 'x').prepend(kGarbage);
    storeDamagedPlan(damaged);
    const QString aside = copyNameNow(objectsFile());
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("The stored plan of this series could not be read. The damaged plan file could not be copied: File too "
                                    "large. It was moved aside as %1.")
                         .arg(aside));
    {
        const mxtest::FileSizeLimit fullDisk(16 * 1024);
        start();
    }
    expectNoOtherAlert();
    EXPECT_FALSE(QFileInfo::exists(objectsFile()));
    EXPECT_EQ(keptAside(objectsFile()), QStringList{aside});
    EXPECT_EQ(fileBytes(beside(objectsFile(), aside)), damaged);

    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
    stop();
    EXPECT_TRUE(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.400000")));
    EXPECT_EQ(keptAside(objectsFile()), QStringList{aside});
    EXPECT_EQ(fileBytes(beside(objectsFile(), aside)), damaged);
}

// The copy's name taken by a folder: the copy takes the next name ("-2").
TEST_F(DamagedPlan, ACopysNameTakenByAFolderGivesTheCopyTheNextName) {
    storeDamagedPlan(kGarbage);
    const QString taken = copyNameNow(objectsFile());
    ASSERT_TRUE(QDir().mkpath(beside(objectsFile(), taken)));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kPlanCopied);
    start();
    expectNoOtherAlert();
    EXPECT_EQ(keptAside(objectsFile()), QStringList{taken + QStringLiteral("-2")});
    EXPECT_EQ(fileBytes(beside(objectsFile(), taken + QStringLiteral("-2"))), kGarbage);
    EXPECT_EQ(fileBytes(objectsFile()), kGarbage);
    EXPECT_TRUE(QFileInfo(beside(objectsFile(), taken)).isDir());
}

// A damaged file that can be neither copied nor renamed (the names beside it are too long for the
// file system) is never written over: the alert says so, and the saves of the plan the user makes
// are refused and told.
TEST_F(DamagedPlan, ADamagedFileThatCanBeNeitherCopiedNorMovedIsNeverWrittenOver) {
    // A series whose file names leave room for the plan's files and their temporary names, not for
    // a ".damaged-<date>" name.
    DicomSeries series = pluginfx::phantom().series;
    auto first = std::make_shared<DicomImageFile>(*series.fileList.front());
    first->uniqueFilename = QString(225, QLatin1Char('u'));
    series.fileList.front() = first;
    viewer = std::make_unique<ViewerController>(series);
    const QString folder = QDir(documents()).filePath(QStringLiteral("3DSTATE"));
    const QString objects = QDir(folder).filePath(QStringLiteral("DENTAL-OBJECTS-") + first->uniqueFilename);
    storeCurveUnder(archNodes(5), QStringLiteral("DENTAL-CP-") + first->uniqueFilename);
    ASSERT_TRUE(platform::writeFileAtomically(objects, kGarbage));

    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("The stored plan of this series could not be read. The damaged plan file could not be copied: File name "
                                    "too long. It stays as it is, and no plan is saved over it."));
    start();
    expectNoOtherAlert();
    EXPECT_TRUE(keptAside(objects).isEmpty());
    filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).press(QStringLiteral("Close Without Saving"));
    stop();
    EXPECT_EQ(fileBytes(objects), kGarbage);
    EXPECT_EQ(lastAlert(), QStringLiteral("The plan could not be saved to %1 (the stored file there could not be kept aside: File name "
                                          "too long). It is still open in the workspace.\n\nCancel keeps the workspace open with your "
                                          "changes. Try Again saves the plan there once more. Save Elsewhere... writes the plan file to "
                                          "a file you choose and closes the workspace. Close Without Saving closes it and loses the "
                                          "changes not saved: the next start shows the plan saved before.")
                               .arg(objects));
}

// A plan file (the objects or the curve) that cannot be opened for a reason other than its content
// (no permission) is not called damaged: the alert says it cannot be read and why, no copy is
// claimed or made, and the file stays as it is while the plan does; the plan the user makes then
// is saved, and the file is renamed, not written over, and the user told so.
TEST_F(DamagedPlan, APlanFileThatCannotBeOpenedIsToldWithItsReasonAndNotCopied) {
    const struct {
        const char* item;
        const char* told;
    } files[] = {
        {"DENTAL-OBJECTS", "The stored plan of this series cannot be read: Permission denied. It is kept on disk until you change the plan."},
        {"DENTAL-CP", "The stored Panoramic Curve of this series cannot be read: Permission denied. Its plan is kept on disk until you make a "
                      "new one."},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.item);
        freshSeries();
        writePlan();
        const bool curve = QLatin1String(f.item) == QLatin1String("DENTAL-CP");
        if (curve) storeTheEarlierWay();  // a plan whose objects file does not carry its curve
        viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);  // no curve in the host's window
        const QString path = stateFile(QLatin1String(f.item));
        const QByteArray stored = fileBytes(path);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(QString::fromLatin1(f.told));
        const QString aside = copyNameNow(path);
        {
            const mxtest::FileAccessChecks asAUser;
            if (curve)
                startWithoutCurve();
            else
                start();
            expectNoOtherAlert();
            EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
            EXPECT_TRUE(keptAside(path).isEmpty());
            filter->planArchive().archivePluginObjects();
            EXPECT_TRUE(QFileInfo::exists(path));
            EXPECT_TRUE(keptAside(path).isEmpty());

            // The user plans: a new curve, or an implant. The file is moved aside, and the user told.
            mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(movedAsideText(curve, QStringLiteral("Permission denied"), aside));
            if (curve) {
                for (const N3Vector& node : archNodes(6)) filter->cprController()->curvedPath()->addPatientNode(node);
                filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
            } else {
                filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
            }
            stop();
        }
        expectNoOtherAlert();
        if (curve) {
            const auto saved = CPRCurvedPath::curvedPathFromFile(path);
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->nodeCount(), 6);
        } else {
            EXPECT_EQ(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().keys(), QStringList{QStringLiteral("0.400000")});
        }
        EXPECT_EQ(keptAside(path), QStringList{aside});
        EXPECT_EQ(fileBytes(beside(path, aside)), stored);
    }
}

// Something other than a regular file where the objects file goes (a folder, a pipe) is not read,
// not called damaged and not copied; it stays as it is while the plan does.
TEST_F(DamagedPlan, APlanPathThatHoldsNoRegularFileIsNeitherReadNorCopied) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a folder");
        freshSeries();
        storeCurve(archNodes(5));
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(objectsFile()).constData(), 0644), 0);
        else
            ASSERT_TRUE(QDir().mkpath(objectsFile()));
        mxtest::expectAlert()
            .message(QStringLiteral("Maxillon"))
            .informative(QStringLiteral("The stored plan of this series cannot be read: not a regular file. It is kept on disk until you "
                                        "change the plan."));
        start();
        expectNoOtherAlert();
        EXPECT_TRUE(keptAside(objectsFile()).isEmpty());
        stop();
        struct stat left {};
        ASSERT_EQ(::lstat(QFile::encodeName(objectsFile()).constData(), &left), 0);
        EXPECT_TRUE(pipe ? S_ISFIFO(left.st_mode) : S_ISDIR(left.st_mode));
        EXPECT_TRUE(keptAside(objectsFile()).isEmpty());
        ASSERT_TRUE(pipe ? QFile::remove(objectsFile()) : QDir(objectsFile()).removeRecursively());
    }
}

// Something other than a plan's file at a plan path (a folder, a pipe, a symbolic link to a file of
// the user's, a dangling one, one to a folder), there at the start or put there during the run: it
// is never read or written through. At the start the user is told that it cannot be read and why;
// at the first change it is moved aside as it is (a link renamed, never its target), the user is
// told what became of it, and the plan is saved in its place. Nothing a link points to is changed
// or made.
TEST_F(DamagedPlan, WhatIsNoPlanFileAtAPlanPathIsMovedAsideAtTheFirstChangeAndTold) {
    const QString user = QDir(mxtest::homeDir()).filePath(QStringLiteral("user"));
    const QString notes = QDir(user).filePath(QStringLiteral("notes.txt"));
    const QString photos = QDir(user).filePath(QStringLiteral("photos"));
    const QString neverMade = QDir(user).filePath(QStringLiteral("made.txt"));
    const QString link = QStringLiteral("it is a symbolic link, which is neither read nor written through");
    const QString notRegular = QStringLiteral("not a regular file");
    enum Kind { Folder, Pipe, LinkToFile, Dangling, LinkToFolder };
    const struct {
        const char* what;
        const char* item;
        Kind kind;
        bool duringTheRun;
    } cases[] = {
        {"a folder", "DENTAL-OBJECTS", Folder, false},
        {"a pipe", "DENTAL-OBJECTS", Pipe, false},
        {"a link to a file of the user's", "DENTAL-OBJECTS", LinkToFile, false},
        {"a dangling link", "DENTAL-OBJECTS", Dangling, false},
        {"a link to a folder", "DENTAL-OBJECTS", LinkToFolder, false},
        {"a link to a file of the user's, made during the run", "DENTAL-OBJECTS", LinkToFile, true},
        {"a link to a file of the user's", "DENTAL-CP", LinkToFile, false},
        {"a dangling link", "DENTAL-CP", Dangling, false},
        {"a link to a folder", "DENTAL-CP", LinkToFolder, false},
        {"a dangling link, made during the run", "DENTAL-CP", Dangling, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + ": " + c.what);
        freshSeries();
        ASSERT_TRUE(QDir(user).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(photos));
        ASSERT_TRUE(platform::writeFileAtomically(notes, "the user's notes"));
        ASSERT_TRUE(platform::writeFileAtomically(QDir(photos).filePath(QStringLiteral("1.jpg")), "a photo"));
        auto nothingPointedToChanged = [&] {
            EXPECT_EQ(fileBytes(notes), QByteArray("the user's notes"));
            EXPECT_EQ(fileBytes(QDir(photos).filePath(QStringLiteral("1.jpg"))), QByteArray("a photo"));
            EXPECT_EQ(QDir(user).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                      (QStringList{QStringLiteral("notes.txt"), QStringLiteral("photos")}));
            EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("1.jpg")});
        };
        writePlan();
        const bool curve = QLatin1String(c.item) == QLatin1String("DENTAL-CP");
        if (curve && !c.duringTheRun) storeTheEarlierWay();  // a plan whose objects file does not carry its curve
        const QString path = stateFile(QLatin1String(c.item));
        const QString target = c.kind == LinkToFile ? notes : c.kind == Dangling ? neverMade : photos;
        const QString reason = c.kind == Folder || c.kind == Pipe ? notRegular : link;
        auto putThere = [&] {
            ASSERT_TRUE(QFile::remove(path));
            if (c.kind == Folder) {
                ASSERT_TRUE(QDir().mkpath(path));
                ASSERT_TRUE(platform::writeFileAtomically(QDir(path).filePath(QStringLiteral("inside.txt")), "inside"));
            } else if (c.kind == Pipe) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            } else {
                ASSERT_TRUE(QFile::link(target, path));
            }
        };
        // What stands at `at` is what was put there.
        auto isWhatWasPut = [&](const QString& at) {
            struct stat info {};
            if (::lstat(QFile::encodeName(at).constData(), &info) != 0) return false;
            if (c.kind == Folder) return S_ISDIR(info.st_mode) && fileBytes(QDir(at).filePath(QStringLiteral("inside.txt"))) == "inside";
            if (c.kind == Pipe) return S_ISFIFO(info.st_mode);
            return S_ISLNK(info.st_mode) && QFile::symLinkTarget(at) == target;
        };
        if (c.duringTheRun) {
            start();  // on the stored plan
            ASSERT_FALSE(filter->implantRecords().transverseViewDataDic.isEmpty());
            expectNoOtherAlert();
            putThere();
        } else {
            putThere();
            viewer = std::make_unique<ViewerController>(pluginfx::phantom().series);  // no curve in the host's window
            mxtest::expectAlert()
                .message(QStringLiteral("Maxillon"))
                .informative(curve ? QStringLiteral("The stored Panoramic Curve of this series cannot be read: %1. Its plan is kept on disk until "
                                                    "you make a new one.")
                                         .arg(reason)
                                   : QStringLiteral("The stored plan of this series cannot be read: %1. It is kept on disk until you change the "
                                                    "plan.")
                                         .arg(reason));
            if (curve)
                startWithoutCurve();
            else
                start();
            expectNoOtherAlert();
            EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.isEmpty());
            // Unchanged, the plan writes nothing there.
            filter->planArchive().archivePluginObjects();
            EXPECT_TRUE(isWhatWasPut(path));
            EXPECT_TRUE(keptAside(path).isEmpty());
        }
        nothingPointedToChanged();

        // The user plans: a new curve, or an implant.
        const QString aside = copyNameNow(path);
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(movedAsideText(curve, reason, aside));
        if (curve) {
            if (c.duringTheRun) filter->cprController()->curvedPath()->clearPath();
            for (const N3Vector& node : archNodes(6)) filter->cprController()->curvedPath()->addPatientNode(node);
            filter->cprController()->CPRViewDidEditCurvedPath(nullptr);
        } else {
            filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
        }
        stop();
        expectNoOtherAlert();
        struct stat saved {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &saved), 0);
        EXPECT_TRUE(S_ISREG(saved.st_mode));
        if (curve) {
            const auto stored = CPRCurvedPath::curvedPathFromFile(path);
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->nodeCount(), 6);
        } else {
            EXPECT_TRUE(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.400000")));
        }
        EXPECT_TRUE(isWhatWasPut(beside(path, aside)));
        nothingPointedToChanged();
        if (c.kind == Folder) ASSERT_TRUE(QDir(beside(path, aside)).removeRecursively());
    }
}

// ---- One copy per damaged content; files far larger than a plan --------------------------------------

// The same damaged file opened again (a day later) keeps its one copy; a file damaged otherwise gets
// a copy of its own, also when it has the size of an earlier copy.
TEST_F(DamagedPlan, EachDamagedContentIsCopiedOnce) {
    storeDamagedPlan(kGarbage);
    const QByteArray other = kGarbage + QByteArray("other damage");
    // Damaged otherwise to the size of an earlier copy: its own copy all the same.
    QByteArray sameSize = kGarbage;
    sameSize[3] = 'N';
    ASSERT_EQ(sameSize.size(), kGarbage.size());
    ASSERT_NE(sameSize, kGarbage);
    for (const QByteArray& damaged : {kGarbage, kGarbage, other, kGarbage, sameSize, sameSize}) {
        ASSERT_TRUE(platform::writeFileAtomically(objectsFile(), damaged));
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kPlanCopied);
        start();
        expectNoOtherAlert();
        stop();
        mxtest::clock().advance(24 * 3600.0);
    }
    const QStringList copies = keptAside(objectsFile());
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(fileBytes(beside(objectsFile(), copies[0])), kGarbage);
    EXPECT_EQ(fileBytes(beside(objectsFile(), copies[1])), other);
    EXPECT_EQ(fileBytes(beside(objectsFile(), copies[2])), sameSize);
}

// A link beside the plan named like a copy (a link set aside earlier) is no copy, even to a file of
// the same bytes: a damaged plan gets a copy of its own, and nothing is read through the link.
TEST_F(DamagedPlan, ALinkNamedLikeACopyIsNoCopy) {
    storeDamagedPlan(kGarbage);
    const QString usersFile = QDir(mxtest::homeDir()).filePath(QStringLiteral("users-file"));
    ASSERT_TRUE(platform::writeFileAtomically(usersFile, kGarbage));
    const QString linkAside = beside(objectsFile(), QFileInfo(objectsFile()).fileName() + QStringLiteral(".damaged-20200101000000"));
    ASSERT_TRUE(QFile::link(usersFile, linkAside));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kPlanCopied);
    start();
    expectNoOtherAlert();
    const QString copy = beside(objectsFile(), copyNameNow(objectsFile()));
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(fileBytes(copy), kGarbage);
    EXPECT_EQ(QFile::symLinkTarget(linkAside), usersFile);
}

// A plan file larger than the largest plan file read is refused without being read, moved aside as
// it was, and told as too large with its size and the limit; one of exactly that size is read (and,
// holding no plan, copied as damaged). The curve file alike.
TEST_F(DamagedPlan, APlanFileFarLargerThanAnyPlanIsRefusedUnreadAndMovedAside) {
    const qint64 limit = mx::hub::MXPlanFileMaxBytes;
    const struct {
        const char* item;
        qint64 size;
    } cases[] = {{"DENTAL-OBJECTS", limit + 1}, {"DENTAL-OBJECTS", limit}, {"DENTAL-CP", limit + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " of " + std::to_string(c.size) + " bytes");
        freshSeries();
        storeCurve(archNodes(5));
        const QString path = stateFile(QLatin1String(c.item));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(file.resize(c.size));  // sparse: no room taken on the disk
        }
        const bool tooLarge = c.size > limit;
        const bool curve = QLatin1String(c.item) == QLatin1String("DENTAL-CP");
        const QString aside = copyNameNow(path);
        if (tooLarge) {
            // Told as too large, with its size and the limit, not as damaged.
            const QString size = QStringLiteral("33554433 bytes, more than the 32 MiB (33554432 bytes) a plan file may hold");
            mxtest::expectAlert()
                .message(QStringLiteral("Maxillon"))
                .informative(curve ? QStringLiteral("The stored Panoramic Curve file of this series is too large to be read: %1. Its plan is kept "
                                                    "on disk until you make a new one. It was moved aside as %2.")
                                         .arg(size, aside)
                                   : QStringLiteral("The stored plan file of this series is too large to be read: %1. It was moved aside as %2.")
                                         .arg(size, aside));
        } else {
            mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kPlanCopied);
        }
        if (curve) mxtest::expectAlert().press(QStringLiteral("OK"));  // the host's curve, or none
        start();
        expectNoOtherAlert();
        EXPECT_EQ(keptAside(path), QStringList{aside});
        EXPECT_EQ(QFileInfo(beside(path, aside)).size(), c.size);
        EXPECT_EQ(QFileInfo::exists(path), !tooLarge);
        stop();
    }
}

// ---- The 3D side the run holds ---------------------------------------------------------------------

// A damaged curve and a damaged objects file: the run reads no plan, so the 3D view that finds the
// objects file damaged starts without a 3D side and says so; each file is told once and copied.
TEST_F(DamagedPlan, A3DViewOfARunHoldingNoPlanStartsWithoutIt) {
    writePlan();
    const QString curve = stateFile(QStringLiteral("DENTAL-CP"));
    const QByteArray halfCurve = fileBytes(curve).left(fileBytes(curve).size() / 2);
    ASSERT_TRUE(platform::writeFileAtomically(curve, halfCurve));
    ASSERT_TRUE(platform::writeFileAtomically(objectsFile(), kGarbage));
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(kCurveCopied);
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) could not be read. "
                                    "A copy of the damaged plan file is kept beside it."));
    start();  // on the host's curve
    ASSERT_NE(filter->getSRView(), nullptr);
    expectNoOtherAlert();
    EXPECT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler0()->pointCount(), 0);
    EXPECT_EQ(keptAside(curve).size(), 1);
    EXPECT_EQ(keptAside(objectsFile()).size(), 1);
}

// A plan file damaged after the run read it (cut short, or grown larger than any plan): a 3D window
// opened again says so, shows the 3D side the run holds (the ruler point), and the close writes the
// plan with it and with the 2D side; the damaged file is copied, the one too large moved aside.
TEST_F(DamagedPlan, The3DSideTheRunHoldsOutlivesDamageToItsFile) {
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge ? "grown too large" : "cut short");
        freshSeries();
        writePlan();
        start();
        addRulerPoint();
        stop();
        ASSERT_EQ(storedObjects().value(QStringLiteral("MXAllMeasurementsKey")).toList().size(), 1);

        start();
        ASSERT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler0()->pointCount(), 1);
        pluginfx::close3DWindow(filter);
        ASSERT_EQ(filter->getSRView(), nullptr);
        // The saves the close started end before the file is damaged (a busy machine ends them late).
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        const QByteArray whole = fileBytes(objectsFile());
        const QByteArray half = whole.left(whole.size() / 2);
        if (tooLarge) {
            QFile file(objectsFile());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(mx::hub::MXPlanFileMaxBytes + 1));  // sparse: no room taken on the disk
        } else {
            ASSERT_TRUE(platform::writeFileAtomically(objectsFile(), half));
        }

        const QString held = QStringLiteral("The 3D side this workspace holds is shown and saved in its place.");
        mxtest::expectAlert()
            .message(QStringLiteral("Maxillon"))
            .informative(tooLarge ? QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) could not "
                                                   "be read: its file is too large, 33554433 bytes, more than the 32 MiB (33554432 bytes) a "
                                                   "plan file may hold. %1 It was moved aside as %2.")
                                        .arg(held, copyNameNow(objectsFile()))
                                  : QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) could not "
                                                   "be read. %1 A copy of the damaged plan file is kept beside it.")
                                        .arg(held));
        filter->view3DWindow().openSRViewer();
        ASSERT_NE(filter->getSRView(), nullptr);
        expectNoOtherAlert();
        EXPECT_EQ(mx::SRViewMXRuler(filter->getSRView()).getRuler0()->pointCount(), 1);
        stop();
        const QVariantMap objects = storedObjects();
        EXPECT_EQ(objects.value(QStringLiteral("MXAllMeasurementsKey")).toList().size(), 1);
        EXPECT_TRUE(objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.250000")));
        const QStringList copies = keptAside(objectsFile());
        ASSERT_EQ(copies.size(), 1);
        if (tooLarge) {
            EXPECT_EQ(QFileInfo(beside(objectsFile(), copies[0])).size(), mx::hub::MXPlanFileMaxBytes + 1);
        } else {
            EXPECT_EQ(fileBytes(beside(objectsFile(), copies[0])), half);
        }
    }
}

// A stored file that could not be set aside at the start (a damaged plan, or one too large, in a
// folder that was read-only then) or could not be opened (no permission): once it can be, the
// first change sets it aside, the user is told what became of it, and the plan is saved there.
TEST_F(DamagedPlan, AFileSetAsideOnlyAtTheFirstChangeIsToldThen) {
    const QString folder = QFileInfo(objectsFile()).path();
    auto setMode = [](const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; };
    enum Case { DamagedInReadOnlyFolder, TooLargeInReadOnlyFolder, NoPermission };
    const struct {
        const char* what;
        Case c;
    } cases[] = {
        {"a damaged plan file in a read-only folder", DamagedInReadOnlyFolder},
        {"a plan file too large in a read-only folder", TooLargeInReadOnlyFolder},
        {"a plan file without permission", NoPermission},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshSeries();
        QByteArray stored;
        QString toldAtTheStart, toldAtTheChange;
        if (c.c == NoPermission) {
            writePlan();
            stored = fileBytes(objectsFile());
            ASSERT_TRUE(setMode(objectsFile(), 0));
            toldAtTheStart = QStringLiteral("The stored plan of this series cannot be read: Permission denied. It is kept on disk until you "
                                            "change the plan.");
            toldAtTheChange = QStringLiteral("The stored plan file of this series, which could not be read (Permission denied), is kept as a "
                                             "copy, %1, so that the plan can be saved there.")
                                  .arg(copyNameNow(objectsFile()));
        } else if (c.c == DamagedInReadOnlyFolder) {
            storeDamagedPlan(kGarbage);
            stored = kGarbage;
            ASSERT_TRUE(setMode(folder, 0555));
            toldAtTheStart = QStringLiteral("The stored plan of this series could not be read. The damaged plan file could not be copied: "
                                            "Permission denied. It stays as it is, and no plan is saved over it.");
            toldAtTheChange = QStringLiteral("A copy of the damaged plan file is kept beside it. The plan can be saved in its place now.");
        } else {
            storeCurve(archNodes(5));
            {
                QFile file(objectsFile());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_TRUE(file.resize(mx::hub::MXPlanFileMaxBytes + 1));
            }
            ASSERT_TRUE(setMode(folder, 0555));
            toldAtTheStart = QStringLiteral("The stored plan file of this series is too large to be read: 33554433 bytes, more than the 32 MiB "
                                            "(33554432 bytes) a plan file may hold. It could not be moved aside (Permission denied): it "
                                            "stays as it is, and no plan is saved over it.");
            toldAtTheChange = QStringLiteral("The stored plan file of this series, which could not be read (larger than 32 MiB), was moved "
                                             "aside as %1 so that the plan can be saved there.")
                                  .arg(copyNameNow(objectsFile()));
        }
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(toldAtTheStart);
        {
            const mxtest::FileAccessChecks asAUser;
            start();
        }
        expectNoOtherAlert();
        EXPECT_TRUE(keptAside(objectsFile()).isEmpty());
        // It can be set aside now.
        ASSERT_TRUE(setMode(folder, 0755));
        if (c.c == NoPermission) ASSERT_TRUE(setMode(objectsFile(), 0644));
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.400000"), implantRecord(0.4f, 0));
        mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(toldAtTheChange);
        stop();
        expectNoOtherAlert();
        EXPECT_TRUE(storedObjects().value(QStringLiteral("MXTransverseViewDataDicKey")).toMap().contains(QStringLiteral("0.400000")));
        const QStringList kept = keptAside(objectsFile());
        ASSERT_EQ(kept.size(), 1);
        if (c.c == TooLargeInReadOnlyFolder) {
            EXPECT_EQ(QFileInfo(beside(objectsFile(), kept[0])).size(), mx::hub::MXPlanFileMaxBytes + 1);
        } else {
            EXPECT_EQ(fileBytes(beside(objectsFile(), kept[0])), stored);
        }
    }
}

}  // namespace damagedplan_test
