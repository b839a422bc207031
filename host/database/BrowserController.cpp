/*
 * Keeps one image database folder open: the folder path, the index of the images in it, a queue of
 * imports and the window that lists them. Paths queued from any thread hop to the main thread, a
 * worker reads the files one import at a time, and the result comes back to the main thread, which
 * alone writes it to the index. The index opens on first use, and one that is damaged, or empty
 * beside stored files, is rebuilt through the same queue. A folder change bumps a generation
 * number, which makes results still on their way for the earlier folder worthless. The mutex
 * covers only the folder path and its moved flag; the queue and the index rely on main-thread use.
 */
#include "host/database/BrowserController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <string>

#include "host/database/DatabaseWindow.h"
#include "host/plugins/HostInfo.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/Hooks.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"

namespace {

std::mutex gCurrentMutex;
// Reads as null once the browser is deleted, so currentBrowser() can test it without a dangling
// pointer.
QPointer<BrowserController> gCurrent;  // guarded by gCurrentMutex

// Registration lets the report travel through queued signal connections, which need the type known
// by name at run time.
const int kReportMetaType = qRegisterMetaType<DatabaseImportReport>("DatabaseImportReport");

}  // namespace

QString BrowserController::indexFileName() { return DatabaseIndex::fileName(); }
QString BrowserController::imagesFolderName() { return QStringLiteral("DATABASE"); }

// Finds or creates the shared browser, then points it at the folder the settings name now, so a
// changed setting takes effect at the next call.
BrowserController* BrowserController::currentBrowser() {
    const QString folder = HostInfo::databaseFolderSetting();
    BrowserController* browser = nullptr;
    {
        std::lock_guard<std::mutex> lock(gCurrentMutex);
        browser = gCurrent.data();
    }
    if (!browser) {
        // The browser is a main-thread object: a first call from a worker creates it there.
        const auto create = [&browser, &folder] {
            std::lock_guard<std::mutex> lock(gCurrentMutex);
            // Tested again under the lock: two workers may both have seen null and both ask for a
            // browser, and the second must find the first one's object rather than replace it.
            if (!gCurrent) {
                gCurrent = new BrowserController(folder);
                // Its window must go while the application still runs: not as a child of the
                // application object, which deletes its children after the widgets are torn down.
                if (QCoreApplication* app = QCoreApplication::instance())
                    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
                        BrowserController* current = nullptr;
                        {
                            std::lock_guard<std::mutex> inner(gCurrentMutex);
                            // The pointer is taken and cleared under the lock but deleted after it
                            // is released, so the destructor, which also deletes the window, never
                            // runs with this non-recursive mutex held.
                            current = gCurrent.data();
                            gCurrent.clear();
                        }
                        delete current;
                    });
            }
            browser = gCurrent.data();
        };
        // The worker waits for the main thread here, which is what lets the lambda use this
        // function's locals by reference.
        if (platform::Dispatch::isMainThread()) create();
        else platform::Dispatch::mainSync(create);
    }
    browser->moveToFolder(folder);
    return browser;
}

BrowserController::BrowserController(const QString& databaseFolder, QObject* parent)
    : QObject(parent), folder_(HostInfo::cleanFolder(databaseFolder)), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    (void)kReportMetaType;
    platform::UserDefaults::standard().registerDefaults(
        {{QStringLiteral("COPYDATABASE"), true}, {QStringLiteral("COPYDATABASEMODE"), 0}});
    if (!QDir().mkpath(folder_)) platform::logError(QStringLiteral("Database : cannot create the database folder %1").arg(folder_));
}

BrowserController::~BrowserController() {
    // The flag is shared with the running job, so it outlives the browser; the job's completion
    // then finds a null pointer and does nothing.
    cancel_->store(true);
    // Widgets cannot be deleted once the application is being torn down; Qt disposes of them then.
    if (!QCoreApplication::closingDown()) delete window_.data();
    index_.reset();
}

