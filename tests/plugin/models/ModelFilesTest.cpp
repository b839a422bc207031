// Model files and the autosave in a planning run: the dated file name, the round trip through the
// next opening of the 3D window, a restore past a missing or damaged file, paths a plan names
// outside the model folder, the order in which a replaced model's files change, names too long
// for the file system, the autosave's 30-second rhythm, and dates written with ASCII digits
// whatever the locale.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>

#include "tests/support/plugin/PluginFixture.h"
#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"
#include "platform/Log.h"
#include "tests/support/plugin/ModelMeshes.h"
#include "tests/support/plugin/STLFiles.h"
#include "plugin/models/logic/MXModelFiles.h"
#include "plugin/models/MXModelsViewState.h"
#include "plugin/models/SRViewMXModels.h"
#include "plugin/models/ModelsAutosave.h"
#include "plugin/models/ModelsImport.h"
#include "plugin/models/ModelsLocks.h"
#include "plugin/models/logic/MXModelSlots.h"
#include "plugin/view3d/MXSRWorkspaceSteps.h"
#include "plugin/models/ModelsMeshes.h"
#include "plugin/models/RunRecords.h"
#include "platform/Dispatch.h"
#include "platform/FileReplacement.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"

using namespace mx;

namespace {

// The names created, renamed into place and deleted in some folders, in the order they happened.
class FolderEvents {
public:
    explicit FolderEvents(const QStringList& folders) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& folder : folders)
            watches_.push_back(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO | IN_DELETE));
    }
    ~FolderEvents() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool valid() const {
        if (fd_ < 0) return false;
        for (int watch : watches_)
            if (watch < 0) return false;
        return true;
    }
    // "+name" for a name that appeared (created or renamed into place), "-name" for a deletion.
    QStringList read() {
        QStringList events;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            if (length <= 0) break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = QFile::decodeName(event->len ? event->name : "");
                events.append((event->mask & IN_DELETE ? QStringLiteral("-") : QStringLiteral("+")) + name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return events;
    }

private:
    int fd_ = -1;
    std::vector<int> watches_;
};

using mx::SRViewMXModels;

class ModelFiles : public pluginfx::PluginRunTest {
protected:
    SRView* view() const { return filter->getSRView(); }
    // Writes an STL scan named `name` (a box of the given x range) and imports it into `slot`.
    void importScan(int slot, const QString& name, float size = 10.0f, bool occupied = false) {
        const QString path = QDir(mxtest::homeDir()).filePath(name);
        ASSERT_TRUE(mxtest::writeBytes(path, mxtest::binarySTL(mxtest::squareTriangles(size))));
        mxtest::expectOpenPanel().choose(path);
        if (occupied) mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
        models::Import(view()).importSTLFileIntoSlot(slot, false);
        ASSERT_NE(SRViewMXModels(view()).importedActorAtIndex(slot), nullptr);
    }
    QString modelPath(int slot) const {
        return mx::models::RunRecords::of(*filter).modelsDictionary.value(mx::MXModelSlots::keyForIndexOfImportedActor(slot)).toString();
    }
    QString modelFolder() const { return QDir(documents()).filePath(QStringLiteral("MAXILLON")); }
    // Closes the 3D window and opens it again: its models are restored from the model files the
    // model dictionary names.
    void reopen3DWindow() {
        pluginfx::close3DWindow(filter);
        ASSERT_EQ(filter->srController(), nullptr);
        filter->view3DWindow().openSRViewer();
        ASSERT_NE(view(), nullptr);
    }
    double xmax(int slot) const {
        double bounds[6];
        SRViewMXModels(view()).worldMeshAtIndex(slot)->GetBounds(bounds);
        return bounds[1];
    }
};

TEST_F(ModelFiles, ImportNamesTheFileByDateAndStem) {
    startWith3DView();
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("Scan 1.stl"));
    const QString first = modelPath(mx::MXImportedActorStudyModel);
    EXPECT_EQ(first, QDir(documents()).filePath(QStringLiteral("MAXILLON/20260304050607-Scan 1.mdl")));
    EXPECT_TRUE(QFile::exists(first));
    // A new import into the slot: a new file, and the old one goes (once the new file and the
    // plan are written).
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 7, 0)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("Scan 2.stl"), 12.0f, true);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).endsWith(QStringLiteral("/20260304050700-Scan 2.mdl")));
    EXPECT_TRUE(QFile::exists(modelPath(mx::MXImportedActorStudyModel)));
}

