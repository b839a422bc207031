// The planning archives of the principal class and the switch between arch positions.
//
// Files, in the folder "3DSTATE" of the host database's documents folder, named
// "<item>-<unique file name of the series>":
//   arch position   "DENTAL-CPT"                                (a keyed archive of the integer)
//   curve           "DENTAL-CP" / "DENTAL-MAX-CP" / "DENTAL-MAND-CP"   (the host's curve file)
//   objects         "DENTAL-OBJECTS" / "DENTAL-MAX-OBJECTS" / "DENTAL-MAND-OBJECTS"
// The objects file is a keyed archive whose root is a dictionary; its keys are written in a fixed
// order (pluginObjectsEntries).
//
// Safety rules kept here:
// - The series' unique file name is reduced to [A-Za-z0-9._-] before it becomes part of a path, so
//   that no value can name a file outside "3DSTATE".
// - Every file is decoded with type checks; a damaged or foreign file is logged and skipped. The
//   plan on disk is then protected: while the plan in memory stays empty, the objects file of that
//   position is not overwritten (the user's stored plan is not replaced by an empty one).
// - A restored plan on a curve that is not planar is cleared only when the user agrees, and its
//   files stay on disk until the user changes the plan.
// - Background archives write a snapshot (deep copies) taken on the main thread and never ask the
//   user anything.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QRegularExpression>

#include "host/database/BrowserController.h"
#include "host/cpr/CPRController.h"
#include "host/cpr/CPRCurvedPath.h"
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
#include "platform/KeyedArchive.h"
#include "platform/QtLog.h"
#include "plugin/core/MXConstants.h"
#include "plugin/core/MXLocalization.h"
#include "plugin/hub/MaxillonPluginFilter.h"
#include "plugin/hub/MaxillonPluginFilterInternal.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/cpr/CPRCurvedPathMXAdd.h"
#include "plugin/cpr/CPRTransverseViewMD.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/plan/MXCatalogueDyn.h"
#include "plugin/implant/MXImplantState.h"
#include "plugin/plan/MX3DPoint.h"

namespace mx {

namespace {

using platform::log;
using platform::logError;

using hub::L;
using hub::LK;

}  // namespace

// Replaces characters one for one, so the length stays the same and an empty name stays empty,
// which dataPathForPathName takes as "no name". A path separator becomes an underscore: "a/b c"
// gives "a_b_c". Dots pass, so ".." is left as it is; the caller always puts an item name and a
// dash in front, which keeps it from being a path component of its own.
QString sanitizedUniqueFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (QChar c : name) {
        // Written as plain ASCII ranges because the letter test of QChar also accepts accented and
        // non-Latin letters; here "é" turns into "_".
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QLatin1Char('-') ||
                             c == QLatin1Char('_');
        safe += allowed ? c : QLatin1Char('_');
    }
    return safe;
}

// ---- Paths ---------------------------------------------------------------------------------------

QString MaxillonPluginFilter::dataPathForPathName(const QString& pathName) {
    // An empty result means that no path can be built now, and callers then read or write nothing.
    // The folder is created on the way, also when the caller only wants to read.
    BrowserController* browser = BrowserController::currentBrowser();
    const QString documents = browser ? browser->documentsDirectory() : QString();
    if (documents.isEmpty()) return QString();
    const QString folder = QDir(documents).filePath(QStringLiteral("3DSTATE"));
    if (!QDir().mkpath(folder)) {
        logError(QStringLiteral("cannot create %1").arg(folder));
        return QString();
    }
    QString unique;
    if (viewerController) {
        // The first file of the first list stands for the whole series; an empty list or a null
        // entry leaves the name empty.
        const ViewerController::FileList& files = viewerController->fileList(0);
        if (!files.empty() && files.front()) unique = files.front()->valueForKey(QStringLiteral("uniqueFilename")).toString();
    }
    unique = sanitizedUniqueFileName(unique);
    // Only a non-empty name replaces the remembered one, so paths can still be built for the same
    // series when the viewer or its file list no longer gives a name.
    if (!unique.isEmpty()) _mxUniqueFileName = unique;
    if (_mxUniqueFileName.isEmpty()) return QString();
    // With the item "DENTAL-CP" and the series name "scan_1" the file is
    // "3DSTATE/DENTAL-CP-scan_1".
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(pathName, _mxUniqueFileName));
}