// Returns a copy made under the lock, because moveToFolder() may replace the path from another
// thread.
QString BrowserController::databaseFolder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_;
}

QString BrowserController::documentsDirectory() const {
    const QString folder = databaseFolder();
    // mkpath also succeeds when the folder already exists; on failure the path is still returned,
    // so callers cannot take it as proof that the folder is there.
    if (!QDir().mkpath(folder)) platform::logError(QStringLiteral("Database : cannot create the documents folder %1").arg(folder));
    return folder;
}

QString BrowserController::imagesFolder() const { return databaseFolder() + QLatin1Char('/') + imagesFolderName(); }

// Changes folder in two steps: the path switches at once on the calling thread, while the index
// and the queue, which belong to the main thread, are reset by syncWithFolder() there.
void BrowserController::moveToFolder(const QString& folder) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (folder_ == folder) return;
        folder_ = folder;
        folderMoved_ = true;
    }
    QDir().mkpath(folder);
    if (platform::Dispatch::isMainThread()) {
        syncWithFolder();
    } else {
        QPointer<BrowserController> self(this);
        platform::Dispatch::mainAsync([self] {
            if (self) self->syncWithFolder();
        });
    }
}

// Drops everything tied to the earlier folder. It runs at the start of database() and
// enqueueImport(), so neither works with the old index when the posted call has not arrived yet.
void BrowserController::syncWithFolder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is consumed under the lock, so one move causes one reset however many callers
        // arrive here.
        if (!folderMoved_) return;
        folderMoved_ = false;
    }
    // Work for the earlier folder is abandoned: a running import's result is discarded.
    ++generation_;
    cancel_->store(true);
    // A new flag instead of clearing the old one: the running job holds the old flag, which must
    // stay true, while later imports need one that starts false.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    pending_.clear();
    // The old worker may still be running. Its result carries the earlier generation, so
    // finishImport() returns before it touches this flag.
    importRunning_ = false;
    unfinishedImports_ = 0;
    index_.reset();
    indexTried_ = false;
    emit databaseDidChange();
}