TEST_F(ModelFiles, ModelsComeBackAtTheNextOpening) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    importScan(mx::MXImportedActorAntagonist, QStringLiteral("antagonist.stl"), 20.0f);
    // The working model is moved by hand (matching's placement leaves a pose on the model).
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 1.25, -2.5, 3.0);
    mx::models::Meshes(view()).turnTo(mx::MXImportedActorStudyModel, 0.0, 0.0, 30.0);
    vtkSmartPointer<vtkPolyData> before = SRViewMXModels(view()).worldMeshAtIndex(mx::MXImportedActorStudyModel);
    stop();
    start();
    ASSERT_NE(view(), nullptr);
    SRViewMXModels models(view());
    mxtest::clock().drain();
    vtkActor* restored = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(models.importedActorAtIndex(mx::MXImportedActorAntagonist), nullptr);
    // The pose is in the mesh; the actor has none.
    EXPECT_EQ(restored->GetPosition()[0], 0.0);
    EXPECT_EQ(restored->GetOrientation()[2], 0.0);
    vtkSmartPointer<vtkPolyData> after = models.worldMeshAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_EQ(after->GetNumberOfPoints(), before->GetNumberOfPoints());
    for (vtkIdType i = 0; i < before->GetNumberOfPoints(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(after->GetPoint(i)[k], before->GetPoint(i)[k], 1e-4) << i;
    double rgb[3];
    restored->GetProperty()->GetColor(rgb);
    EXPECT_DOUBLE_EQ(rgb[1], 0.7);
    // The antagonist came back locked, as it was saved.
    EXPECT_TRUE(mx::models::Locks(view()).isAntagonistLocked());
    EXPECT_FALSE(mx::models::Locks(view()).isStudyModelLocked());
}

// The 3D window's closing saves the models twice, before the windows and the 3D teeth go and once
// more after them: each save on its own writes the models as the view shows them (the working
// model moved by hand comes back moved); without either the file keeps the model as it was stored.
TEST_F(ModelFiles, EachOfTheClosingsTwoSavesWritesTheModelsAsShown) {
    const struct {
        const char* name;
        std::vector<int> removedSaves;  // the orders of the closing's save steps taken out
        bool saved;
    } cases[] = {{"first save only", {100}, true}, {"second save only", {10}, true}, {"no save", {10, 100}, false}};
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double before = xmax(mx::MXImportedActorStudyModel);
        vtkActor* study = SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorStudyModel);
        mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, study->GetPosition()[0] + 5.0, 0.0, 0.0);
        {
            mx::view3d::WorkspaceSteps::Scope scope;
            for (const int order : c.removedSaves) mx::view3d::WorkspaceSteps::add(mx::view3d::Phase::End, order, QStringLiteral("removed"), {});
            reopen3DWindow();
        }
        mxtest::clock().drain();
        ASSERT_NE(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
        EXPECT_NEAR(xmax(mx::MXImportedActorStudyModel), c.saved ? before + 5.0 : before, 1e-4);
    }
}

TEST_F(ModelFiles, RestoreGoesOnPastAMissingFile) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    importScan(mx::MXImportedActorWaxUp, QStringLiteral("waxup.stl"), 11.0f);
    importScan(mx::MXImportedActorBite, QStringLiteral("bite.stl"), 12.0f);
    const QString studyFile = modelPath(mx::MXImportedActorStudyModel);
    stop();
    ASSERT_TRUE(QFile::remove(studyFile));
    start();
    ASSERT_NE(view(), nullptr);
    SRViewMXModels models(view());
    EXPECT_EQ(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorBite), nullptr);
    EXPECT_DOUBLE_EQ(xmax(mx::MXImportedActorBite), 12.0);
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).isEmpty());
    EXPECT_FALSE(modelPath(mx::MXImportedActorWaxUp).isEmpty());
}

