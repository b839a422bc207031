// hub::PlanArchive: the plan files of a run (see PlanArchive.h).
//
// Files, in the folder "3DSTATE" of the host database's documents folder, named
// "<item>-<unique file name of the series>":
//   arch position   "DENTAL-CPT"                                (a keyed archive of the integer)
//   curve           "DENTAL-CP" / "DENTAL-MAX-CP" / "DENTAL-MAND-CP"   (the host's curve file)
//   objects         "DENTAL-OBJECTS" / "DENTAL-MAX-OBJECTS" / "DENTAL-MAND-OBJECTS"
// The objects file is a keyed archive whose root is a dictionary; its keys are written in a fixed
// order (pluginObjectsEntries). It carries the curve too (MXPlanCurveKey): the plan is one file,
// replaced in one rename, and the curve file beside it, written after it, is what earlier versions
// read (and the curve of plans they stored).
//
// Safety rules kept here:
// - The series' unique file name is reduced to [A-Za-z0-9._-] before it becomes part of a path, so
//   that no value can name a file outside "3DSTATE".
// - Every file is read only when it is a regular file of at most MXPlanFileMaxBytes, and decoded
//   with type checks; a damaged or foreign file is logged and skipped. The plan on disk is then
//   protected: while the plan in memory (either side) stays as it was, the objects file of that
//   position is not overwritten (the user's stored plan is not replaced by an empty one).
// - A damaged file is set aside before anything is written over it: one copy per damaged content,
//   or, when no copy can be made, the file itself renamed; one that can be neither is never
//   written over. The user is told what became of it.
// - A restored plan on a curve that is not planar is cleared only when the user agrees, and its
//   files stay on disk until the user changes the plan.
// - Background archives write a snapshot (deep copies) taken on the main thread and never ask the
//   user anything.
#include "plugin/cpr/NerveMarks.h"
#include "plugin/hub/PlanArchive.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRView.h"
#include "host/dicom/DicomImageFile.h"
#include "host/plugins/HostNotifications.h"
#include "host/imaging/N3BezierPath.h"
#include "host/viewer/ViewerController.h"
#include "platform/Alerts.h"
#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/Exceptions.h"
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/cpr/MXCurvedPathToolbarItemViewController.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXPlanArchiveEntries.h"
#include "plugin/services/MXModelServices.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/logic/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantInfoWindowController.h"
#include "plugin/implant/logic/Selection.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/view3d/SRViewMXAdd.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

}  // namespace

QString sanitizedUniqueFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                             c == QLatin1Char('_');
        safe += allowed ? c : QLatin1Char('_');
    }
    return safe;
}

namespace {

CPRCurvedPath* panoramicCurve(CPRController* controller) {
    if (!controller || !controller->cprView || !controller->cprView->reformationView()) return nullptr;
    return controller->cprView->reformationView()->curvedPath();
}

// A copy of `curve` whose middle transverse section lies at `position`.
std::shared_ptr<CPRCurvedPath> curveAtSection(const CPRCurvedPath& curve, float position) {
    auto copy = std::make_shared<CPRCurvedPath>(curve);
    copy->setTransverseSectionPosition(position);
    return copy;
}

bool curveAllowsArchive(CPRController* controller) {
    CPRCurvedPath* curve = panoramicCurve(controller);
    if (!curve) {
        logError(QStringLiteral("CurvedPath is nil : nothing to archive"));
        return false;
    }
    if (curve->nodeCount() < 2) {
        logError(QStringLiteral("CurvedPath.nodes.count == 0 : nothing to archive"));
        return false;
    }
    return true;
}

}  // namespace

QString hub::PlanArchive::dataPathForPathName(const QString& pathName) {
    BrowserController* browser = BrowserController::currentBrowser();
    const QString documents = browser ? browser->documentsDirectory() : QString();
    if (documents.isEmpty()) return QString();
    const QString folder = QDir(documents).filePath(QStringLiteral("3DSTATE"));
    if (!QDir().mkpath(folder)) {
        logError(QStringLiteral("cannot create %1").arg(folder));
        return QString();
    }
    QString unique;
    if (filter_.viewerController) {
        const ViewerController::FileList& files = filter_.viewerController->fileList(0);
        if (!files.empty() && files.front()) unique = files.front()->valueForKey(QStringLiteral("uniqueFilename")).toString();
    }
    unique = sanitizedUniqueFileName(unique);
    if (!unique.isEmpty()) mxUniqueFileName_ = unique;
    if (mxUniqueFileName_.isEmpty()) return QString();
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(pathName, mxUniqueFileName_));
}

std::optional<QByteArray> hub::PlanArchive::dataForPathName(const QString& pathName) {
    const QString path = dataPathForPathName(pathName);
    if (path.isEmpty()) return std::nullopt;
    PlanFileRead read = readPlanFile(path);
    if (read.status == PlanFileRead::Status::Read) return std::move(read.data);
    if (read.status != PlanFileRead::Status::Missing) logError(QStringLiteral("%1 not read : %2").arg(QFileInfo(path).fileName(), read.reason));
    return std::nullopt;
}

hub::PlanFileRead hub::PlanArchive::readPlanFile(const QString& path) {
    PlanFileRead read;
    // Opened without blocking (a pipe in place of the file would wait for a writer) and without
    // following a link (a link is not the plan's file, whatever it points to), then checked to be a
    // regular file of a plan's size before anything of it is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT) return read;
        read.status = PlanFileRead::Status::CannotOpen;
        read.reason = why == ELOOP && platform::isSymbolicLink(path) ? platform::symbolicLinkRefusal()
                                                                     : QString::fromLocal8Bit(std::strerror(why));
        return read;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        read.status = PlanFileRead::Status::CannotOpen;
        read.reason = QStringLiteral("not a regular file");
        return read;
    }
    auto tooLarge = [&read](qint64 size) {
        read.data.clear();
        read.size = size;
        read.status = PlanFileRead::Status::TooLarge;
        read.reason = QStringLiteral("larger than %1 MiB").arg(MXPlanFileMaxBytes / (1024 * 1024));
        return read;
    };
    if (qint64(info.st_size) > MXPlanFileMaxBytes) {
        ::close(fd);
        return tooLarge(qint64(info.st_size));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        read.status = PlanFileRead::Status::CannotOpen;
        read.reason = file.errorString();
        return read;
    }
    read.data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        read.data.clear();
        read.status = PlanFileRead::Status::CannotOpen;
        read.reason = file.errorString();
        return read;
    }
    if (read.data.size() > MXPlanFileMaxBytes) return tooLarge(read.data.size());  // it grew while it was read
    read.status = PlanFileRead::Status::Read;
    return read;
}

std::optional<qint64> hub::PlanArchive::storedCurvedPathPosition() {
    const std::optional<QByteArray> data = dataForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (!data) return std::nullopt;
    QString error;
    const QVariant value = platform::KeyedUnarchiver::unarchiveObject(*data, &error);
    bool ok = false;
    const qint64 position = value.toLongLong(&ok);
    const int type = value.userType();
    if (!ok || (type != QMetaType::Int && type != QMetaType::LongLong)) {
        logError(QStringLiteral("%1 is not an arch position %2").arg(QString::fromLatin1(MXCurvedPathPositionName), error));
        return std::nullopt;
    }
    return position;
}

bool hub::PlanArchive::storeCurvedPathPosition(qint64 position) {
    const QString path = dataPathForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (path.isEmpty()) return false;
    return platform::KeyedArchiver::archiveRootObjectToFile(QVariant(qlonglong(position)), path);
}