// No value means no path or a file that cannot be opened. A file that exists but is empty gives an
// empty array instead, which the caller's decoding has to reject.
std::optional<QByteArray> MaxillonPluginFilter::dataForPathName(const QString& pathName) {
    const QString path = dataPathForPathName(pathName);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// Checks the type but not the range: a stored 7 is returned as 7, and unarchivePluginObjects turns
// it into 0. No value stands for a missing file as well as for an unreadable one.
std::optional<qint64> MaxillonPluginFilter::storedCurvedPathPosition() {
    const std::optional<QByteArray> data = dataForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (!data) return std::nullopt;
    QString error;
    const QVariant value = platform::KeyedUnarchiver::unarchiveObject(*data, &error);
    bool ok = false;
    const qint64 position = value.toLongLong(&ok);
    const int type = value.userType();
    // The conversion alone is too lenient, since QVariant also turns the text "2", a boolean or a
    // fraction into an integer. Only a value archived as an integer is taken.
    if (!ok || (type != QMetaType::Int && type != QMetaType::LongLong)) {
        logError(QStringLiteral("%1 is not an arch position %2").arg(QString::fromLatin1(MXCurvedPathPositionName), error));
        return std::nullopt;
    }
    return position;
}

// The value is wrapped as a long long because storedCurvedPathPosition accepts just the two
// integer types; another type would be written but refused at the next load.
bool MaxillonPluginFilter::storeCurvedPathPosition(qint64 position) {
    const QString path = dataPathForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (path.isEmpty()) return false;
    return platform::KeyedArchiver::archiveRootObjectToFile(QVariant(qlonglong(position)), path);
}

// ---- Archive -------------------------------------------------------------------------------------

namespace {

// Returns the curve held by the straightened view, which is reached separately from the
// controller's own curvedPath(). Null when a link of the chain is missing, so callers need a
// single test.
CPRCurvedPath* panoramicCurve(CPRController* controller) {
    if (!controller || !controller->cprView || !controller->cprView->reformationView()) return nullptr;
    return controller->cprView->reformationView()->curvedPath();
}

// The gate in front of each archive path: without a curve of at least two nodes nothing is
// written, so a workspace whose curve is cleared or not yet drawn does not replace the stored
// files. A single node is refused just like none.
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

// On the main thread the plan is collected and written in one go. On another thread only the
// collecting is passed to the main thread; encoding and writing stay on the caller's thread, so
// the interface does not wait for the disk.
void MaxillonPluginFilter::archivePluginObjects() {
    if (!platform::Dispatch::isMainThread()) {
        // A background request: the snapshot is taken on the main thread, written here.
        std::vector<std::pair<QString, QVariant>> entries;
        QString path;
        bool write = false;
        // The call blocks until the block has run, which is why the locals can be captured by
        // reference. A return inside leaves only the block, and "write" then stays false.
        platform::Dispatch::mainSync([&] {
            if (!MXGlobals::isPluginON || _isClosing || !curveAllowsArchive(_cprController.data())) return;
            // Has to run inside the block: it reads the live records and may also lift the
            // protection.
            if (storedPlanStillProtected()) return;
            path = dataPathForPathName(pathNameForPluginObjectsForCPP(_currentCurvedPathPosition));
            entries = pluginObjectsEntries(true);
            write = !path.isEmpty();
        });
        if (write) writePluginObjects(entries, path);
        return;
    }
    _archivePluginObjectsDictionaryForCurrentCurvedPathPosition();
}

// The position picks the curve file only; the objects go to the file of
// _currentCurvedPathPosition. The two files belong together only when the current position is
// passed, as setCurrentCurvedPathPosition does before it switches.
void MaxillonPluginFilter::archivePluginObjectsForCurvedPathPosition(qint64 position) {
    log(QStringLiteral("archivePluginObjectsForCurvedPathPosition"));
    CPRController* controller = _cprController.data();
    if (!curveAllowsArchive(controller)) return;
    const QString path = dataPathForPathName(pathNameForCPForCPP(position));
    if (path.isEmpty()) {
        log(QStringLiteral("no curvedPath"));
        return;
    }
    // The curve is written before the protection is looked at, because the protection covers the
    // objects file alone; the call at the end makes that test itself.
    CPRCurvedPath::saveBezierPathToFile(*panoramicCurve(controller), path);
    log(QStringLiteral("archive cp for position : %1").arg(position));
    _archivePluginObjectsDictionaryForCurrentCurvedPathPosition();
}

// Reduces the plan to a hash, so that protectStoredPlan can keep a few bytes instead of a copy. It
// works because the entries come in a fixed order and the maps are sorted by key: an unchanged
// plan gives the same bytes each time.
QByteArray MaxillonPluginFilter::planFingerprint() {
    // The plan the user edits in the workspace: every always-written key but the session id and the
    // view flips (which the views set on their own).
    std::vector<std::pair<QString, QVariant>> entries;
    for (auto& entry : pluginObjectsEntries(true)) {
        if (entry.first == QLatin1String("MXSessionIdKey") || entry.first == QLatin1String("MXCPRXFlippedKey") ||
            entry.first == QLatin1String("MXCPRYFlippedKey"))
            continue;
        // pluginObjectsEntries first adds eleven fixed entries; less the three skipped above,
        // eight remain, and what follows comes from the 3D window. A new fixed entry needs this
        // number raised, or the last fixed one drops out of the comparison. Without the stop,
        // opening the 3D window would look like a change of the plan.
        if (entries.size() == 8) break;  // the 3D window's objects are not part of it
        entries.push_back(std::move(entry));
    }
    return QCryptographicHash::hash(platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries), QCryptographicHash::Sha1);
}

// Records the plan as it is in memory at this moment as the "unchanged" state. Call it after
// memory has reached the state that must not be written, not before.
void MaxillonPluginFilter::protectStoredPlan() {
    storedPlanProtected_ = true;
    protectedPlanFingerprint_ = planFingerprint();
}

// More than a query: the first difference found switches the protection off for good, even if the
// user later undoes the change. It builds and hashes the whole plan while the protection is on,
// and returns at once otherwise.
bool MaxillonPluginFilter::storedPlanStillProtected() {
    if (!storedPlanProtected_) return false;
    if (planFingerprint() == protectedPlanFingerprint_) return true;
    storedPlanProtected_ = false;  // the user changed the plan: it is written from now on
    return false;
}

// The direct write for the main thread. Both the curve and the protection are tested here, so
// callers need not do it first.
void MaxillonPluginFilter::_archivePluginObjectsDictionaryForCurrentCurvedPathPosition() {
    if (!curveAllowsArchive(_cprController.data())) return;
    if (storedPlanStillProtected()) {
        log(QStringLiteral("stored plan kept : the plan was not changed"));
        return;
    }
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(_currentCurvedPathPosition));
    if (path.isEmpty()) return;
    writePluginObjects(pluginObjectsEntries(false), path);
}