// A damaged model file is not restored (never read into a slot, never written back): it is moved
// aside, its key goes, the user hears which model did not come back, and the others come back.
TEST_F(ModelFiles, ADamagedModelFileIsKeptAsideAndTheOthersComeBack) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    importScan(mx::MXImportedActorWaxUp, QStringLiteral("waxup.stl"), 11.0f);
    importScan(mx::MXImportedActorBite, QStringLiteral("bite.stl"), 12.0f);
    const QString waxUpFile = modelPath(mx::MXImportedActorWaxUp);
    stop();
    // A cell names point 100000000.
    QByteArray text = pluginfx::fileBytes(waxUpFile);
    const int ids = text.indexOf('\n', text.indexOf("CONNECTIVITY")) + 1;
    ASSERT_GT(ids, 0);
    text.replace(ids, text.indexOf(' ', ids) - ids, "100000000");
    ASSERT_TRUE(mxtest::writeBytes(waxUpFile, text));
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    mxtest::expectAlert()
        .message(QStringLiteral("Model Not Restored"))
        .informative(QStringLiteral("The Wax-up Model could not be restored: its model file %1 is damaged. The file was kept as "
                                    "%1.damaged-20260506070809 in the MAXILLON folder.")
                         .arg(QFileInfo(waxUpFile).fileName()));
    start();
    ASSERT_NE(view(), nullptr);
    SRViewMXModels models(view());
    EXPECT_EQ(models.importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorBite), nullptr);
    EXPECT_DOUBLE_EQ(xmax(mx::MXImportedActorBite), 12.0);
    EXPECT_TRUE(modelPath(mx::MXImportedActorWaxUp).isEmpty());
    EXPECT_FALSE(QFile::exists(waxUpFile));
    EXPECT_EQ(pluginfx::fileBytes(waxUpFile + QStringLiteral(".damaged-20260506070809")), text);
    // The next start says nothing more about it.
    stop();
    start();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
}

// The plan's model paths are followed only to regular files inside the model folder: anything
// else is refused with a log line, its key goes, and nothing outside the folder is deleted, also
// when a model is imported into that slot afterwards.
TEST_F(ModelFiles, PathsOutsideTheModelFolderAreRefusedAndNeverDeleted) {
    startWith3DView();
    importScan(mx::MXImportedActorBite, QStringLiteral("bite.stl"), 12.0f);
    const QString valid = modelPath(mx::MXImportedActorBite);
    const QString folder = modelFolder();
    // A model file as this program writes it, outside the folder.
    const QString outside = QDir(mxtest::homeDir()).filePath(QStringLiteral("elsewhere.mdl"));
    ASSERT_TRUE(QFile::copy(valid, outside));
    const QString fifo = QDir(folder).filePath(QStringLiteral("pipe.mdl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // (A link inside the folder is set aside and told: AModelFileThatIsALinkIsNeitherReadNorWrittenThrough.)
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("sub")));
    const struct {
        const char* name;
        QString path;
    } rows[] = {
        {"a file outside", outside},
        {"a path climbing out of the folder", folder + QStringLiteral("/sub/../") + QDir(folder).relativeFilePath(outside)},
        {"a device", QStringLiteral("/dev/null")},
        {"a pipe inside", fifo},
        {"a folder inside", QDir(folder).filePath(QStringLiteral("sub"))},
    };
    ASSERT_TRUE(QFileInfo(rows[2].path).exists()) << rows[2].path.toStdString();
    for (const auto& row : rows) {
        mx::models::RunRecords::of(*filter).modelsDictionary.insert(mx::MXModelSlots::keyForIndexOfImportedActor(mx::MXImportedActorStudyModel), row.path);
        platform::LogCapture log;
        reopen3DWindow();
        SRViewMXModels models(view());
        EXPECT_EQ(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr) << row.name;
        EXPECT_NE(models.importedActorAtIndex(mx::MXImportedActorBite), nullptr) << row.name;
        EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).isEmpty()) << row.name;
        EXPECT_TRUE(log.contains("refused")) << row.name;
        EXPECT_TRUE(QFile::exists(outside)) << row.name;
    }
    // An import into a slot whose key names a file outside: the new model comes in, the file
    // outside stays.
    mx::models::RunRecords::of(*filter).modelsDictionary.insert(mx::MXModelSlots::keyForIndexOfImportedActor(mx::MXImportedActorStudyModel), outside);
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).startsWith(folder + QLatin1Char('/')));
    // A user deletion of a model whose key names a file outside removes the key, not the file.
    mx::models::RunRecords::of(*filter).modelsDictionary.insert(mx::MXModelSlots::keyForIndexOfImportedActor(mx::MXImportedActorStudyModel), outside);
    mxtest::expectAlert().message(QStringLiteral("Delete 3D Model")).press(QStringLiteral("Yes"));
    EXPECT_TRUE(models::Import(view()).deleteImportedActorAtIndex(mx::MXImportedActorStudyModel, true));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(modelPath(mx::MXImportedActorStudyModel).isEmpty());
}