namespace {

// Partial copies older than this belong to no running import: an import killed mid-copy left them.
constexpr qint64 kStalePartialCopySeconds = 3600;

bool isPartialCopy(const QString& fileName) { return fileName.contains(QStringLiteral(".dcm.part-")); }

// Removes the stale partial copies under the images folder.
void removeStalePartialCopies(const QString& imagesFolder) {
    if (!QFileInfo(imagesFolder).isDir()) return;
    const QDateTime now = QDateTime::currentDateTimeUtc();  // file times are real times
    QDirIterator it(imagesFolder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // With the limit of 3600 seconds, a copy last written 3599 seconds ago stays and one of
        // 3600 goes. A file time in the future gives a negative age and also stays.
        if (!isPartialCopy(info.fileName()) || info.lastModified().toUTC().secsTo(now) < kStalePartialCopySeconds)
            continue;
        if (QFile::remove(path))
            platform::log(QStringLiteral("Database : removed %1, left by an import that did not finish").arg(path));
        else
            platform::logError(QStringLiteral("Database : cannot remove %1, left by an import that did not finish").arg(path));
    }
}

// True when the images folder holds a file other than a partial copy.
bool holdsImageFiles(const QString& imagesFolder) {
    if (!QFileInfo(imagesFolder).isDir()) return false;
    QDirIterator it(imagesFolder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Stops at the first match; any ordinary file counts, since the content is not looked at.
    while (it.hasNext())
        if (!isPartialCopy(QFileInfo(it.next()).fileName())) return true;
    return false;
}

}  // namespace

QString BrowserController::rebuildMarkerFileName() { return indexFileName() + QStringLiteral(".rebuilding"); }

// Opens the index and decides whether it must be rebuilt. A sound index stays as it is, a damaged
// one is set aside and replaced, and any other failure leaves an index object that is not open.
void BrowserController::openIndex() {
    // Set before the attempt, so a failed open is not repeated at every database() call; only a
    // folder change clears it.
    indexTried_ = true;
    const QString folder = databaseFolder();
    const QString path = folder + QLatin1Char('/') + indexFileName();
    const QString marker = folder + QLatin1Char('/') + rebuildMarkerFileName();
    removeStalePartialCopies(imagesFolder());
    index_ = std::make_unique<DatabaseIndex>();
    if (index_->open(path, folder)) {
        if (QFileInfo::exists(marker)) {
            platform::logError(QStringLiteral("Database : the last rebuild of the index %1 did not finish; it starts again").arg(path));
            queueRebuild();
        } else if (index_->imageCount() == 0 && holdsImageFiles(imagesFolder())) {
            platform::logError(QStringLiteral("Database : the index %1 is empty while the database holds image files; it is "
                                              "rebuilt from them")
                                   .arg(path));
            queueRebuild();
        }
        return;
    }
    // Without damage the file is left untouched, since its content may still be good.
    if (!index_->isDamaged()) {
        platform::logError(QStringLiteral("Database : cannot open the index %1: %2").arg(path, index_->error()));
        return;
    }
    const QString kept = path + QStringLiteral(".damaged-") +
                         platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    platform::logError(QStringLiteral("Database : the index %1 is damaged (%2); it is kept as %3 and a new index is "
                                      "built from the files of the database")
                           .arg(path, index_->error(), QFileInfo(kept).fileName()));
    // Closed first, so that the file is not moved while this connection still holds it.
    index_->close();
    if (!QFile::rename(path, kept)) {
        platform::logError(QStringLiteral("Database : cannot move the damaged index %1 aside; the database stays empty").arg(path));
        return;
    }
    // SQLite's side files belong to the damaged index.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        // SQLite pairs side files with a database by name, so they take the kept file's name plus
        // the same suffix. Left behind, they would be matched with the new index.
        if (QFileInfo::exists(side)) QFile::rename(side, kept + QLatin1String(suffix));
    }
    if (!index_->open(path, folder)) {
        platform::logError(QStringLiteral("Database : cannot create a new index %1: %2").arg(path, index_->error()));
        return;
    }
    // Without an images folder there is nothing to read back, and the new empty index is already
    // complete.
    if (QFileInfo(imagesFolder()).isDir()) queueRebuild();
}

// Puts a rebuild at the head of the queue, so imports already waiting start after it and compare
// their files with the rebuilt index.
void BrowserController::queueRebuild() {
    // Recorded on disk until the rebuilt index is written, so that a run that ends first leaves
    // the rebuild to the next one.
    const QString marker = databaseFolder() + QLatin1Char('/') + rebuildMarkerFileName();
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QByteArrayLiteral("The index is being rebuilt from the image files.\n")) < 0)
        platform::logError(QStringLiteral("Database : cannot record the rebuild of the index in %1").arg(marker));
    file.close();
    ++unfinishedImports_;
    // The files are already in the images folder, so they are indexed in place without copying.
    pending_.push_front(PendingImport{{imagesFolder()}, false, true});
    QPointer<BrowserController> self(this);
    // Posted rather than called, because this runs inside database(), possibly from
    // startNextImport() itself. If that loop starts the rebuild first, the posted call finds an
    // import running and does nothing.
    platform::Dispatch::mainAsync([self] {
        if (self) self->startNextImport();
    });
}

// The result is never null, but the index may not be open, so check isOpen(). The pointer lasts
// only until the next folder change, so fetch it again instead of keeping it.
DatabaseIndex* BrowserController::database() {
    syncWithFolder();
    if (!indexTried_) openIndex();
    return index_.get();
}

QStringList BrowserController::imagePathsOfSeries(qint64 seriesId) { return database()->imagePathsOfSeries(seriesId); }