// Works on its arguments alone and touches no state of the run, which lets the background blocks
// call it. When the encoding yields nothing it returns before the write, so the file on disk keeps
// its content.
bool MaxillonPluginFilter::writePluginObjects(const std::vector<std::pair<QString, QVariant>>& entries, const QString& path) {
    QString error;
    const QByteArray data = platform::KeyedArchiver::archivedDataWithOrderedDictionary(entries, &error);
    if (data.isEmpty()) {
        logError(QStringLiteral("objects archive not written : %1").arg(error));
        return false;
    }
    return platform::writeFileAtomically(path, data, &error);
}

// Builds the root dictionary of the objects file as a list, because the order of the keys matters
// to the archive and to planFingerprint. The snapshot flag only reaches the 3D window's entries;
// the others are built the same way for both values.
std::vector<std::pair<QString, QVariant>> MaxillonPluginFilter::pluginObjectsEntries(bool snapshot) {
    std::vector<std::pair<QString, QVariant>> entries;
    CPRStraightenedView* reformation =
        _cprController && _cprController->cprView ? _cprController->cprView->reformationView() : nullptr;
    entries.emplace_back(QStringLiteral("MXSessionIdKey"), QVariant(qint32(_sessionId)));
    // Without a reformation view both flips are stored as false.
    entries.emplace_back(QStringLiteral("MXCPRXFlippedKey"), QVariant(reformation && reformation->xFlipped()));
    entries.emplace_back(QStringLiteral("MXCPRYFlippedKey"), QVariant(reformation && reformation->yFlipped()));
    // Deep copies: the archive never shares the live records (a background write reads them later).
    QVariantMap records;
    for (auto it = _transverseViewDataDic.cbegin(); it != _transverseViewDataDic.cend(); ++it)
        if (it.value()) records.insert(it.key(), platform::recordVariant(it.value()->copy()));
    entries.emplace_back(QStringLiteral("MXTransverseViewDataDicKey"), records);
    // The points keep their own type inside the variant; readPoints tests for exactly that type
    // when the file is loaded.
    auto pointDictionary = [](const QMap<QString, platform::Point2D>& points) {
        QVariantMap map;
        for (auto it = points.cbegin(); it != points.cend(); ++it) map.insert(it.key(), QVariant::fromValue(it.value()));
        return map;
    };
    // Each 3D point is held by pointer, so a new one is made from its value; copying the map alone
    // would still share the points with the live plan. Null points are left out.
    auto point3DDictionary = [](const QMap<QString, MX3DPointPtr>& points) {
        QVariantMap map;
        for (auto it = points.cbegin(); it != points.cend(); ++it)
            if (it.value()) map.insert(it.key(), platform::recordVariant(std::make_shared<MX3DPoint>(*it.value())));
        return map;
    };
    entries.emplace_back(QStringLiteral("MXRightNervePointDicKey"), pointDictionary(_nervePointDicRight));
    entries.emplace_back(QStringLiteral("MXLeftNervePointDicKey"), pointDictionary(_nervePointDicLeft));
    QVariantMap radii;
    for (auto it = _nerveRadiusDic.cbegin(); it != _nerveRadiusDic.cend(); ++it) radii.insert(it.key(), QVariant(it.value()));
    entries.emplace_back(QStringLiteral("MXNerveRadiusDicKey"), radii);
    entries.emplace_back(QStringLiteral("MX3DPointsRightNerveDicKey"), point3DDictionary(_3DPointsNerveDicRight));
    entries.emplace_back(QStringLiteral("MX3DPointsLeftNerveDicKey"), point3DDictionary(_3DPointsNerveDicLeft));
    entries.emplace_back(QStringLiteral("MXModelsDicKey"), _modelsDictionary);
    entries.emplace_back(QStringLiteral("MXPlaneClippingArrayKey"), _clippingPlanePositionArray);
    // These entries must stay last, since planFingerprint counts on the fixed ones coming before
    // them. Without a 3D window the file simply lacks their keys.
    if (_srController) append3DPluginObjectsEntries(entries, snapshot);
    return entries;
}