void hub::PlanArchive::resetArchivedPluginObjects() {
    const QString curve = dataPathForPathName(pathNameForCPForCPP(state_.section.currentCurvedPathPosition));
    if (!curve.isEmpty() && QFileInfo::exists(curve))
        log(QFile::remove(curve) ? QStringLiteral("cPath deleted") : QStringLiteral("error while deleting cPath"));
    const QString positionPath = dataPathForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (!positionPath.isEmpty() && QFileInfo::exists(positionPath)) {
        const std::optional<qint64> stored = storedCurvedPathPosition();
        if (stored && *stored == state_.section.currentCurvedPathPosition)
            log(QFile::remove(positionPath) ? QStringLiteral("cppPath deleted") : QStringLiteral("error while deleting cppPath"));
    }
    const QString objects = dataPathForPathName(pathNameForPluginObjectsForCPP(state_.section.currentCurvedPathPosition));
    if (!objects.isEmpty() && QFileInfo::exists(objects))
        log(QFile::remove(objects) ? QStringLiteral("pluginObjectsPath deleted") : QStringLiteral("error while deleting pluginObjectsPath"));
    forgetStoredPlan();
}

void hub::PlanArchive::removeDepreciatedPaths() {
    const qint64 p = state_.section.currentCurvedPathPosition;
    const QString prefix = p == 1 ? QStringLiteral("DENTAL-MAX-") : p == 2 ? QStringLiteral("DENTAL-MAND-") : QStringLiteral("DENTAL-");
    struct Item {
        QString tag;
        QString name;
    };
    std::vector<Item> items = {{QStringLiteral("tvPath"), prefix + QStringLiteral("TVDD")},
                               {QStringLiteral("cprXPath"), prefix + QStringLiteral("CPR-XF")}};
    if (p != 2) items.push_back({QStringLiteral("cprXYPath"), prefix + QStringLiteral("CPR-YF")});
    items.push_back({QStringLiteral("rightNervePath"), prefix + QStringLiteral("NDR")});
    items.push_back({QStringLiteral("leftNervePath"), prefix + QStringLiteral("NDL")});
    items.push_back({QStringLiteral("right3DNervePath"), prefix + QStringLiteral("3DNDR")});
    items.push_back({QStringLiteral("left3DNervePath"), prefix + QStringLiteral("3DNDL")});
    for (const Item& item : items) {
        const QString path = dataPathForPathName(item.name);
        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
        if (QFile::remove(path))
            log(QStringLiteral("depreciated %1 deleted").arg(item.tag));
        else
            log(QStringLiteral("error while deleting depreciated %1").arg(item.tag));
    }
}

bool hub::PlanArchive::archivePluginObjects() {
    if (!platform::Dispatch::isMainThread()) {
        // A background request: the snapshot (the objects with their curve) is taken on the main
        // thread and written here.
        PlanWrite write;
        quint64 snapshot = 0;
        platform::Dispatch::mainSync([&] {
            snapshot = takePlanSnapshotNumber();
            if (!MXGlobals::isPluginON || state_.flags.isClosing || !curveAllowsArchive(state_.host.cprController.data())) return;
            write = preparePlanWrite(state_.section.currentCurvedPathPosition);
        });
        return writePlan(write, snapshot);
    }
    return archivePluginObjectsForCurvedPathPosition(state_.section.currentCurvedPathPosition);
}

bool hub::PlanArchive::archivePluginObjectsForCurvedPathPosition(qint64 position) {
    log(QStringLiteral("archivePluginObjectsForCurvedPathPosition"));
    CPRController* controller = state_.host.cprController.data();
    if (!curveAllowsArchive(controller)) return false;
    if (dataPathForPathName(pathNameForCPForCPP(position)).isEmpty()) {
        log(QStringLiteral("no curvedPath"));
        return false;
    }
    const PlanWrite write = preparePlanWrite(position);
    return writePlan(write, takePlanSnapshotNumber());
}

hub::PlanArchive::PlanWrite hub::PlanArchive::preparePlanWrite(qint64 position) {
    PlanWrite write;
    write.position = position;
    // The objects file, with the curve inside, unless the stored plan is kept as it is.
    if (storedPlanStillProtected()) {
        log(QStringLiteral("stored plan kept : the plan was not changed"));
    } else {
        const QString objects = dataPathForPathName(pathNameForPluginObjectsForCPP(state_.section.currentCurvedPathPosition));
        if (!objects.isEmpty() && !mayWriteOver(objects)) return write;  // refused and told: nothing of the plan is written
        if (!objects.isEmpty()) {
            write.objectsPath = objects;
            write.entries = pluginObjectsEntries();
        }
    }
    // The curve file beside it (what earlier versions read, and the curve of a plan whose objects
    // file cannot be read).
    const QString curve = dataPathForPathName(pathNameForCPForCPP(position));
    if (!curve.isEmpty() && mayWriteOver(curve)) {
        write.curvePath = curve;
        write.curve = std::make_shared<CPRCurvedPath>(*panoramicCurve(state_.host.cprController.data()));
    }
    return write;
}

bool hub::PlanArchive::writePlan(const PlanWrite& write, quint64 snapshot) {
    // The objects file is the plan (it carries its curve): it is replaced first, in one rename. The
    // curve file follows only once it is written, so that a failure or a kill leaves the stored
    // pair as it was or the new plan whole.
    const bool objectsWritten = !write.objectsPath.isEmpty() && writePluginObjects(write.entries, write.objectsPath, snapshot);
    if (!write.objectsPath.isEmpty() && !objectsWritten) return false;
    if (write.curve && writeCurve(*write.curve, write.curvePath, snapshot)) log(QStringLiteral("archive cp for position : %1").arg(write.position));
    return objectsWritten;
}

QByteArray hub::PlanArchive::planFingerprint() {
    // The plan the user edits, on both sides (the sections and nerves, the models, and the 3D
    // view's teeth, rulers, guide, jaw, ...): every key but the session id, the view flips (which
    // the views set on their own) and the curve (a new curve drawn while a stored plan cannot be
    // restored is saved in the curve file alone; the records of that plan stay).
    std::vector<std::pair<QString, QVariant>> entries;
    for (auto& entry : pluginObjectsEntries()) {
        if (entry.first == QLatin1String("MXSessionIdKey") || entry.first == QLatin1String("MXCPRXFlippedKey") ||
            entry.first == QLatin1String("MXCPRYFlippedKey") || entry.first == QLatin1String(MXPlanCurveKey))
            continue;
        entries.push_back(std::move(entry));
    }
    return QCryptographicHash::hash(platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries), QCryptographicHash::Sha1);
}

void hub::PlanArchive::protectStoredPlan() {
    storedPlanProtected_ = true;
    protectedPlanFingerprint_ = planFingerprint();
}

bool hub::PlanArchive::storedPlanStillProtected() {
    if (!storedPlanProtected_) return false;
    if (planFingerprint() == protectedPlanFingerprint_) return true;
    storedPlanProtected_ = false;  // the user changed the plan: it is written from now on
    return false;
}

bool hub::PlanArchive::archivePluginObjectsDictionaryForCurrentCurvedPathPosition() {
    if (!curveAllowsArchive(state_.host.cprController.data())) return false;
    const PlanWrite write = preparePlanWrite(state_.section.currentCurvedPathPosition);
    return writePlan(write, takePlanSnapshotNumber());
}