// A model file that is a symbolic link (to another model's file, to a file of the user's, dangling,
// to a folder) is not a model file: the save at the close does not write through one put there
// during the run, and the restore reads none. One in the model folder is set aside (the link
// itself renamed), one outside stays; its key goes, the user hears of it, and the other models
// come back. Nothing a link points to is changed or made.
TEST_F(ModelFiles, AModelFileThatIsALinkIsNeitherReadNorWrittenThrough) {
    startWith3DView();
    importScan(mx::MXImportedActorWaxUp, QStringLiteral("waxup.stl"), 11.0f);
    importScan(mx::MXImportedActorBite, QStringLiteral("bite.stl"), 12.0f);
    const QString folder = modelFolder();
    const QString waxUpFile = modelPath(mx::MXImportedActorWaxUp);
    const QString biteFile = modelPath(mx::MXImportedActorBite);
    const QString user = QDir(mxtest::homeDir()).filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(QDir(user).filePath(QStringLiteral("photos"))));
    const QString notes = QDir(user).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(mxtest::writeBytes(notes, "the user's notes"));
    const QString neverMade = QDir(user).filePath(QStringLiteral("made.mdl"));
    // The bite's file holds the bite (12 mm wide; the wax-up is 11 mm), however often it is saved.
    auto nothingPointedToChanged = [&] {
        const vtkSmartPointer<vtkPolyData> biteMesh = MXModelFiles::read(biteFile);
        ASSERT_NE(biteMesh, nullptr);
        double bounds[6];
        biteMesh->GetBounds(bounds);
        EXPECT_DOUBLE_EQ(bounds[1], 12.0);
        EXPECT_EQ(pluginfx::fileBytes(notes), QByteArray("the user's notes"));
        EXPECT_FALSE(QFileInfo::exists(neverMade));
        EXPECT_TRUE(QDir(QDir(user).filePath(QStringLiteral("photos"))).isEmpty());
    };
    // During the run, the wax-up's file becomes a link to the bite's file: the close's save does not
    // write the wax-up into it, and asks (here the user closes without saving).
    ASSERT_TRUE(QFile::remove(waxUpFile));
    ASSERT_TRUE(QFile::link(biteFile, waxUpFile));
    {
        platform::LogCapture log;
        mxtest::expectAlert()
            .message(QStringLiteral("Maxillon"))
            .press(QStringLiteral("Close Without Saving"))
            .whileShown([&] {
                const QString asked = mxtest::responder().shown().back().request.alert.informativeText;
                EXPECT_TRUE(asked.startsWith(QStringLiteral("The Wax-up Model could not be saved to %1 (it is a symbolic link, which is neither "
                                                            "read nor written through). It is still open in the workspace.\n\n")
                                                 .arg(waxUpFile)))
                    << asked.toStdString();
            });
        stop();
    }
    EXPECT_TRUE(QFileInfo(waxUpFile).isSymLink());
    nothingPointedToChanged();

    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
    const QString told = QStringLiteral("The Wax-up Model could not be restored: its model file %1 is a symbolic link, which is neither read nor "
                                        "written through. %2");
    mxtest::expectAlert()
        .message(QStringLiteral("Model Not Restored"))
        .informative(told.arg(QFileInfo(waxUpFile).fileName(),
                              QStringLiteral("The file was kept as %1.damaged-20260506070809 in the MAXILLON folder.")
                                  .arg(QFileInfo(waxUpFile).fileName())));
    start();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
    EXPECT_NE(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorBite), nullptr);
    EXPECT_TRUE(modelPath(mx::MXImportedActorWaxUp).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(waxUpFile) || QFileInfo(waxUpFile).isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(waxUpFile + QStringLiteral(".damaged-20260506070809")), biteFile);
    nothingPointedToChanged();

    // Links of other kinds the plan names, in the model folder and outside it.
    const struct {
        const char* what;
        QString link;
        QString target;
        bool inFolder;
    } links[] = {
        {"a link to a file of the user's", QDir(folder).filePath(QStringLiteral("notes.mdl")), notes, true},
        {"a dangling link", QDir(folder).filePath(QStringLiteral("dangling.mdl")), neverMade, true},
        {"a link to a folder", QDir(folder).filePath(QStringLiteral("photos.mdl")), QDir(user).filePath(QStringLiteral("photos")), true},
        {"a link outside the model folder", QDir(user).filePath(QStringLiteral("outside.mdl")), biteFile, false},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.what);
        ASSERT_TRUE(QFile::link(l.target, l.link));
        mx::models::RunRecords::of(*filter).modelsDictionary.insert(mx::MXModelSlots::keyForIndexOfImportedActor(mx::MXImportedActorWaxUp), l.link);
        const QString name = QFileInfo(l.link).fileName();
        const QString aside = l.link + QStringLiteral(".damaged-20260506070809");
        pluginfx::close3DWindow(filter);
        ASSERT_EQ(filter->srController(), nullptr);
        mxtest::expectAlert()
            .message(QStringLiteral("Model Not Restored"))
            .informative(told.arg(name, l.inFolder ? QStringLiteral("The file was kept as %1 in the MAXILLON folder.").arg(QFileInfo(aside).fileName())
                                                   : QStringLiteral("The file stays where it is.")));
        filter->view3DWindow().openSRViewer();
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorWaxUp), nullptr);
        EXPECT_NE(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorBite), nullptr);
        EXPECT_TRUE(modelPath(mx::MXImportedActorWaxUp).isEmpty());
        const QString left = l.inFolder ? aside : l.link;
        EXPECT_TRUE(QFileInfo(left).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(left), l.target);
        if (l.inFolder) {
            EXPECT_FALSE(QFileInfo(l.link).isSymLink());
        }
        nothingPointedToChanged();
    }
    stop();
    nothingPointedToChanged();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// Replacing a model: the new file is written, then the plan naming it, and only then is the old