// Despite its name nothing waits here: the first request is served at once and later ones are
// dropped, not queued, until the interval is over. After an archive at 0 ms, a request at 10000 ms
// is still dropped and one at 10001 ms goes through.
void MaxillonPluginFilter::_archivePluginObjectsAfterDelay() {
    const QDateTime now = platform::Dispatch::currentDateTime();
    if (delayedArchiveDate_ && delayedArchiveDate_->msecsTo(now) <= qint64(MXAutoArchiveDelayInSeconds * 1000.0)) return;
    if (!MXGlobals::isPluginON || _isClosing || !curveAllowsArchive(_cprController.data())) return;
    if (storedPlanStillProtected()) return;
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(_currentCurvedPathPosition));
    if (path.isEmpty()) return;
    // Set only after all the tests have passed, so a refused request does not use up the interval.
    delayedArchiveDate_ = now;
    // The block owns the entries through the shared pointer and does not capture the filter, so it
    // can finish even if the run ends meanwhile.
    auto entries = std::make_shared<std::vector<std::pair<QString, QVariant>>>(pluginObjectsEntries(true));
    platform::Dispatch::globalAsync([entries, path] { writePluginObjects(*entries, path); });
}

// ---- Restore -------------------------------------------------------------------------------------

void MaxillonPluginFilter::unarchivePluginObjects() {
    log(QStringLiteral("Start unarchive objects"));
    // A missing or unreadable position counts as 0, and so does one outside 0 to 2: a stored 5
    // opens position 0.
    const qint64 position = storedCurvedPathPosition().value_or(0);
    _currentCurvedPathPosition = (position >= 0 && position <= 2) ? position : 0;
    // The extensions learn the position before the curve is loaded, because the load below calls
    // them to lay out the views.
    if (_cprExtensions) _cprExtensions->setCurvedPathPosition(_currentCurvedPathPosition);
    log(QStringLiteral("Unarchive currentCurvedPathPosition : %1").arg(_currentCurvedPathPosition));
    unarchiveCurvedPathForCurvedPathPosition(_currentCurvedPathPosition);
    log(QStringLiteral("End unarchive objects"));
    platform::Dispatch::after(1.0, [this] {
        // The run may have stopped during the second of delay, so its state is read when the block
        // runs, not when it is queued.
        if (!MXGlobals::isPluginON || _isClosing) return;
        cprViewRoiRefresh();
        if (_cprView) _cprView->update();
    });
}