namespace {
// The order of the plan's snapshots and the newest one each file received. The data is written
// without the lock; only the final replacement of the file takes it, so that the main thread
// never waits for a worker's writing.
struct PlanWriteOrder {
    std::atomic<quint64> taken{0};
    std::mutex mutex;
    QHash<QString, quint64> written;
};
PlanWriteOrder& planWriteOrder() {
    static PlanWriteOrder order;
    return order;
}
// Writes `data` to `path` for snapshot `snapshot` unless the file received a newer one meanwhile.
bool writeInOrder(const QString& path, const QByteArray& data, quint64 snapshot, QString* error) {
    const QString key = QFileInfo(path).absoluteFilePath();
    return platform::writeFileAtomically(path, data, error, [&](const std::function<bool()>& replace) {
        PlanWriteOrder& order = planWriteOrder();
        std::lock_guard<std::mutex> lock(order.mutex);
        if (order.written.value(key, 0) > snapshot) {
            platform::log(QStringLiteral("older plan snapshot not written over %1").arg(QFileInfo(path).fileName()));
            return true;
        }
        if (!replace()) return false;
        order.written.insert(key, snapshot);
        return true;
    });
}
}  // namespace

bool hub::PlanArchive::storedFileHolds(const QString& path, const std::vector<std::pair<QString, QVariant>>& entries) {
    const PlanFileRead read = readPlanFile(path);
    if (read.status != PlanFileRead::Status::Read) return false;
    const QVariantMap stored = platform::KeyedUnarchiver::unarchiveObject(read.data).toMap();
    // The same keys, each with the same value as it is written (the session id aside, and the
    // curve's section position, which follows the sections the user looks at).
    std::vector<std::pair<QString, QVariant>> ours, theirs;
    for (const auto& [key, value] : entries) {
        if (key == QLatin1String("MXSessionIdKey")) continue;
        if (!stored.contains(key)) return false;
        QVariant mine = value;
        if (key == QLatin1String(MXPlanCurveKey)) {
            const auto curve = platform::recordCast<CPRCurvedPath>(value), storedCurve = platform::recordCast<CPRCurvedPath>(stored.value(key));
            if (!curve || !storedCurve) return false;
            mine = platform::recordVariant(curveAtSection(*curve, storedCurve->transverseSectionPosition()));
        }
        ours.emplace_back(key, mine);
        theirs.emplace_back(key, stored.value(key));
    }
    if (qsizetype(ours.size()) != stored.size() - (stored.contains(QStringLiteral("MXSessionIdKey")) ? 1 : 0)) return false;
    QString error;
    const QByteArray mine = platform::KeyedArchiver::archivedDataWithOrderedDictionary(ours, &error);
    return !mine.isEmpty() && mine == platform::KeyedArchiver::archivedDataWithOrderedDictionary(theirs, &error);
}

quint64 hub::PlanArchive::takePlanSnapshotNumber() { return ++planWriteOrder().taken; }

bool hub::PlanArchive::writePluginObjects(const std::vector<std::pair<QString, QVariant>>& entries, const QString& path, quint64 snapshot) {
    QString error;
    const QByteArray data = platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries, &error);
    if (data.isEmpty() || !writeInOrder(path, data, snapshot, &error)) {
        reportPlanNotSaved(path, error);
        return false;
    }
    return true;
}

bool hub::PlanArchive::writeCurve(const CPRCurvedPath& curve, const QString& path, quint64 snapshot) {
    platform::KeyedArchiver archiver;
    archiver.encodeRecord(&curve, QStringLiteral("root"));
    QString error = archiver.ok() ? QString() : QStringLiteral("the archive is incomplete (%1)").arg(archiver.errorString());
    if (archiver.ok() && writeInOrder(path, archiver.encodedData(), snapshot, &error)) return true;
    logError(QStringLiteral("CPRCurvedPath: cannot write the curve file %1: %2").arg(path, error));
    reportPlanNotSaved(path, error);
    return false;
}

void hub::PlanArchive::reportPlanNotSaved(const QString& path, const QString& error) {
    logError(QStringLiteral("plan not saved to %1 : %2").arg(path, error));
    MaxillonPluginFilter* filter = MaxillonPluginFilter::plugin();
    if (filter && platform::Dispatch::isMainThread()) {
        PlanArchive& archive = filter->planArchive();
        archive.planSaveFailed_ = true;
        // The close asks the user what to do, naming the failure.
        if (archive.closingSave_) {
            archive.closingSaveFailures_.append({path, error});
            return;
        }
    }
    // Any thread: the user is told on the main thread, after the save that failed.
    platform::Dispatch::mainAsync([path, error] {
        if (MaxillonPluginFilter* running = MaxillonPluginFilter::plugin()) running->planArchive().planSaveFailed_ = true;
        hub::maxillonAlert(stringWithFormat(L(QStringLiteral("The plan could not be saved to %@ (%@). It is still open in the workspace.")),
                                            {QDir::toNativeSeparators(path), error}));
    });
}

void hub::PlanArchive::beginClosingSave() {
    closingSave_ = true;
    closingSaveFailures_.clear();
}

QList<hub::PlanArchive::SaveFailure> hub::PlanArchive::endClosingSave() {
    closingSave_ = false;
    const QList<SaveFailure> failures = std::exchange(closingSaveFailures_, {});
    // Saved now: what failed earlier in the run is written over by the plan as it is.
    if (failures.isEmpty()) planSaveFailed_ = false;
    return failures;
}

bool hub::PlanArchive::exportPlanFile(const QString& path, QString* error) {
    const QFileInfo target(path);
    if (target.isSymLink()) {
        *error = L(QStringLiteral("a link stands there, and the plan is not written through links"));
        return false;
    }
    if (target.isDir()) {
        *error = L(QStringLiteral("a folder stands there"));
        return false;
    }
    const QByteArray data = platform::KeyedArchiver::archivedDataWithOrderedDictionary(pluginObjectsEntries(), error);
    if (data.isEmpty() || !writeInOrder(path, data, takePlanSnapshotNumber(), error)) return false;
    log(QStringLiteral("plan saved elsewhere : %1").arg(path));
    return true;
}

hub::DamagedFileAside hub::PlanArchive::setDamagedFileAside(const QString& path) {
    DamagedFileAside aside;
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    const PlanFileRead read = readPlanFile(path);
    if (read.status == PlanFileRead::Status::Missing) {
        filesToSetAside_.remove(path);
        aside.reason = QString::fromLocal8Bit(std::strerror(ENOENT));
        return aside;
    }
    // The first free name: the date, then "-2", "-3", ... after it (a file or a folder may hold it).
    auto freeName = [&] {
        const QString dated = prefix + platform::Dispatch::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QString name = dated;
        for (int n = 2; QFileInfo::exists(folder.filePath(name)) || QFileInfo(folder.filePath(name)).isSymLink(); ++n)
            name = dated + QStringLiteral("-%1").arg(n);
        return folder.filePath(name);
    };
    if (read.status == PlanFileRead::Status::Read) {
        // One copy per damaged content, however often the file is opened: an earlier copy of the
        // same bytes is the copy.
        // Links among them are no copies (nothing is read through one).
        for (const QString& name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
            const QString earlier = folder.filePath(name);
            if (QFileInfo(earlier).size() != read.data.size()) continue;
            QFile file(earlier);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != read.data) continue;
            aside.kept = DamagedFileAside::Kept::CopyExisted;
            aside.keptAs = earlier;
            filesToSetAside_.remove(path);
            log(QStringLiteral("damaged file %1 already kept as %2").arg(info.fileName(), name));
            return aside;
        }
        const QString copy = freeName();
        QString why;
        if (platform::writeFileAtomically(copy, read.data, &why)) {
            aside.kept = DamagedFileAside::Kept::Copied;
            aside.keptAs = copy;
            filesToSetAside_.remove(path);
            log(QStringLiteral("damaged file kept as %1").arg(QFileInfo(copy).fileName()));
            return aside;
        }
        aside.reason = why;
    } else {
        aside.reason = read.reason;  // too large to be copied, or it cannot be read now
    }
    // No copy: the file itself goes to the copy's name (a rename needs no room on the disk).
    const QString moved = freeName();
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(moved).constData()) == 0) {
        aside.kept = DamagedFileAside::Kept::MovedAside;
        aside.keptAs = moved;
        filesToSetAside_.remove(path);
        logError(QStringLiteral("damaged file %1 could not be copied (%2) : moved aside as %3")
                     .arg(info.fileName(), aside.reason, QFileInfo(moved).fileName()));
        return aside;
    }
    const QString renameError = QString::fromLocal8Bit(std::strerror(errno));
    aside.renameError = renameError;
    const bool damagedContent = read.status == PlanFileRead::Status::Read;
    filesToSetAside_.insert(path, {damagedContent, damagedContent ? QString() : read.reason});
    logError(QStringLiteral("damaged file %1 could be neither copied (%2) nor moved aside (%3) : it is not written over")
                 .arg(info.fileName(), aside.reason, renameError));
    return aside;
}