// file deleted, so that a kill at any moment leaves a plan naming a file that exists.
TEST_F(ModelFiles, AReplacedModelsOldFileGoesAfterTheNewFileAndThePlan) {
    startWith3DView();
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("first.stl"));
    const QString first = modelPath(mx::MXImportedActorStudyModel);
    const QString objects = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    ASSERT_TRUE(QFile::exists(objects));
    FolderEvents events({modelFolder(), QFileInfo(objects).path()});
    ASSERT_TRUE(events.valid());
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 7, 0)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("second.stl"), 12.0f, true);
    const QString second = modelPath(mx::MXImportedActorStudyModel);
    const QStringList order = events.read();
    const int newFile = order.indexOf(QLatin1Char('+') + QFileInfo(second).fileName());
    const int plan = order.indexOf(QLatin1Char('+') + QFileInfo(objects).fileName(), std::max<int>(newFile, 0));
    const int oldGone = order.indexOf(QLatin1Char('-') + QFileInfo(first).fileName());
    ASSERT_GE(newFile, 0) << order.join(' ').toStdString();
    ASSERT_GE(plan, 0) << order.join(' ').toStdString();
    ASSERT_GE(oldGone, 0) << order.join(' ').toStdString();
    EXPECT_LT(newFile, plan) << order.join(' ').toStdString();
    EXPECT_LT(plan, oldGone) << order.join(' ').toStdString();
    const QVariantMap stored = platform::KeyedUnarchiver::unarchiveObjectFromFile(objects).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("MXModelsDicKey")).toMap().value(QStringLiteral("MXSRTSStudyModelKey")).toString(), second);

    // A plan that cannot be written keeps the old file: the plan on disk still names it.
    ASSERT_TRUE(QFile::remove(objects));
    ASSERT_TRUE(QDir().mkpath(objects));
    mxtest::clock().setCurrentDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 8, 0)));
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("third.stl"), 13.0f, true);
    mxtest::expectAlert().message(QStringLiteral("Maxillon"));  // the plan could not be saved
    mxtest::clock().drain();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(modelPath(mx::MXImportedActorStudyModel)));
    ASSERT_TRUE(QDir(objects).removeRecursively());
}