// Has three outcomes: a usable stored curve is loaded with its objects, otherwise the curve
// already in the host is kept or refused, otherwise nothing happens. The objects file is read only
// in the first case, as a plan has no meaning without its curve.
void MaxillonPluginFilter::unarchiveCurvedPathForCurvedPathPosition(qint64 position) {
    // Reset first, so that the flips of the previous position do not carry over when this one has
    // no objects file.
    _XFlipped = false;
    _YFlipped = false;
    CPRController* controller = _cprController.data();
    if (!controller) return;
    std::shared_ptr<CPRCurvedPath> stored;
    const QString curvePath = dataPathForPathName(pathNameForCPForCPP(position));
    if (!curvePath.isEmpty() && QFileInfo::exists(curvePath)) {
        QString error;
        // A curve file that cannot be decoded is logged and left on disk; the pointer stays null
        // and the method goes on as if there were no stored curve.
        stored = CPRCurvedPath::curvedPathFromFile(curvePath, &error);
        if (!stored) logError(QStringLiteral("curve file %1 skipped : %2").arg(QFileInfo(curvePath).fileName(), error));
    }
    // At least three nodes are needed here; a shorter curve is treated like a missing one.
    if (stored && stored->nodeCount() > 2) {
        // The normal is set before the nodes are checked, in the same order as in
        // _checkCurvedPath.
        stored->setInitialNormal(N3Vector{0.0, 0.0, -1.0});
        CPRCurvedPathMXAdd(stored.get()).checkNodesOrientation();
        // The records are loaded before the curve is handed to the controller, so they are already
        // in place when the edit callback and the notification below go out.
        unarchivePluginObjectsForCurvedPathPosition(position);
        if (_cprExtensions) _cprExtensions->splitViewForCurvedPath();
        controller->setToolIndex(5);
        controller->setROIToolTag(5);
        // With the third MPR view the curve goes in through the view, and the controller hears of
        // it through the edit callback; without it the controller takes the curve directly.
        if (controller->mprView3) {
            controller->mprView3->setCurvedPath(*stored);
            controller->CPRViewDidEditCurvedPath(controller->mprView3);
        } else {
            controller->setCurvedPath(*stored);
        }
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixUpdateVolumeDataNotification),
                                                           static_cast<const void*>(this));
        if (CPRView* view = controller->cprView) {
            QRect frame = view->frame();
            // Takes one pixel off the height without going below zero: 400 becomes 399, and 0
            // stays 0.
            frame.setHeight(std::max(0, frame.height() - 1));
            view->setFrame(frame);
        }
        MXGlobals::needCPRViewRrefresh = true;
        if (_cprExtensions) {
            _cprExtensions->centerViews();
            _cprExtensions->configureCPRViewSlider();
        }
        CPRCurvedPath* curve = controller->curvedPath();
        log(QStringLiteral("Load new curvedPath"));
        log(QStringLiteral("curvedPath.initialNormal.z > 0 = %1").arg(curve && curve->initialNormal().z > 0 ? 1 : 0));
        log(QStringLiteral("curvedPath rightToLeft : %1").arg(curve && CPRCurvedPathMXAdd(curve).isRightToLeft() ? 1 : 0));
        // This may ask the user and repair the curve, yet it returns false after a repair too.
        // That is why restoredCurveNotPlanar tests the curve again before it asks about the plan.
        if (!isCurvedPathAPlaneCurve()) restoredCurveNotPlanar();
        return;
    }
    CPRCurvedPath* hostCurve = panoramicCurve(controller);
    if (hostCurve && hostCurve->nodeCount() > 2) {
        // Both tests must pass, as in isCurvedPathAPlaneCurve. For position 0 the host's curve is
        // then used without a question; for 1 and 2 the user decides whether a copy of it should
        // serve there.
        if (N3BezierCoreIsPlanar(hostCurve->bezierPath(), nullptr) && hostCurve->isPlaneMeasurable()) {
            if (position != 0) noCurvedPathForPositionAlert();
        } else {
            log(QStringLiteral("curved path is not valid"));
            hub::maxillonAlert(L(QStringLiteral("The 3D Curved Path drawn with OsiriX 3D Curved-MPR is not plane and can't be imported "
                                                "as a new Panoramic Curve. Please draw a new Panoramic Curve.")));
            clearPath();
            if (_cprExtensions) _cprExtensions->splitViewForNoCurvedPath();
        }
        return;
    }
    log(QStringLiteral("End unarchive : no curvedPath"));
}

// Only section records and 2D nerve points count as a plan here; when all three maps are empty
// there is nothing to clear and no question is asked.
void MaxillonPluginFilter::restoredCurveNotPlanar() {
    // The stored plan belongs to a curve that stays not planar (the user did not fix it, or the fix
    // did not make it measurable). Planning operations refuse such a curve; the plan is cleared
    // only when the user agrees, and its files stay on disk until the user makes a new plan.
    if (_transverseViewDataDic.isEmpty() && _nervePointDicLeft.isEmpty() && _nervePointDicRight.isEmpty()) return;
    CPRCurvedPath* curve = curvedPath();
    if (curve && N3BezierCoreIsPlanar(curve->bezierPath(), nullptr) && panoramicCurve(_cprController.data()) &&
        panoramicCurve(_cprController.data())->isPlaneMeasurable())
        return;  // fixed: the plan stays as it is
    const qint64 answer = _alertWithLocalizedTitle(QStringLiteral("Panoramic Curve error"),
                                                   QStringLiteral("The restored plan lies on a Panoramic Curve that is not planar. Clear the "
                                                                  "plan from the workspace? The stored plan is kept until you make a new one."),
                                                   QStringLiteral("Keep"), QStringLiteral("Clear"));
    if (answer != platform::AlertSecondButton) return;
    // The order matters: the fingerprint has to describe the emptied plan. Taken before the reset
    // it would differ at the next archive, the protection would be lifted, and the empty plan
    // would be written over the stored one.
    resetData();
    protectStoredPlan();
}