void BrowserController::addFilesAndFolderToDatabase(const QStringList& paths) {
    // The copy preference counts as it is at the call: callers set it around the call only.
    PendingImport import{paths, platform::UserDefaults::standard().boolForKey(QStringLiteral("COPYDATABASE")), false};
    // Counted before the hop to the main thread, so isImporting() answers true as soon as a
    // worker's call returns.
    ++unfinishedImports_;
    if (platform::Dispatch::isMainThread()) {
        enqueueImport(std::move(import));
    } else {
        QPointer<BrowserController> self(this);
        platform::Dispatch::mainAsync([self, import] {
            if (self) self->enqueueImport(import);
        });
    }
}

bool BrowserController::isImporting() const { return unfinishedImports_.load() > 0; }

void BrowserController::enqueueImport(PendingImport import) {
    // Must come before the push: a pending folder change clears the queue and would take this
    // import with it.
    syncWithFolder();
    pending_.push_back(std::move(import));
    startNextImport();
}

// Starts the next import if none is running. The loop goes round again only after an import that
// could not start, so with a closed index each waiting import gets its own failure report.
void BrowserController::startNextImport() {
    while (!importRunning_ && !pending_.empty()) {
        DatabaseIndex* index = database();  // may queue a rebuild in front, or drop the queue (moved folder)
        if (importRunning_ || pending_.empty()) break;
        PendingImport import = pending_.front();
        pending_.pop_front();
        if (!index->isOpen()) {
            DatabaseImportReport report;
            report.requested = import.paths;
            report.copyFiles = import.copyFiles;
            report.error = QStringLiteral("the database index is not open: %1").arg(index->error());
            platform::logError(QStringLiteral("Database : nothing imported: %1").arg(report.error));
            unfinishedImports_ = std::max(0, unfinishedImports_.load() - 1);
            emit importDidFinish(report);
            continue;
        }
        DatabaseImporter::Job job;
        job.paths = import.paths;
        job.copyFiles = import.copyFiles;
        job.imagesFolder = imagesFolder();
        // A snapshot taken on the main thread, so the worker can recognise known images without
        // touching the index. One import at a time keeps it current.
        job.knownInstances = index->sopInstanceUIDs();
        job.dateAddedFromFiles = import.rebuild;
        importRunning_ = true;
        // Remembered by value and compared in finishImport() to tell whether the folder has
        // changed since.
        const quint64 generation = generation_;
        const bool rebuild = import.rebuild;
        std::shared_ptr<std::atomic<bool>> cancel = cancel_;
        QPointer<BrowserController> self(this);
        platform::log(QStringLiteral("Database : %1 %2").arg(rebuild ? QStringLiteral("rebuilding the index from")
                                                                      : QStringLiteral("importing"),
                                                             import.paths.join(QStringLiteral(", "))));
        platform::Dispatch::globalAsync([job, generation, rebuild, cancel, self] {
            DatabaseImporter::Prepared prepared;
            // An import whose work throws ends all the same, as one that indexed nothing, saying why
            // (the next import starts).
            const std::string error = platform::runCatching([&] { prepared = DatabaseImporter::run(job, cancel.get()); });
            if (!error.empty()) {
                prepared.report.requested = job.paths;
                prepared.report.copyFiles = job.copyFiles;
                prepared.report.error = QStringLiteral("the import stopped: %1").arg(QString::fromStdString(error));
            }
            platform::Dispatch::mainAsync([self, generation, rebuild, prepared]() mutable {
                // Tested on the main thread, where the browser lives, so that it is not deleted
                // between the test and the call.
                if (self) self->finishImport(generation, std::move(prepared), rebuild);
            });
        }, platform::QueuePriority::Default);
    }
}