// A scan whose name is as long as a file name may be: its model file name is cut so that it can
// be created (and kept aside beside it), and the model comes back at the next start.
TEST_F(ModelFiles, ALongScanNameGivesAModelFileThatComesBack) {
    startWith3DView();
    const QString name = QString(241, QLatin1Char('s')) + QStringLiteral(".stl");
    ASSERT_EQ(name.size(), 245);
    importScan(mx::MXImportedActorStudyModel, name);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), mx::MXModelFiles::MaxFileNameBytes);
    stop();
    start();
    ASSERT_NE(view(), nullptr);
    EXPECT_NE(SRViewMXModels(view()).importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    EXPECT_EQ(modelPath(mx::MXImportedActorStudyModel), file);
}

TEST_F(ModelFiles, AutosaveAtMostEveryThirtySeconds) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    SRViewMXModels models(view());
    ASSERT_NE(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    auto savedXmax = [&] {
        vtkSmartPointer<vtkPolyData> mesh = mx::MXModelFiles::read(file);
        double bounds[6];
        mesh->GetBounds(bounds);
        return bounds[1];
    };
    ASSERT_DOUBLE_EQ(savedXmax(), 10.0);
    const struct {
        double wait;
        double shift;
        double saved;  // what the file holds afterwards
    } steps[] = {{31.0, 5.0, 15.0}, {10.0, 7.0, 15.0}, {21.0, 9.0, 19.0}};
    for (const auto& step : steps) {
        mxtest::clock().advance(step.wait);
        mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, step.shift, 0.0, 0.0);
        mx::models::Autosave(view()).savePluginObjects();
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        EXPECT_DOUBLE_EQ(savedXmax(), step.saved) << "after " << step.wait << " s";
    }
}

// The autosave's worker runs out of memory when it comes to the model's file (after the plan's two).
std::atomic<int> workerFilesWritten{0};
std::atomic<bool> modelWriteRunsOutOfMemory{false};
void outOfMemoryAtTheWorkersModelFile(const char* step) {
    if (platform::Dispatch::isMainThread() || std::strcmp(step, "file written") != 0 || !modelWriteRunsOutOfMemory) return;
    if (++workerFilesWritten == 3) throw std::bad_alloc();
}

// An autosave that runs out of memory while it writes a model file tells which model could not be
// saved and why, as a plan that cannot be saved is told (the file keeps the model saved before);
// the close saves it, asking nothing.
TEST_F(ModelFiles, AnAutosaveOutOfMemoryForAModelIsToldAndTheCloseSavesIt) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    auto savedXmax = [&] {
        vtkSmartPointer<vtkPolyData> mesh = mx::MXModelFiles::read(file);
        double bounds[6] = {};
        if (mesh) mesh->GetBounds(bounds);
        return bounds[1];
    };
    mx::models::Autosave(view()).savePluginObjects();
    mxtest::clock().advance(31.0);
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 5.0, 0.0, 0.0);
    struct Reset {
        ~Reset() {
            platform::writeSteps::setObserver(nullptr);
            modelWriteRunsOutOfMemory = false;
        }
    } reset;
    workerFilesWritten = 0;
    modelWriteRunsOutOfMemory = true;
    platform::writeSteps::setObserver(outOfMemoryAtTheWorkersModelFile);
    mxtest::expectAlert().message(QStringLiteral("Maxillon")).informative(
        QStringLiteral("The Working Model could not be saved to %1 (not enough memory). It is still open in the workspace.").arg(file));
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_EQ(workerFilesWritten, 3);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(savedXmax(), 10.0);
    modelWriteRunsOutOfMemory = false;
    stop();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    EXPECT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    EXPECT_DOUBLE_EQ(savedXmax(), 15.0);
}