// A missing file leaves the data in memory untouched and sets no protection, while a file that
// exists but cannot be used does set it. In a valid file a missing key reads as an empty map, an
// empty list or false, so it does not stop the load.
void MaxillonPluginFilter::unarchivePluginObjectsForCurvedPathPosition(qint64 position) {
    const QString path = dataPathForPathName(pathNameForPluginObjectsForCPP(position));
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    QString error;
    const QVariant root = platform::KeyedUnarchiver::unarchiveObjectFromFile(path, &error);
    if (root.userType() != QMetaType::QVariantMap) {
        logError(QStringLiteral("objects file %1 skipped (kept on disk) : %2")
                     .arg(QFileInfo(path).fileName(), error.isEmpty() ? QStringLiteral("not a dictionary") : error));
        protectStoredPlan();
        return;
    }
    const QVariantMap objects = root.toMap();
    // 1.
    _modelsDictionary = objects.value(QStringLiteral("MXModelsDicKey")).toMap();
    _clippingPlanePositionArray = objects.value(QStringLiteral("MXPlaneClippingArrayKey")).toList();
    // 2.
    _XFlipped = objects.value(QStringLiteral("MXCPRXFlippedKey")).toBool();
    _YFlipped = objects.value(QStringLiteral("MXCPRYFlippedKey")).toBool();
    // 3.
    _transverseViewDataDic.clear();
    const QVariantMap records = objects.value(QStringLiteral("MXTransverseViewDataDicKey")).toMap();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // The cast gives null for a value of another type; that one section is dropped and logged,
        // and the rest of the plan still loads.
        if (TransverseViewDataPtr record = platform::recordCast<TransverseViewData>(it.value()))
            _transverseViewDataDic.insert(it.key(), record);
        else
            logError(QStringLiteral("section record %1 skipped : not a section record").arg(it.key()));
    }
    // Must follow the loop, since it walks the restored records and may change them.
    _checkIfImplantExist();
    // 4.
    auto readPoints = [](const QVariant& value, QMap<QString, platform::Point2D>& target) {
        // The target is emptied first, so a side present in the file replaces the one in memory
        // instead of being merged with it. Entries of a wrong type are passed over without a log.
        target.clear();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.value().userType() == qMetaTypeId<platform::Point2D>()) target.insert(it.key(), it.value().value<platform::Point2D>());
    };
    auto readPoints3D = [](const QVariant& value, QMap<QString, MX3DPointPtr>& target) {
        target.clear();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (MX3DPointPtr point = platform::recordCast<MX3DPoint>(it.value())) target.insert(it.key(), point);
    };
    // A side without its key keeps what is in memory. The 3D points are looked at only when the 2D
    // points of the same side are present.
    if (objects.contains(QStringLiteral("MXLeftNervePointDicKey"))) {
        readPoints(objects.value(QStringLiteral("MXLeftNervePointDicKey")), _nervePointDicLeft);
        if (objects.contains(QStringLiteral("MX3DPointsLeftNerveDicKey")))
            readPoints3D(objects.value(QStringLiteral("MX3DPointsLeftNerveDicKey")), _3DPointsNerveDicLeft);
    }
    if (objects.contains(QStringLiteral("MXRightNervePointDicKey"))) {
        readPoints(objects.value(QStringLiteral("MXRightNervePointDicKey")), _nervePointDicRight);
        if (objects.contains(QStringLiteral("MX3DPointsRightNerveDicKey")))
            readPoints3D(objects.value(QStringLiteral("MX3DPointsRightNerveDicKey")), _3DPointsNerveDicRight);
    }
    // 5.
    const QVariantMap radii = objects.value(QStringLiteral("MXNerveRadiusDicKey")).toMap();
    for (auto it = radii.cbegin(); it != radii.cend(); ++it) {
        // A value that does not convert to a number is left out here; if its section has a nerve
        // point, _loadNerveRadiusDic then gives it the default radius.
        bool ok = false;
        const float radius = it.value().toFloat(&ok);
        if (ok) _nerveRadiusDic.insert(it.key(), radius);
    }
    // 6.
    _loadNerveRadiusDic();
}

void MaxillonPluginFilter::_loadNerveRadiusDic() {
    // Fills gaps only, so it has to run after both the points and the radii are read. With points
    // at "12.350000" and "13.350000" and a radius for the first alone, the second gets
    // MXNerveRadius and the first keeps its own. The loop goes over pointers to avoid copying the
    // two maps.
    for (const QMap<QString, platform::Point2D>* side : {&_nervePointDicLeft, &_nervePointDicRight})
        for (auto it = side->cbegin(); it != side->cend(); ++it)
            if (!_nerveRadiusDic.contains(it.key())) _nerveRadiusDic.insert(it.key(), MXNerveRadius);
}