QString hub::PlanArchive::damagedFileAsideText(const DamagedFileAside& aside, const QString& what) {
    switch (aside.kept) {
    case DamagedFileAside::Kept::Copied:
    case DamagedFileAside::Kept::CopyExisted: return stringWithFormat(L(QStringLiteral("A copy of the damaged %@ is kept beside it.")), {what});
    case DamagedFileAside::Kept::MovedAside:
        return stringWithFormat(L(QStringLiteral("The damaged %@ could not be copied: %@. It was moved aside as %@.")),
                                {what, aside.reason, QFileInfo(aside.keptAs).fileName()});
    case DamagedFileAside::Kept::NotKept: break;
    }
    return stringWithFormat(L(QStringLiteral("The damaged %@ could not be copied: %@. It stays as it is, and no plan is saved over it.")),
                            {what, aside.reason});
}

bool hub::PlanArchive::mayWriteOver(const QString& path) {
    // A link put at the path since the file was read is not the plan's file either: it is set
    // aside as a file that cannot be opened, never written through.
    if (!filesToSetAside_.contains(path) && platform::isSymbolicLink(path))
        filesToSetAside_.insert(path, {false, platform::symbolicLinkRefusal()});
    if (!filesToSetAside_.contains(path)) return true;
    const FileToSetAside pending = filesToSetAside_.value(path);
    // The file is set aside now (room may have been made since), or the save is refused.
    const DamagedFileAside aside = setDamagedFileAside(path);
    if (!filesToSetAside_.contains(path)) {
        tellSetAside(path, pending.damaged, pending.reason, aside);
        return true;
    }
    reportPlanNotSaved(path, stringWithFormat(L(QStringLiteral("the stored file there could not be kept aside: %@")), {aside.reason}));
    return false;
}

void hub::PlanArchive::tellSetAside(const QString& path, bool damaged, const QString& reason, const DamagedFileAside& aside) {
    if (aside.kept == DamagedFileAside::Kept::NotKept) return;  // gone meanwhile: nothing was set aside
    bool curve = false;
    for (qint64 position = 0; position <= 2; ++position)
        curve = curve || QFileInfo(path).fileName().startsWith(pathNameForCPForCPP(position) + QLatin1Char('-'));
    const QString what = curve ? L(QStringLiteral("curve file")) : L(QStringLiteral("plan file"));
    const QString keptAs = QFileInfo(aside.keptAs).fileName();
    QString text;
    if (damaged)
        text = damagedFileAsideText(aside, what) + QLatin1Char(' ') + L(QStringLiteral("The plan can be saved in its place now."));
    else if (aside.kept == DamagedFileAside::Kept::MovedAside)
        text = stringWithFormat(L(QStringLiteral("The stored %@ of this series, which could not be read (%@), was moved aside as %@ so that "
                                                 "the plan can be saved there.")),
                                {what, reason, keptAs});
    else
        text = stringWithFormat(L(QStringLiteral("The stored %@ of this series, which could not be read (%@), is kept as a copy, %@, so that "
                                                 "the plan can be saved there.")),
                                {what, reason, keptAs});
    log(QStringLiteral("%1 set aside as %2 before a save").arg(QFileInfo(path).fileName(), keptAs));
    // Told on the main thread after the save (a save may run inside a worker's request).
    platform::Dispatch::mainAsync([text] { hub::maxillonAlert(text); });
}

std::vector<std::pair<QString, QVariant>> hub::PlanArchive::pluginObjectsEntries() {
    std::vector<std::pair<QString, QVariant>> entries;
    CPRStraightenedView* reformation =
        state_.host.cprController && state_.host.cprController->cprView ? state_.host.cprController->cprView->reformationView() : nullptr;
    entries.emplace_back(QStringLiteral("MXSessionIdKey"), QVariant(qint32(sessionId_)));
    entries.emplace_back(QStringLiteral("MXCPRXFlippedKey"), QVariant(reformation && reformation->xFlipped()));
    entries.emplace_back(QStringLiteral("MXCPRYFlippedKey"), QVariant(reformation && reformation->yFlipped()));
    // Deep copies: the archive never shares the live records (a background write reads them later).
    QVariantMap records;
    for (auto it = filter_.implantRecords().transverseViewDataDic.cbegin(); it != filter_.implantRecords().transverseViewDataDic.cend(); ++it)
        if (it.value()) records.insert(it.key(), platform::recordVariant(it.value()->copy()));
    entries.emplace_back(QStringLiteral("MXTransverseViewDataDicKey"), records);
    auto pointDictionary = [](const QMap<QString, platform::Point2D>& points) {
        QVariantMap map;
        for (auto it = points.cbegin(); it != points.cend(); ++it) map.insert(it.key(), QVariant::fromValue(it.value()));
        return map;
    };
    auto point3DDictionary = [](const QMap<QString, MX3DPointPtr>& points) {
        QVariantMap map;
        for (auto it = points.cbegin(); it != points.cend(); ++it)
            if (it.value()) map.insert(it.key(), platform::recordVariant(std::make_shared<MX3DPoint>(*it.value())));
        return map;
    };
    entries.emplace_back(QStringLiteral("MXRightNervePointDicKey"), pointDictionary(filter_.cprRecords().nervePointDicRight));
    entries.emplace_back(QStringLiteral("MXLeftNervePointDicKey"), pointDictionary(filter_.cprRecords().nervePointDicLeft));
    QVariantMap radii;
    for (auto it = filter_.cprRecords().nerveRadiusDic.cbegin(); it != filter_.cprRecords().nerveRadiusDic.cend(); ++it) radii.insert(it.key(), QVariant(it.value()));
    entries.emplace_back(QStringLiteral("MXNerveRadiusDicKey"), radii);
    entries.emplace_back(QStringLiteral("MX3DPointsRightNerveDicKey"), point3DDictionary(filter_.cprRecords().nerve3DPointsDicRight));
    entries.emplace_back(QStringLiteral("MX3DPointsLeftNerveDicKey"), point3DDictionary(filter_.cprRecords().nerve3DPointsDicLeft));
    // The models' records (empty without the models subsystem).
    MXModelServices* models = MXModelServices::shared();
    entries.emplace_back(QStringLiteral("MXModelsDicKey"), models ? models->modelsDictionary(filter_) : QVariantMap());
    entries.emplace_back(QStringLiteral("MXPlaneClippingArrayKey"), models ? models->clippingPlanePositions(filter_) : QVariantList());
    // The curve the section records lie along: the plan is one file, read whole or not at all.
    if (CPRCurvedPath* curve = panoramicCurve(state_.host.cprController.data()); curve && curve->nodeCount() >= 2)
        entries.emplace_back(QString::fromLatin1(MXPlanCurveKey), platform::recordVariant(std::make_shared<CPRCurvedPath>(*curve)));
    // The 3D side: the live objects of a restored 3D view; otherwise (no 3D window yet, one not
    // restored yet, or closed) the 3D side as it was stored or last shown, so that no save drops it.
    if (state_.host.srController && srViewRestored_)
        PlanArchiveEntries::writeAll(filter_.getSRView(), entries);
    else
        entries.insert(entries.end(), stored3DEntries_.begin(), stored3DEntries_.end());
    return entries;
}