// Writes the worker's result to the index, reports it and starts the next import.
void BrowserController::finishImport(quint64 generation, DatabaseImporter::Prepared prepared, bool rebuild) {
    // Returns before any state changes: the running flag and the count were reset with the folder
    // and now describe the new folder's imports.
    if (generation != generation_) {
        platform::log(QStringLiteral("Database : an import for an earlier database folder was discarded"));
        return;
    }
    importRunning_ = false;
    DatabaseImportReport report = std::move(prepared.report);
    // An import that met folders or files it could not read has failed (report.error), yet the
    // images it could read are indexed.
    bool indexed = false;
    if (index_ && index_->isOpen()) {
        const DatabaseAddResult added =
            index_->addInstances(prepared.instances, platform::Dispatch::currentDateTime(), prepared.fileDates);
        if (added.ok) {
            indexed = true;
            report.added = added.added;
            report.alreadyIndexed = added.alreadyIndexed;
        } else {
            // Replaces an error the importer may have reported, as nothing was indexed.
            report.error = added.error;
        }
    } else {
        report.error = QStringLiteral("the database index is not open");
    }
    const QString counts = QStringLiteral("%1 images added, %2 already in the database, %3 files skipped")
                               .arg(report.added)
                               .arg(report.alreadyIndexed)
                               .arg(report.skipped.size());
    if (report.ok())
        platform::log(QStringLiteral("Database : %1: %2").arg(rebuild ? QStringLiteral("index rebuilt") : QStringLiteral("import finished"), counts));
    else if (indexed)
        platform::logError(QStringLiteral("Database : %1 failed: %2; %3")
                               .arg(rebuild ? QStringLiteral("index rebuild") : QStringLiteral("import"), report.error, counts));
    else
        platform::logError(QStringLiteral("Database : nothing indexed: %1").arg(report.error));
    // The marker goes only after a rebuild without errors; otherwise it stays, and the next
    // opening of the index starts the rebuild again.
    if (rebuild && report.ok() && !QFile::remove(databaseFolder() + QLatin1Char('/') + rebuildMarkerFileName()))
        platform::logError(QStringLiteral("Database : cannot remove the record of the finished rebuild"));
    unfinishedImports_ = std::max(0, unfinishedImports_.load() - 1);
    // The lists show the new images first; the import's report (a failure above all) is the last
    // word of the import, not hidden behind the lists' refresh.
    if (report.added > 0) emit databaseDidChange();
    emit importDidFinish(report);
    // Comes last, after the listeners. The running flag is already false, so a listener that adds
    // files may have started an import itself, and this call then does nothing.
    startNextImport();
}

DatabaseWindow* BrowserController::window() {
    // Created on first request, and again if the earlier window has been deleted, since the
    // pointer then reads as null.
    if (!window_) {
        window_ = new DatabaseWindow(this);
        connect(window_.data(), &DatabaseWindow::seriesOpenRequested, this, &BrowserController::seriesOpenRequested);
    }
    return window_.data();
}

void BrowserController::windowDidChangeScreen(const platform::Notification& notification) {
    platform::hookPoint<"BrowserController", "windowDidChangeScreen:", void(const platform::Notification&)>(
        this, &BrowserController::windowDidChangeScreenImpl, notification);
}

// Brings the window back inside the usable area of its screen, moving it without resizing; a
// window that already fits entirely is left where it is.
void BrowserController::windowDidChangeScreenImpl(const platform::Notification&) {
    if (!window_) return;
    QScreen* screen = window_->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    if (area.contains(frame)) return;
    // QRect::right() is left + width - 1, hence the + 1. For an area from 0 of width 1920 and a
    // frame 800 wide, the largest x is 1919 - 800 + 1 = 1120, which puts the frame flush with the
    // right edge. A frame as wide as the area or wider is aligned left, which also keeps the upper
    // bound of clamp from falling below the lower one.
    const int x = frame.width() >= area.width() ? area.left() : std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1);
    const int y = frame.height() >= area.height() ? area.top() : std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1);
    window_->move(x, y);
}