void MaxillonPluginFilter::_checkIfImplantExist() {
    // Without a catalogue no id can be looked up, so the records stay as they were stored.
    if (!_catalogue) return;
    // The const view keeps the loop from detaching the map. The records are held by pointer, so
    // the changes below still reach the ones in the plan.
    for (const TransverseViewDataPtr& record : std::as_const(_transverseViewDataDic)) {
        if (!record || !record->containsImplant() || _catalogue->implantIdExist(record->implantId())) continue;
        log(QStringLiteral("implantId %1 not found !!").arg(record->implantId()));
        // Shown once for each record concerned: three sections with unknown implants give three
        // alerts.
        hub::maxillonAlert(stringWithFormat(
            LK(QStringLiteral("SAVED_IMPLANT_NOT_FOUND_MESSAGE"), QStringLiteral("Saved implant not found. It will be replaced by %@")),
            {MXImplant::defaultImplant()}));
        record->setImplantName(QString(""));
        record->setImplantId(MXImplant::defaultImplantId());
    }
}

// Deletes single-item files of the current position; no method here reads them, as the objects
// file holds the plan. The prefix follows the position, so the right nerve file is "DENTAL-NDR"
// for 0, "DENTAL-MAX-NDR" for 1 and "DENTAL-MAND-NDR" for 2. A failed deletion is only logged.
void MaxillonPluginFilter::removeDepreciatedPaths() {
    const qint64 p = _currentCurvedPathPosition;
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

// ---- Arch positions and curve checks -------------------------------------------------------------

void MaxillonPluginFilter::setCurrentCurvedPathPosition(qint64 position) {
    // Choosing the open position again must not go through the archive, reset and reload below.
    // The range is not checked here, so callers have to pass 0, 1 or 2.
    if (position == _currentCurvedPathPosition) return;
    // Must come before the reset and before the position changes: the objects are taken from
    // memory and written under the current position. Done later, the old plan would be lost or end
    // up in the new position's file.
    archivePluginObjectsForCurvedPathPosition(_currentCurvedPathPosition);
    if (_transverseView) CPRTransverseViewMD(_transverseView.data()).resetZoom();
    resetData();
    // The protection concerned the old position's file. It is dropped before the load because the
    // load may set it again for the new position.
    storedPlanProtected_ = false;
    _currentCurvedPathPosition = position;
    unarchiveCurvedPathForCurvedPathPosition(position);
    render3DNerves();
    // Runs after the switch, since the file names are built from the current position.
    removeDepreciatedPaths();
}

// Deletes the files of the current position only and leaves the plan in memory alone; the other
// two positions keep theirs.
void MaxillonPluginFilter::resetArchivedPluginObjects() {
    const QString curve = dataPathForPathName(pathNameForCPForCPP(_currentCurvedPathPosition));
    if (!curve.isEmpty() && QFileInfo::exists(curve))
        log(QFile::remove(curve) ? QStringLiteral("cPath deleted") : QStringLiteral("error while deleting cPath"));
    const QString positionPath = dataPathForPathName(QString::fromLatin1(MXCurvedPathPositionName));
    if (!positionPath.isEmpty() && QFileInfo::exists(positionPath)) {
        // One position file serves all three arch positions, so it goes only when it names the
        // current one. An unreadable file gives no value and is kept.
        const std::optional<qint64> stored = storedCurvedPathPosition();
        if (stored && *stored == _currentCurvedPathPosition)
            log(QFile::remove(positionPath) ? QStringLiteral("cppPath deleted") : QStringLiteral("error while deleting cppPath"));
    }
    const QString objects = dataPathForPathName(pathNameForPluginObjectsForCPP(_currentCurvedPathPosition));
    if (!objects.isEmpty() && QFileInfo::exists(objects))
        log(QFile::remove(objects) ? QStringLiteral("pluginObjectsPath deleted") : QStringLiteral("error while deleting pluginObjectsPath"));
    // With the protection off, the plan in memory can be written again at the next archive.
    storedPlanProtected_ = false;
}

// Yes needs no action, because the current curve is already in the workspace and stays there. No
// clears it and shows the layout for a workspace without a curve.
void MaxillonPluginFilter::noCurvedPathForPositionAlert() {
    platform::AlertSpec spec;
    spec.messageText = LK(QStringLiteral("NO_CURVED_PATH_FOR_POSITION_ALERT_MESSAGE"),
                          QStringLiteral("There is no Curved Path for that position. Do you want to use a copy of the current Curved Path "
                                         "as new path ?"));
    spec.informativeText = LK(QStringLiteral("NO_CURVED_PATH_FOR_POSITION_ALERT_INFORMATIVE_MESSAGE"),
                              QStringLiteral("Select No if you want to draw a new curved path."));
    spec.buttons = QStringList{LK(QStringLiteral("YES"), QStringLiteral("Yes")), LK(QStringLiteral("NO"), QStringLiteral("No"))};
    // Tied to the order of the button list above: the second button is No. Swapping the labels
    // would clear the curve on Yes.
    if (platform::Alert::runModal(spec).response == platform::AlertSecondButton) {
        clearPath();
        if (_cprExtensions) _cprExtensions->splitViewForNoCurvedPath();
    }
}

void MaxillonPluginFilter::clearPath() {
    CPRController* controller = _cprController.data();
    if (!controller) return;
    CPRMPRDCMView* view = controller->mprView3;
    // The callbacks frame the change: the controller is told before the nodes go, then that the
    // curve was updated, then that the edit is over. The view's curve is preferred, and the
    // controller's is used when there is no view or it has no curve.
    controller->CPRViewWillEditCurvedPath(view);
    if (view && view->curvedPath()) view->curvedPath()->clearPath();
    else if (controller->curvedPath()) controller->curvedPath()->clearPath();
    controller->CPRViewDidUpdateCurvedPath(view);
    controller->CPRViewDidEditCurvedPath(view);
    if (view) view->update();
    // The tool index, the ROI tool and the tool matrix are set to the same tag together, so that
    // the selected button matches the active tool.
    controller->setToolIndex(28);
    controller->setROIToolTag(28);
    if (_cprExtensions) _cprExtensions->selectToolsMatrixCellWithTag(28);
}

// A missing curve or one without nodes counts as plane, so no alert appears before anything is
// drawn. False means that the curve failed the test on entry; it is not tested again after a
// repair, so a caller who needs the new state must check again.
bool MaxillonPluginFilter::isCurvedPathAPlaneCurve() {
    CPRController* controller = _cprController.data();
    CPRCurvedPath* curve = controller ? controller->curvedPath() : nullptr;
    if (!curve || curve->nodeCount() == 0) return true;
    // Only logs; the decision is made by the next test, which also needs a measurable panoramic
    // curve.
    if (!curve->bezierPath().isPlanar()) log(QStringLiteral("curvedPath.bezierPath is not planar"));
    CPRCurvedPath* panoramic = panoramicCurve(controller);
    if (N3BezierCoreIsPlanar(curve->bezierPath(), nullptr) && panoramic && panoramic->isPlaneMeasurable()) return true;
    if (_alertShouldFixCurvedPathNotPlanar(true)) {
        CPRCurvedPathMXAdd(curve).mx_makePlane();
        if (_cprExtensions) _cprExtensions->refresh();
    }
    return false;
}

bool MaxillonPluginFilter::_alertShouldFixCurvedPathNotPlanar(bool notPlanar) {
    (void)notPlanar;
    // True only for the first button, Fix; every other response leaves the curve as it is.
    return _alertWithLocalizedTitle(
               QStringLiteral("Panoramic Curve error"),
               QStringLiteral("The Panoramic Curve is not planar. Fix the curve to enable plugin features, or draw a new Panoramic Curve."),
               QStringLiteral("Fix"), QStringLiteral("Ok")) == platform::AlertFirstButton;
}

void MaxillonPluginFilter::_checkCurvedPath(CPRCurvedPath*) {
    // Works on the run's own curve, whatever pointer is passed in.
    CPRCurvedPath* curve = curvedPath();
    if (!curve) return;
    curve->setInitialNormal(N3Vector{0.0, 0.0, -1.0});
    CPRCurvedPathMXAdd(curve).checkNodesOrientation();
}

// Empties memory and touches no file, so a plan that should be kept must be archived first, as
// setCurrentCurvedPathPosition does.
void MaxillonPluginFilter::resetData() {
    _transverseViewDataDic.clear();
    _transverseViewData.reset();
    _cprViewDataDic.clear();
    _cprViewData.reset();
    _nervePointDicLeft.clear();
    _nervePointDicRight.clear();
    _3DPointsNerveDicLeft.clear();
    _3DPointsNerveDicRight.clear();
    if (_transverseView) {
        // The view keeps its own list of drawn ROIs, so clearing the records is not enough:
        // without this the redraw would still show those of the old plan.
        _transverseView->curRoiList().clear();
        _transverseView->update();
    }
    log(QStringLiteral("End reset data"));
}

void MaxillonPluginFilter::render3DNerves() {
    // The nerve tubes of the 3D view are drawn by the nerve tracing once the 3D planning exists.
}

}  // namespace mx