void hub::PlanArchive::archivePluginObjectsAfterDelay() {
    const QDateTime now = platform::Dispatch::currentDateTime();
    if (delayedArchiveDate_ && delayedArchiveDate_->msecsTo(now) <= qint64(MXAutoArchiveDelayInSeconds * 1000.0)) return;
    if (!MXGlobals::isPluginON || state_.flags.isClosing || !curveAllowsArchive(state_.host.cprController.data())) return;
    if (storedPlanStillProtected()) return;
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(state_.section.currentCurvedPathPosition));
    if (path.isEmpty() || !mayWriteOver(path)) return;
    // Taken before the 3D window restored its side, the snapshot carries the stored 3D side
    // (pluginObjectsEntries), so that writing it loses nothing.
    const quint64 snapshot = takePlanSnapshotNumber();
    auto write = std::make_shared<PlanWrite>(preparePlanWrite(state_.section.currentCurvedPathPosition));
    // A plan the file holds already is not written again (a start, and browsing the sections,
    // write nothing).
    if (!write->objectsPath.isEmpty() && storedFileHolds(write->objectsPath, write->entries)) {
        log(QStringLiteral("stored plan kept : it holds the plan already"));
        return;
    }
    delayedArchiveDate_ = now;
    platform::Dispatch::globalAsync([write, path, snapshot] {
        // A write whose work throws is reported as a save that failed. Written after a newer
        // snapshot (the close's own save), it is skipped.
        const std::string error = platform::runCatching([&] { writePlan(*write, snapshot); });
        if (!error.empty()) reportPlanNotSaved(path, QString::fromStdString(error));
    });
}

void hub::PlanArchive::unarchivePluginObjectsForCurvedPathPosition(qint64 position) {
    stored3DEntries_.clear();
    holds3DSide_ = false;
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(position));
    if (path.isEmpty()) return;
    const PlanFileRead read = readPlanFile(path);
    if (read.status == PlanFileRead::Status::Missing) return;
    QString error = read.reason;
    const QVariant root = read.status == PlanFileRead::Status::Read ? platform::KeyedUnarchiver::unarchiveObject(read.data, &error) : QVariant();
    if (root.userType() != QMetaType::QVariantMap) {
        logError(QStringLiteral("objects file %1 skipped (kept on disk) : %2")
                     .arg(QFileInfo(path).fileName(), error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        // Nothing of it is in memory: the file stays as it is while the plan does, and it is set
        // aside before a plan the user makes replaces it.
        protectStoredPlan();
        planFileUnreadable(path, read, UnreadablePlanFile::Plan);
        return;
    }
    const QVariantMap objects = root.toMap();
    // The 3D side stays as stored until a 3D view restores it.
    stored3DEntries_ = PlanArchiveEntries::stored(objects);
    holds3DSide_ = true;
    // Entries that cannot be read are left out, each logged; the file itself is then kept aside
    // before a plan without them is written over it.
    int dropped = 0;
    auto drop = [&](const QString& what) {
        logError(QStringLiteral("objects file %1 : %2 left out").arg(QFileInfo(path).fileName(), what));
        ++dropped;
    };
    // Records and values of the plan left out: logged as above, and named in the one alert of the
    // values replaced or left out (record, then what).
    QList<std::pair<QString, QStringList>> outside;
    bool beyondRanges = false;
    auto leaveOut = [&](const QString& logged, const QString& record, const QString& what) {
        drop(logged);
        beyondRanges = true;
        for (auto& note : outside)
            if (note.first == record) return void(note.second << what);
        outside.append({record, {what}});
    };
    auto sectionOf = [](const QString& key) {
        bool isNumber = false;
        const float place = key.toFloat(&isNumber);
        return stringWithFormat(L(QStringLiteral("section %@")), {isNumber ? QString::number(double(place), 'f', 2) : key});
    };
    auto typed = [&](const char* key, int type) -> std::optional<QVariant> {
        const QString name = QString::fromLatin1(key);
        if (!objects.contains(name)) return std::nullopt;
        const QVariant value = objects.value(name);
        if (value.userType() == type) return value;
        drop(QStringLiteral("%1 (not a %2)").arg(name, QString::fromLatin1(QMetaType::typeName(type))));
        return std::nullopt;
    };
    // Models and the clipping pose (emptied when absent), the models' records.
    const QVariantMap modelFiles = typed("MXModelsDicKey", QMetaType::QVariantMap).value_or(QVariant()).toMap();
    const QVariantList clippingPose = typed("MXPlaneClippingArrayKey", QMetaType::QVariantList).value_or(QVariant()).toList();
    if (MXModelServices* models = MXModelServices::shared()) {
        models->modelsDictionary(filter_) = modelFiles;
        models->clippingPlanePositions(filter_) = clippingPose;
    }
    // The panoramic view's flips: the left-right flip is checked only (the view keeps its own).
    (void)typed("MXCPRXFlippedKey", QMetaType::Bool);
    filter_.cprRecords().YFlipped = typed("MXCPRYFlippedKey", QMetaType::Bool).value_or(QVariant(false)).toBool();
    // The section records; implants of systems the catalogue no longer has are replaced.
    filter_.implantRecords().transverseViewDataDic.clear();
    const QVariantMap records = typed("MXTransverseViewDataDicKey", QMetaType::QVariantMap).value_or(QVariant()).toMap();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (TransverseViewDataPtr record = platform::recordCast<TransverseViewData>(it.value()))
            filter_.implantRecords().transverseViewDataDic.insert(it.key(), record);
        else
            leaveOut(QStringLiteral("section record %1 (not a section record)").arg(it.key()), sectionOf(it.key()),
                     L(QStringLiteral("the whole record (left out: it cannot be read)")));
    }
    checkIfImplantExist();
    // Values that are not numbers would make every drawing of the implant fail again; values no
    // record or sleeve can have were replaced when the records were read; a section record off the
    // curve takes the place its key names. All are told in one alert, and the file is kept aside
    // before the repaired plan replaces it.
    const QMap<QString, QString> notNumbers = repairNonFiniteImplantValues();
    dropped += int(notNumbers.size());
    QStringList offTheCurve;
    for (auto it = filter_.implantRecords().transverseViewDataDic.cbegin(); it != filter_.implantRecords().transverseViewDataDic.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record) continue;
        // The sleeve takes the kind its implant's system gives it now, not at its first drawing.
        if (record->containsImplant() && record->drillSleeve() && state_.host.catalogue)
            record->drillSleeve()->takeKind(state_.host.catalogue->isBoneScrewForImplantId(record->implantId()),
                                            state_.host.catalogue->isAnchorPinForImplantId(record->implantId()));
        const QString section = QString::number(double(it.key().toFloat()), 'f', 2);
        QStringList what = record->repairedValues();
        if (!planvalues::inRange(double(record->transverseSectionPosition()), 0.0, 1.0)) {
            bool isNumber = false;
            const float place = it.key().toFloat(&isNumber);
            if (isNumber && planvalues::inRange(double(place), 0.0, 1.0)) {
                record->setTransverseSectionPosition(place);
                what << planvalues::replaced(QStringLiteral("the position along the curve"), double(place));
            } else {
                offTheCurve << it.key();
                what = QStringList{QStringLiteral("the whole record (left out: it lies at no section of the curve)")};
            }
        }
        dropped += int(what.size());
        beyondRanges = beyondRanges || !what.isEmpty();
        if (notNumbers.contains(it.key())) what.prepend(notNumbers.value(it.key()));
        if (!what.isEmpty()) outside.append({stringWithFormat(L(QStringLiteral("section %@")), {section}), what});
        if (record->drillSleeve() && !record->drillSleeve()->repairedValues().isEmpty()) {
            outside.append({stringWithFormat(L(QStringLiteral("the sleeve of section %@")), {section}), record->drillSleeve()->repairedValues()});
            dropped += int(record->drillSleeve()->repairedValues().size());
            beyondRanges = true;
        }
    }
    for (const QString& key : std::as_const(offTheCurve)) filter_.implantRecords().transverseViewDataDic.remove(key);
    auto nerve = [](const char* key) {
        return QString::fromLatin1(key).contains(QLatin1String("Left")) ? L(QStringLiteral("the left nerve")) : L(QStringLiteral("the right nerve"));
    };
    // Nerve points of both canals, in the section and in 3D: points of the plan, as the implant
    // axis points are (relative or patient millimetres within planvalues::kMaxCoordinate).
    auto readPoints = [&](const char* key, QMap<QString, platform::Point2D>& target) {
        const std::optional<QVariant> value = typed(key, QMetaType::QVariantMap);
        if (!value) return false;
        target.clear();
        const QVariantMap map = value->toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const platform::Point2D point = it.value().value<platform::Point2D>();
            if (it.value().userType() == qMetaTypeId<platform::Point2D>() && planvalues::isCoordinate(point.x) &&
                planvalues::isCoordinate(point.y))
                target.insert(it.key(), point);
            else
                leaveOut(QStringLiteral("%1 point %2").arg(QString::fromLatin1(key), it.key()), nerve(key),
                         stringWithFormat(L(QStringLiteral("the point at %@ (left out)")), {sectionOf(it.key())}));
        }
        return true;
    };
    auto readPoints3D = [&](const char* key, QMap<QString, MX3DPointPtr>& target) {
        const std::optional<QVariant> value = typed(key, QMetaType::QVariantMap);
        if (!value) return;
        target.clear();
        const QVariantMap map = value->toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const MX3DPointPtr point = platform::recordCast<MX3DPoint>(it.value());
            if (point && planvalues::isCoordinate(point->x()) && planvalues::isCoordinate(point->y()) && planvalues::isCoordinate(point->z()))
                target.insert(it.key(), point);
            else
                leaveOut(QStringLiteral("%1 point %2").arg(QString::fromLatin1(key), it.key()), nerve(key),
                         stringWithFormat(L(QStringLiteral("the 3D point at %@ (left out)")), {sectionOf(it.key())}));
        }
    };
    if (readPoints("MXLeftNervePointDicKey", filter_.cprRecords().nervePointDicLeft)) readPoints3D("MX3DPointsLeftNerveDicKey", filter_.cprRecords().nerve3DPointsDicLeft);
    if (readPoints("MXRightNervePointDicKey", filter_.cprRecords().nervePointDicRight)) readPoints3D("MX3DPointsRightNerveDicKey", filter_.cprRecords().nerve3DPointsDicRight);
    // Nerve radii (numbers only), merged into the radii in memory.
    const QVariantMap radii = typed("MXNerveRadiusDicKey", QMetaType::QVariantMap).value_or(QVariant()).toMap();
    for (auto it = radii.cbegin(); it != radii.cend(); ++it) {
        const int type = it.value().userType();
        const bool number = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int || type == QMetaType::LongLong;
        const float radius = it.value().toFloat();
        if (number && std::isfinite(radius))
            filter_.cprRecords().nerveRadiusDic.insert(it.key(), radius);
        else
            leaveOut(QStringLiteral("nerve radius %1").arg(it.key()), L(QStringLiteral("the nerves")),
                     stringWithFormat(L(QStringLiteral("the radius at %@ (left out)")), {sectionOf(it.key())}));
    }
    // Records left out: the file is set aside before a plan without them is written over it. One
    // alert for the whole plan, saying what became of the file.
    const QString aside = dropped > 0 ? damagedFileAsideText(setDamagedFileAside(path), L(QStringLiteral("plan file"))) : QString();
    if (beyondRanges)
        alertValuesOutsideTheirRange(outside, aside);
    else
        alertValuesNotNumbers(notNumbers, aside);
    // Every nerve section without a radius gets the default one.
    cpr::NerveMarks(filter_).completeRadii();
}