// The first autosave request after the 3D window opens (the opening's own mode change makes one)
// only starts the clock: it writes nothing; a request more than 30 s later writes.
TEST_F(ModelFiles, TheFirstAutosaveRequestAfterTheOpeningWritesNothing) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    pluginfx::close3DWindow(filter);
    mxtest::clock().drain();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    ASSERT_EQ(filter->srController(), nullptr);
    mxtest::clock().advance(45.0);
    {
        platform::LogCapture log;
        filter->view3DWindow().openSRViewer();
        mxtest::clock().drain();
        ASSERT_NE(view(), nullptr);
        SRViewMXModels models(view());
        if (!models.state().lastAutoSaveTime) {
            mxtest::clock().advance(45.0);
            mx::models::Autosave(view()).savePluginObjects();
        }
        ASSERT_TRUE(mxtest::clock().waitForWorkers());
        EXPECT_TRUE(models.state().lastAutoSaveTime.has_value());
        EXPECT_FALSE(log.contains("End autosave"));
    }
    SRViewMXModels models(view());
    vtkActor* study = models.importedActorAtIndex(mx::MXImportedActorStudyModel);
    ASSERT_NE(study, nullptr);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    const QByteArray saved = pluginfx::fileBytes(file);
    ASSERT_FALSE(saved.isEmpty());
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 5.0, 0.0, 0.0);
    mxtest::clock().advance(31.0);
    platform::LogCapture log;
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_TRUE(log.contains("End autosave"));
    EXPECT_NE(pluginfx::fileBytes(file), saved);
}

// The autosave's writes on its worker fail by throwing while this is set (once); the files written
// on the main thread are counted.
std::atomic<bool> throwOnWorkerWrite{false};
std::atomic<int> mainThreadWrites{0};
void throwingWorkerWrites(const char* step) {
    if (platform::Dispatch::isMainThread()) {
        if (std::string(step) == "file written") ++mainThreadWrites;
        return;
    }
    if (throwOnWorkerWrite.exchange(false)) throw std::bad_alloc();
}

// An autosave whose work throws (a write on its worker): it ends, says once what stopped it, and
// the next autosave 30 s later writes the models.
TEST_F(ModelFiles, AnAutosaveWhoseWorkThrowsEndsAndTheNextOneWrites) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    SRViewMXModels models(view());
    ASSERT_NE(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    auto savedXmax = [&] {
        vtkSmartPointer<vtkPolyData> mesh = mx::MXModelFiles::read(file);
        double bounds[6];
        mesh->GetBounds(bounds);
        return bounds[1];
    };
    struct Reset {
        ~Reset() {
            platform::writeSteps::setObserver(nullptr);
            throwOnWorkerWrite = false;
        }
    } reset;
    platform::writeSteps::setObserver(throwingWorkerWrites);
    throwOnWorkerWrite = true;
    mxtest::clock().advance(31.0);
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 5.0, 0.0, 0.0);
    mxtest::expectAlert()
        .message(QStringLiteral("Autosave Not Completed"))
        .informative(QStringLiteral("The automatic save of the plan and the models stopped (not enough memory). The plan is still open; "
                                    "it is saved again at the next automatic save. When memory is short, close other programs."));
    mainThreadWrites = 0;
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_FALSE(throwOnWorkerWrite);  // a write did throw
    EXPECT_FALSE(models.state().autosave->running);
    // No model file was replaced: nothing is written again on the main thread.
    EXPECT_EQ(mainThreadWrites, 0);
    EXPECT_TRUE(mxtest::responder().problems().isEmpty()) << mxtest::responder().problems().join("; ").toStdString();
    // 30 s later the next autosave writes the model as shown.
    mxtest::clock().advance(31.0);
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 9.0, 0.0, 0.0);
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    mxtest::clock().drain();
    EXPECT_DOUBLE_EQ(savedXmax(), 19.0);
    EXPECT_EQ(mainThreadWrites, 0);
}

TEST_F(ModelFiles, AutosaveNeitherOverlapsNorOutlivesTheWindow) {
    startWith3DView();
    importScan(mx::MXImportedActorStudyModel, QStringLiteral("study.stl"));
    SRViewMXModels models(view());
    ASSERT_NE(models.importedActorAtIndex(mx::MXImportedActorStudyModel), nullptr);
    const QString file = modelPath(mx::MXImportedActorStudyModel);
    const QByteArray saved = pluginfx::fileBytes(file);
    mx::models::Meshes(view()).placeAt(mx::MXImportedActorStudyModel, 5.0, 0.0, 0.0);
    // While an autosave runs, a request is dropped (and does not count as an autosave).
    models.state().autosave->running = true;
    mxtest::clock().advance(31.0);
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(pluginfx::fileBytes(file), saved);
    models.state().autosave->running = false;
    // Once the window began to close, a worker already started writes nothing.
    mx::models::Autosave(view()).cancelAutosave();
    mx::models::Autosave(view()).savePluginObjects();
    ASSERT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(pluginfx::fileBytes(file), saved);
    EXPECT_FALSE(models.state().autosave->running);
}