void hub::PlanArchive::checkIfImplantExist() {
    if (!state_.host.catalogue) return;
    for (const TransverseViewDataPtr& record : std::as_const(filter_.implantRecords().transverseViewDataDic)) {
        if (!record || !record->containsImplant() || state_.host.catalogue->implantIdExist(record->implantId())) continue;
        log(QStringLiteral("implantId %1 not found !!").arg(record->implantId()));
        hub::maxillonAlert(stringWithFormat(
            LK(QStringLiteral("SAVED_IMPLANT_NOT_FOUND_MESSAGE"), QStringLiteral("Saved implant not found. It will be replaced by %@")),
            {filter_.implantRecords().currentImplant.defaultImplant}));
        record->setImplantName(QString(""));
        record->setImplantId(filter_.implantRecords().currentImplant.defaultImplantId);
    }
}

QMap<QString, QString> hub::PlanArchive::repairNonFiniteImplantValues() {
    QMap<QString, QString> repairs;
    for (auto it = filter_.implantRecords().transverseViewDataDic.cbegin(); it != filter_.implantRecords().transverseViewDataDic.cend(); ++it) {
        const TransverseViewDataPtr& record = it.value();
        if (!record || !record->containsImplant()) continue;
        QStringList what;
        const RelativePointList& axis = record->parentROIRelativePoints();
        const bool axisUsable = std::all_of(axis.begin(), axis.end(), [](const platform::Point2D& p) {
            return std::isfinite(p.x) && std::isfinite(p.y);
        });
        if (!axisUsable) {
            record->removeImplantData();
            repairs.insert(it.key(), L(QStringLiteral("the axis (the implant was removed)")));
            logError(QStringLiteral("section record %1 : the implant's axis is not a number: implant removed").arg(it.key()));
            continue;
        }
        if (!std::isfinite(record->implantMDAngle())) {
            record->setImplantMDAngle(0.0f);
            what << L(QStringLiteral("the mesio-distal angle"));
        }
        if (!std::isfinite(record->implantBLAngle())) {
            record->setImplantBLAngle(0.0f);
            what << L(QStringLiteral("the bucco-lingual angle"));
        }
        if (what.isEmpty()) continue;
        repairs.insert(it.key(), stringWithFormat(L(QStringLiteral("%@ (now 0)")), {what.join(QStringLiteral(", "))}));
        logError(QStringLiteral("section record %1 : %2 not a number: set to 0").arg(it.key(), what.join(QStringLiteral(", "))));
    }
    return repairs;
}

void hub::PlanArchive::alertValuesNotNumbers(const QMap<QString, QString>& repairs, const QString& aside) {
    if (repairs.isEmpty()) return;
    QStringList sections;
    for (auto it = repairs.cbegin(); it != repairs.cend(); ++it)
        sections << QStringLiteral("%1: %2").arg(stringWithFormat(L(QStringLiteral("section %@")), {QString::number(double(it.key().toFloat()), 'f', 2)}),
                                                 it.value());
    hub::maxillonAlert(stringWithFormat(L(QStringLiteral("Values of implants in the stored plan are not numbers and were replaced. "
                                                         "Please check these implants: %@.")),
                                        {sections.join(QStringLiteral("; "))}) +
                        (aside.isEmpty() ? QString() : QLatin1Char(' ') + aside));
}

void hub::PlanArchive::planFileUnreadable(const QString& path, const PlanFileRead& read, UnreadablePlanFile which) {
    // A file that cannot be opened is not damaged: nothing of it is copied, it stays as it is until
    // a save would replace it, which first renames it (mayWriteOver).
    const bool damaged = read.status != PlanFileRead::Status::CannotOpen;
    const bool tooLarge = read.status == PlanFileRead::Status::TooLarge;
    const DamagedFileAside aside = damaged ? setDamagedFileAside(path) : DamagedFileAside{};
    if (!damaged) filesToSetAside_.insert(path, {false, read.reason});
    if (toldUnreadableFiles_.contains(path)) return;
    toldUnreadableFiles_.insert(path);
    const QString what = which == UnreadablePlanFile::Curve ? L(QStringLiteral("curve file")) : L(QStringLiteral("plan file"));
    const QString held = L(QStringLiteral("The 3D side this workspace holds is shown and saved in its place."));
    // A file larger than any plan is not called damaged: its size and the limit are told.
    const QString size = stringWithFormat(L(QStringLiteral("%@ bytes, more than the %@ MiB (%@ bytes) a plan file may hold")),
                                          {QString::number(read.size), QString::number(MXPlanFileMaxBytes / (1024 * 1024)),
                                           QString::number(MXPlanFileMaxBytes)});
    const QString tooLargeAside =
        aside.kept == DamagedFileAside::Kept::MovedAside
            ? stringWithFormat(L(QStringLiteral("It was moved aside as %@.")), {QFileInfo(aside.keptAs).fileName()})
            : stringWithFormat(L(QStringLiteral("It could not be moved aside (%@): it stays as it is, and no plan is saved over it.")),
                               {aside.renameError.isEmpty() ? aside.reason : aside.renameError});
    QString message;
    switch (which) {
    case UnreadablePlanFile::Plan:
        if (tooLarge)
            message = stringWithFormat(L(QStringLiteral("The stored plan file of this series is too large to be read: %@.")), {size}) +
                      QLatin1Char(' ') + tooLargeAside;
        else if (!damaged)
            message = stringWithFormat(L(QStringLiteral("The stored plan of this series cannot be read: %@. It is kept on disk until you change "
                                                        "the plan.")),
                                       {read.reason});
        else if (aside.isCopy())
            message = L(QStringLiteral("The stored plan of this series could not be read. It is kept on disk until you change the plan, and "
                                       "a copy of the damaged plan file is kept beside it."));
        else
            message = L(QStringLiteral("The stored plan of this series could not be read.")) + QLatin1Char(' ') + damagedFileAsideText(aside, what);
        break;
    case UnreadablePlanFile::ThreeDSide:
    case UnreadablePlanFile::ThreeDSideHeld: {
        const bool isHeld = which == UnreadablePlanFile::ThreeDSideHeld;
        if (tooLarge)
            message = stringWithFormat(L(QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) "
                                                        "could not be read: its file is too large, %@.")),
                                       {size});
        else if (!damaged)
            message = stringWithFormat(L(QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) "
                                                        "cannot be read: %@.")),
                                       {read.reason});
        else
            message = L(QStringLiteral("The 3D side of the stored plan of this series (models, teeth, guide, measurements) could not be "
                                       "read."));
        if (isHeld) message += QLatin1Char(' ') + held;
        if (damaged) message += QLatin1Char(' ') + (tooLarge ? tooLargeAside : damagedFileAsideText(aside, what));
        break;
    }
    case UnreadablePlanFile::Curve:
        if (tooLarge)
            message = stringWithFormat(L(QStringLiteral("The stored Panoramic Curve file of this series is too large to be read: %@. Its plan is "
                                                        "kept on disk until you make a new one.")),
                                       {size}) +
                      QLatin1Char(' ') + tooLargeAside;
        else if (!damaged)
            message = stringWithFormat(L(QStringLiteral("The stored Panoramic Curve of this series cannot be read: %@. Its plan is kept on disk "
                                                        "until you make a new one.")),
                                       {read.reason});
        else if (aside.isCopy())
            message = L(QStringLiteral("The stored Panoramic Curve of this series could not be read. Its plan is kept on disk until you make a "
                                       "new one, and a copy of the damaged curve file is kept beside it."));
        else
            message = L(QStringLiteral("The stored Panoramic Curve of this series could not be read. Its plan is kept on disk until you make a "
                                       "new one.")) +
                      QLatin1Char(' ') + damagedFileAsideText(aside, what);
        break;
    }
    hub::maxillonAlert(message);
}

namespace {

// The curve an objects file carries (null when it carries none that can be read).
std::shared_ptr<CPRCurvedPath> curveCarriedBy(const QString& objectsPath) {
    if (objectsPath.isEmpty()) return nullptr;
    const hub::PlanFileRead read = hub::PlanArchive::readPlanFile(objectsPath);
    if (read.status != hub::PlanFileRead::Status::Read) return nullptr;
    const QVariantMap objects = platform::KeyedUnarchiver::unarchiveObject(read.data).toMap();
    const QString key = QString::fromLatin1(hub::MXPlanCurveKey);
    if (!objects.contains(key)) return nullptr;
    std::shared_ptr<CPRCurvedPath> curve = platform::recordCast<CPRCurvedPath>(objects.value(key));
    if (!curve) logError(QStringLiteral("objects file %1 : its curve cannot be read").arg(QFileInfo(objectsPath).fileName()));
    return curve;
}

// Whether two curves are the same curve as they are stored, wherever their middle transverse
// section is (it follows the sections the user looks at).
bool sameCurve(const CPRCurvedPath& a, const CPRCurvedPath& b) {
    platform::KeyedArchiver first, second;
    first.encodeRecord(curveAtSection(a, b.transverseSectionPosition()).get(), QStringLiteral("root"));
    second.encodeRecord(&b, QStringLiteral("root"));
    return first.ok() && second.ok() && first.encodedData() == second.encodedData();
}

}  // namespace

std::shared_ptr<CPRCurvedPath> hub::PlanArchive::storedCurve(qint64 position) {
    const QString curvePath = dataPathForPathName(pathNameForCPForCPP(position));
    if (curvePath.isEmpty()) return nullptr;
    const PlanFileRead read = readPlanFile(curvePath);
    QString error = read.reason;
    std::shared_ptr<CPRCurvedPath> fromFile;
    if (read.status == PlanFileRead::Status::Read)
        fromFile = platform::recordCast<CPRCurvedPath>(platform::KeyedUnarchiver::unarchiveObject(read.data, &error));
    const std::shared_ptr<CPRCurvedPath> carried = curveCarriedBy(dataPathForPathName(pathNameForPluginObjectsForCPP(position)));
    if (carried) {
        // The plan is whole in its objects file; a curve file that goes with it, or none, is fine.
        if (read.status != PlanFileRead::Status::Missing && !(fromFile && sameCurve(*fromFile, *carried)))
            curveFileDoesNotMatch(curvePath, read, fromFile != nullptr, error.isEmpty() ? QStringLiteral("it holds no curve") : error);
        return carried;
    }
    if (read.status != PlanFileRead::Status::Missing && !fromFile) {
        // The plan of that curve stays on disk, untouched, until the user makes a new one; a
        // damaged curve is set aside before the next archive writes over it.
        logError(QStringLiteral("curve file %1 skipped (its plan is kept on disk) : %2")
                     .arg(QFileInfo(curvePath).fileName(), error.isEmpty() ? QStringLiteral("no curve") : error));
        protectStoredPlan();
        planFileUnreadable(curvePath, read, UnreadablePlanFile::Curve);
    }
    return fromFile;
}