// Names at the file-name limit: a stem that fits is kept whole; one byte more and it is cut, at a
// character, and marked with its digest so that stems cut alike stay apart; a name in use gets a
// number.
TEST(ModelFileNames, LongStemsAreCutToACreatableUniqueName) {
    const QDateTime date(QDate(2027, 11, 9), QTime(23, 8, 1));
    const int room = mx::MXModelFiles::MaxFileNameBytes - 19;  // "<14 digits>-" and ".mdl"
    const QString fits(room, QLatin1Char('a'));
    EXPECT_EQ(mx::MXModelFiles::fileName(date, fits), QStringLiteral("20271109230801-") + fits + QStringLiteral(".mdl"));
    EXPECT_EQ(mx::MXModelFiles::fileName(date, fits).toUtf8().size(), mx::MXModelFiles::MaxFileNameBytes);
    const struct {
        const char* name;
        QString stem;
    } rows[] = {
        {"one byte over", QString(room + 1, QLatin1Char('a'))},
        {"300 characters", QString(300, QLatin1Char('b'))},
        {"three-byte characters", QString(100, QChar(0x5C71))},
        {"four-byte characters", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60)},
    };
    for (const auto& row : rows) {
        const QString name = mx::MXModelFiles::fileName(date, row.stem);
        const QByteArray bytes = name.toUtf8();
        EXPECT_LE(bytes.size(), mx::MXModelFiles::MaxFileNameBytes) << row.name;
        EXPECT_GT(bytes.size(), mx::MXModelFiles::MaxFileNameBytes - 4) << row.name;
        EXPECT_EQ(QString::fromUtf8(bytes), name) << row.name;  // cut at a character
        EXPECT_FALSE(name.contains(QChar(QChar::ReplacementCharacter))) << row.name;
        EXPECT_TRUE(name.startsWith(QStringLiteral("20271109230801-") + row.stem.left(10))) << row.name;
        EXPECT_TRUE(name.endsWith(QStringLiteral(".mdl"))) << row.name;
        EXPECT_NE(name, mx::MXModelFiles::fileName(date, row.stem + QLatin1Char('z'))) << row.name;
    }
    // Unique in the folder and among the paths in use.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString plain = dir.filePath(QStringLiteral("20271109230801-Scan.mdl"));
    EXPECT_EQ(mx::MXModelFiles::uniquePath(folder.path(), date, QStringLiteral("Scan"), {}), plain);
    ASSERT_TRUE(mxtest::writeBytes(plain, "x"));
    EXPECT_EQ(mx::MXModelFiles::uniquePath(folder.path(), date, QStringLiteral("Scan"), {}), dir.filePath(QStringLiteral("20271109230801-Scan-2.mdl")));
    EXPECT_EQ(mx::MXModelFiles::uniquePath(folder.path(), date, QStringLiteral("Scan"), {dir.filePath(QStringLiteral("20271109230801-Scan-2.mdl"))}),
              dir.filePath(QStringLiteral("20271109230801-Scan-3.mdl")));
    const QString longPath = mx::MXModelFiles::uniquePath(folder.path(), date, fits, {dir.filePath(mx::MXModelFiles::fileName(date, fits))});
    EXPECT_LE(QFileInfo(longPath).fileName().toUtf8().size(), mx::MXModelFiles::MaxFileNameBytes);
    EXPECT_TRUE(longPath.endsWith(QStringLiteral("-2.mdl")));
    EXPECT_TRUE(mxtest::writeBytes(longPath, "x"));
    EXPECT_TRUE(mxtest::writeBytes(longPath + QStringLiteral(".damaged-20271109230801"), "x"));
}

TEST(ModelFileNames, DigitsAreASCIIWhateverTheLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime date(QDate(2027, 11, 9), QTime(23, 8, 1));
    EXPECT_EQ(mx::MXModelFiles::fileName(date, QStringLiteral("Scan")), QStringLiteral("20271109230801-Scan.mdl"));
    QLocale::setDefault(previous);
}

}  // namespace