void hub::PlanArchive::curveFileDoesNotMatch(const QString& path, const PlanFileRead& read, bool readable, const QString& error) {
    logError(QStringLiteral("curve file %1 does not go with its plan file (%2) : the plan's own curve is restored")
                 .arg(QFileInfo(path).fileName(), readable ? QStringLiteral("another curve") : error));
    // Neither half is lost: the curve file is kept aside (copied, or moved when no copy can be
    // made) before a save writes the plan's curve over it; one that cannot be opened is moved aside
    // by that save.
    QString kept;
    if (read.status == PlanFileRead::Status::CannotOpen) {
        filesToSetAside_.insert(path, {false, read.reason});
    } else {
        const DamagedFileAside aside = setDamagedFileAside(path);
        const QString name = QFileInfo(aside.keptAs).fileName();
        switch (aside.kept) {
        case DamagedFileAside::Kept::Copied:
        case DamagedFileAside::Kept::CopyExisted: kept = stringWithFormat(L(QStringLiteral("A copy of that curve file is kept beside it as %@.")), {name}); break;
        case DamagedFileAside::Kept::MovedAside: kept = stringWithFormat(L(QStringLiteral("That curve file was moved aside as %@.")), {name}); break;
        case DamagedFileAside::Kept::NotKept:
            kept = stringWithFormat(L(QStringLiteral("That curve file could not be kept aside (%@): it stays as it is, and no curve is saved over it.")),
                                    {aside.renameError.isEmpty() ? aside.reason : aside.renameError});
            break;
        }
    }
    if (toldUnreadableFiles_.contains(path)) return;
    toldUnreadableFiles_.insert(path);
    const QString what =
        readable ? L(QStringLiteral("The Panoramic Curve file of this series holds another curve than its plan file (the last save may not have "
                                    "ended)."))
        : read.status == PlanFileRead::Status::CannotOpen
            ? stringWithFormat(L(QStringLiteral("The Panoramic Curve file of this series cannot be read: %@.")), {read.reason})
            : stringWithFormat(L(QStringLiteral("The Panoramic Curve file of this series could not be read (%@).")),
                               {read.status == PlanFileRead::Status::TooLarge ? read.reason : error});
    hub::maxillonAlert(what + QLatin1Char(' ') + L(QStringLiteral("The plan is shown whole, with the curve saved in its plan file.")) +
                       (kept.isEmpty() ? QString() : QLatin1Char(' ') + kept));
}

// ---- The 3D side ---------------------------------------------------------------------------------
// The objects the 3D view holds (plugin/services/MXPlanArchiveEntries: the features' entries) are
// written from a restored 3D view, and otherwise as they were stored or last shown (before the 3D
// view restored them, after it closed); they are restored when a 3D view is configured.

void hub::PlanArchive::srViewWillClose() {
    // The view's objects as they stand now, before the view releases them; the saves that follow
    // (the workspace's last one included) write them.
    if (!srViewRestored_ || !filter_.getSRView()) return;
    std::vector<std::pair<QString, QVariant>> entries;
    PlanArchiveEntries::writeAll(filter_.getSRView(), entries);
    stored3DEntries_ = std::move(entries);
    holds3DSide_ = true;
    srViewRestored_ = false;
    // While the workspace goes on, the plan is written now: a 3D window opened again restores
    // its side from the file.
    if (MXGlobals::isPluginON && !state_.flags.isClosing) archivePluginObjects();
}

void hub::PlanArchive::unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition() {
    SRView* view = filter_.getSRView();
    if (!view) return;
    // A protected plan the user has not changed stays protected with the 3D side the view shows
    // now: from here on, a change of either side ends the protection.
    const bool unchanged = storedPlanStillProtected();
    restoreSRViewSide(view);
    // Once restored (even when nothing was stored), the view's own objects are the 3D side of the
    // plan; until then saves carry the stored one.
    srViewRestored_ = true;
    if (unchanged) protectedPlanFingerprint_ = planFingerprint();
}

void hub::PlanArchive::restoreSRViewSide(SRView* view) {
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(state_.section.currentCurvedPathPosition));
    if (path.isEmpty()) return;
    const QString fileName = QFileInfo(path).fileName();
    const PlanFileRead read = readPlanFile(path);
    QString error = read.reason;
    const QVariant root = read.status == PlanFileRead::Status::Read ? platform::KeyedUnarchiver::unarchiveObject(read.data, &error) : QVariant();
    QList<std::pair<QString, QStringList>> notes;
    QString aside;
    if (root.userType() != QMetaType::QVariantMap) {
        if (read.status != PlanFileRead::Status::Missing)
            platform::logError(QStringLiteral("3D objects of %1 skipped : %2").arg(fileName, error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        // While the run holds the 3D side of the plan (read at the start, or kept from a 3D window
        // that closed), the view shows it, and the saves write it; otherwise the view starts
        // without it. A damaged file is set aside before a plan is written over it.
        if (read.status != PlanFileRead::Status::Missing)
            planFileUnreadable(path, read, holds3DSide_ ? UnreadablePlanFile::ThreeDSideHeld : UnreadablePlanFile::ThreeDSide);
        if (!holds3DSide_) return;
        QVariantMap held;
        for (const auto& [key, value] : stored3DEntries_) held.insert(key, value);
        PlanArchiveEntries::readAll(view, held, fileName, &notes);
    } else {
        // Each feature's entries, in read order; entries that cannot be read are left out, each
        // logged, and the file is then set aside before a plan without them is written over it.
        if (PlanArchiveEntries::readAll(view, root.toMap(), fileName, &notes) > 0)
            aside = damagedFileAsideText(setDamagedFileAside(path), L(QStringLiteral("plan file")));
    }
    // Values no record can have were replaced or left out by the entries: told once, naming each
    // record.
    for (auto& note : notes) note.first = L(note.first);
    alertValuesOutsideTheirRange(notes, aside);
}

void hub::PlanArchive::alertValuesOutsideTheirRange(const QList<std::pair<QString, QStringList>>& notes, const QString& aside) {
    QStringList records;
    for (const auto& [record, what] : notes)
        if (!what.isEmpty()) records << QStringLiteral("%1: %2").arg(record, what.join(QStringLiteral(", ")));
    if (records.isEmpty()) return;
    hub::maxillonAlert(stringWithFormat(L(QStringLiteral("Values in the stored plan lie outside what they can be and were "
                                                         "replaced or left out. Please check: %@.")),
                                        {records.join(QStringLiteral("; "))}) +
                        (aside.isEmpty() ? QString() : QLatin1Char(' ') + aside));
}

// ---- The run ---------------------------------------------------------------------------------------

void hub::PlanArchive::runWillStart() {
    planSaveFailed_ = false;
    toldUnreadableFiles_.clear();
    filesToSetAside_.clear();
}

void hub::PlanArchive::beginSession() {
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    sessionId_ = qint32(reference.secsTo(QDateTime::currentDateTimeUtc()));
}

void hub::PlanArchive::forgetStoredPlan() {
    storedPlanProtected_ = false;
    stored3DEntries_.clear();
    holds3DSide_ = false;
}

void hub::PlanArchive::releaseRun() {
    delayedArchiveDate_.reset();
    forgetStoredPlan();
    mxUniqueFileName_.clear();
}

}  // namespace mx
