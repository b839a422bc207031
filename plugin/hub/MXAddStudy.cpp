/*
 * Turns typed patient data into a new study: start() checks the entries, takes an identity, writes
 * it into temporary copies of a template series, asks the host to import them and polls the
 * database for the result. Two things end independently, the polling and the import, and
 * finishIfDone() lets the add go once both are over. The adds of the process share the list that
 * keeps them alive, the patient IDs already handed out, and a counted hold on the host's copy
 * setting.
 */
#include "plugin/hub/MXAddStudy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "host/database/BrowserController.h"
#include "host/database/DatabaseWindow.h"
#include "host/dicom/DCMObject.h"
#include "host/dicom/XMLController.h"
#include "platform/Bundle.h"
#include "platform/Formatting.h"
#include "platform/NotificationCenter.h"
#include "platform/QtLog.h"
#include "platform/UserDefaults.h"
#include "plugin/core/MXAlert.h"

namespace mx {

namespace {

constexpr char kCopyDatabaseKey[] = "COPYDATABASE";
constexpr char kCopyDatabaseModeKey[] = "COPYDATABASEMODE";

// The adds under way; each leaves once its polling has ended and its import has finished.
std::vector<std::shared_ptr<MXAddStudy>>& running() {
    static std::vector<std::shared_ptr<MXAddStudy>> adds;
    return adds;
}

// Patient IDs handed out by this process (a study may not be in the database yet).
QSet<QString>& issuedPatientIDs() {
    static QSet<QString> ids;
    return ids;
}

// The host's copy setting, held on while at least one add's import is under way.
struct CopySetting {
    int holders = 0;
    QVariant copy, mode;  // the stored values before the first holder (invalid: none stored)
};
CopySetting& copySetting() {
    static CopySetting setting;
    return setting;
}

// The add's address is the notification's object, so an observer can tell several adds apart.
void post(const char* name, const MXAddStudy* add) {
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name), static_cast<const void*>(add));
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

std::optional<QString> MXAddStudy::dicomBirthDate(const QString& typed, const QDate& today) {
    // Three outcomes: an empty string for no date, YYYYMMDD for a good one, nullopt for a refusal.
    // "1980-02-29" has 10 characters with dashes at 4 and 7, so it is parsed as "19800229"; today
    // itself still passes.
    const QString text = typed.trimmed();
    if (text.isEmpty()) return QString();
    QDate date;
    if (text.size() == 8)
        date = platform::parseDicomDate(text);
    else if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-'))
        date = platform::parseDicomDate(QString(text).remove(QLatin1Char('-')));
    if (!date.isValid() || date > today) return std::nullopt;
    return platform::dicomDate(date);
}

// Works on the digits as a number and pads the result back to the same width. For 1700000123 the
// ID is "00000123"; if that is taken, value 123 plus step 1 gives "00000124". After "99999999" the
// search goes on at "00000000".
QString MXAddStudy::uniquePatientID(qint64 secondsSince1970, const QStringList& taken) {
    const QString all = QString::number(secondsSince1970);
    const QString last = all.size() > 8 ? all.right(8) : all;
    const QSet<QString> used(taken.begin(), taken.end());
    if (!used.contains(last)) return last;
    // The next free number of as many digits (wrapping round within them).
    const int digits = int(last.size());
    qint64 modulus = 1;
    for (int i = 0; i < digits; ++i) modulus *= 10;
    qint64 value = last.toLongLong();
    for (qint64 step = 1; step < modulus; ++step) {
        const QString candidate = QStringLiteral("%1").arg((value + step) % modulus, digits, 10, QLatin1Char('0'));
        if (!used.contains(candidate)) return candidate;
    }
    // Reached only when each number of this width is taken; the result is then not unique.
    return last;
}

// Separators and control characters become blanks before simplified() trims the ends and joins
// runs of blanks, so "Van^^Dyke " gives "Van Dyke" and a name of separators alone gives an empty
// string.
QString MXAddStudy::nameComponent(const QString& typed) {
    QString name = typed;
    for (QChar& c : name)
        if (c == QLatin1Char('^') || c == QLatin1Char('=') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return name.simplified();
}

// Checks the cleaned names, the same form that takeIdentity() writes, so a name made only of
// separators counts as missing. The 1 stands for the "^" between the parts: 30 and 33 characters
// make 64 and pass, 30 and 34 are refused. That is also why the message speaks of one character
// less than the limit.
QString MXAddStudy::entryProblem(const QString& firstName, const QString& lastName, const QString& birthDate, const QDate& today) {
    const QString first = nameComponent(firstName), last = nameComponent(lastName);
    if (first.isEmpty() || last.isEmpty()) return QStringLiteral("The first and the last name are needed.");
    if (last.size() + 1 + first.size() > kMaxPatientNameLength)
        return QStringLiteral("The name is too long: a DICOM study holds at most %1 characters for the last and the first name "
                              "together.")
            .arg(kMaxPatientNameLength - 1);
    if (!dicomBirthDate(birthDate, today))
        return QStringLiteral("The birth date is not a date of the past written YYYY-MM-DD or YYYYMMDD.");
    return QString();
}

int MXAddStudy::runningCount() { return int(running().size()); }

// ---- Life ----------------------------------------------------------------------------------------------------

std::shared_ptr<MXAddStudy> MXAddStudy::start(const QString& firstName, const QString& lastName, const QString& birthDate) {
    const QString problem = entryProblem(firstName, lastName, birthDate, platform::Dispatch::currentDateTime().date());
    if (!problem.isEmpty()) {
        platform::logError(QStringLiteral("Add study : refused: %1").arg(problem));
        return nullptr;
    }
    // The work happens here and not in the constructor because weak_from_this() and
    // shared_from_this() need an object that a shared_ptr already owns.
    std::shared_ptr<MXAddStudy> add(new MXAddStudy(firstName, lastName, birthDate));
    running().push_back(add);
    // The identity comes first, since the tags written into the copies are read from it. When the
    // copies cannot be prepared, no import is asked for but the polling still runs, so the add
    // ends through the timer's end notification like one whose study never appeared.
    add->takeIdentity();
    if (add->_configureDICOMFile()) add->_addDICOMFile();
    add->_runCheckDatabaseTimer();
    return add;
}

MXAddStudy::MXAddStudy(const QString& firstName, const QString& lastName, const QString& birthDate)
    : patientFirstName_(firstName), patientLastName_(lastName), patientBirthDate_(birthDate), context_(std::make_unique<QObject>()) {}

MXAddStudy::~MXAddStudy() {
    // Resetting the context object cuts the connection to the browser's import signal. The copy
    // setting is given back here too, in case the add goes before its import has reported.
    stopAddToDatabaseTimer();
    context_.reset();
    releaseCopySetting();
}

QString MXAddStudy::workFolder() const { return workFolder_ ? workFolder_->path() : QString(); }

void MXAddStudy::takeIdentity() {
    checkDatabaseTimerCounter_ = 0;
    timer_ = 0;
    const QDateTime now = platform::Dispatch::currentDateTime();
    todayDate_ = platform::dicomDate(now.date());
    // The IDs of the database's patients and of this process's adds are taken.
    QStringList taken(issuedPatientIDs().begin(), issuedPatientIDs().end());
    for (const DatabaseStudy& study : BrowserController::currentBrowser()->database()->objectsForEntity(DatabaseEntity::Study, DatabasePredicate()))
        taken << study.patientID;
    patientID_ = uniquePatientID(now.toSecsSinceEpoch(), taken);
    // The ID stays reserved for the life of the process, even when this add fails later.
    issuedPatientIDs().insert(patientID_);
    const QString last = nameComponent(patientLastName_), first = nameComponent(patientFirstName_);
    patientName_ = first.isEmpty() ? last : last + QLatin1Char('^') + first;
    // start() has checked the date.
    dicomBirthDate_ = dicomBirthDate(patientBirthDate_, now.date()).value_or(QString());
}

bool MXAddStudy::_configureDICOMFile() {
    const QString bundleFolder = platform::Bundle::plugin().pathForResource(QStringLiteral("Blank_CT"), QString());
    if (bundleFolder.isEmpty() || !QFileInfo(bundleFolder).isDir()) {
        platform::logError(QStringLiteral("Add study : no template series Blank_CT in the plug-in bundle"));
        return false;
    }
    // The template is never changed: the add works on a copy of its own.
    workFolder_ = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("Maxillon-Blank_CT-XXXXXX")));
    if (!workFolder_->isValid()) {
        platform::logError(QStringLiteral("Add study : no temporary folder (%1)").arg(workFolder_->errorString()));
        workFolder_.reset();
        return false;
    }
    QStringList paths;
    const QDir source(bundleFolder);
    for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString copy = QDir(workFolder_->path()).filePath(file.fileName());
        if (!QFile::copy(file.absoluteFilePath(), copy)) {
            platform::logError(QStringLiteral("Add study : cannot copy %1").arg(file.absoluteFilePath()));
            return false;
        }
        // QFile::copy carries the source's permissions over, and a copy of a read-only bundle file
        // could not be modified below.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        paths << copy;
    }
    if (paths.isEmpty()) {
        platform::logError(QStringLiteral("Add study : the template series Blank_CT holds no file"));
        return false;
    }
    // New instance identifiers, then one study, one series and the patient.
    if (!XMLController::modifyDicom(QStringList{QStringLiteral("dcmodify"), QStringLiteral("-gin"), QStringLiteral("--gen-inst-uid"),
                                                QStringLiteral("-nb")} + paths,
                                    StringEncoding::ISOLatin1)) {
        platform::logError(QStringLiteral("Add study : the copies did not get new instance identifiers"));
        return false;
    }
    // Set only after the step above succeeded; until then the study identifier is empty, which
    // checkDatabase() takes as nothing to look for.
    studyInstanceUID_ = DCMObject::newStudyInstanceUID();
    seriesInstanceUID_ = DCMObject::newSeriesInstanceUID();
    const std::pair<const char*, QString> tags[] = {
        {"(0010,0020)", patientID_},   {"(0010,0010)", patientName_}, {"(0010,0030)", dicomBirthDate_},
        {"(0008,0012)", todayDate_},   {"(0008,0020)", todayDate_},   {"(0008,0021)", todayDate_},
        {"(0008,0022)", todayDate_},   {"(0008,0023)", todayDate_},   {"(0020,000d)", studyInstanceUID_},
        {"(0020,000e)", seriesInstanceUID_},
    };
    // "-nb" keeps dcmodify from leaving backup files, which would otherwise lie in the folder that
    // is imported as a whole.
    QStringList arguments{QStringLiteral("dcmodify"), QStringLiteral("-nb")};
    // A name ISO 8859-1 cannot write goes in UTF-8: the character set is declared first, so that the
    // name that follows is written in it.
    const bool latin1 = std::all_of(patientName_.begin(), patientName_.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (!latin1) arguments << QStringLiteral("-i") << QStringLiteral("(0008,0005)=ISO_IR 192");
    for (const auto& [tag, value] : tags) arguments << QStringLiteral("-i") << QStringLiteral("%1=%2").arg(QLatin1String(tag), value);
    if (!XMLController::modifyDicom(arguments + paths, latin1 ? StringEncoding::ISOLatin1 : StringEncoding::UTF8)) {
        platform::logError(QStringLiteral("Add study : the copies could not take the new patient"));
        return false;
    }
    return true;
}

void MXAddStudy::_addDICOMFile() {
    BrowserController* browser = BrowserController::currentBrowser();
    auto& defaults = platform::UserDefaults::standard();
    CopySetting& setting = copySetting();
    // Only the first holder saves the stored values; a later one would save the values forced
    // below and they would then be restored as the user's own.
    if (setting.holders++ == 0) {
        const QVariantMap stored = defaults.persistentValues();
        setting.copy = stored.value(QString::fromLatin1(kCopyDatabaseKey));
        setting.mode = stored.value(QString::fromLatin1(kCopyDatabaseModeKey));
    }
    holdsCopySetting_ = true;
    defaults.setBool(true, QString::fromLatin1(kCopyDatabaseKey));
    defaults.setInteger(0, QString::fromLatin1(kCopyDatabaseModeKey));
    const QString folder = workFolder_->path();
    std::weak_ptr<MXAddStudy> weak = weak_from_this();
    // Connected before the import is asked for, so that even an immediate finish is heard. The
    // handler holds a weak pointer, so the connection does not keep the add alive.
    QObject::connect(browser, &BrowserController::importDidFinish, context_.get(), [weak, folder](const DatabaseImportReport& report) {
        // The signal also reports other imports; this add's is recognised by its own temporary
        // folder being the sole path requested.
        if (report.requested != QStringList{folder}) return;
        if (std::shared_ptr<MXAddStudy> add = weak.lock()) add->importDidFinish(report);
    });
    platform::log(QStringLiteral("addFilesAndFolderToDatabase"));
    importAsked_ = true;
    browser->addFilesAndFolderToDatabase({folder});
}

void MXAddStudy::importDidFinish(const DatabaseImportReport& report) {
    // A failed import still counts as finished: the setting and the folder are released, and the
    // polling runs on to its own end.
    if (!report.ok()) platform::logError(QStringLiteral("Add study : the import failed: %1").arg(report.error));
    importFinished_ = true;
    releaseCopySetting();
    // The database holds its own copies now.
    workFolder_.reset();
    finishIfDone();
}

// Can be called repeatedly, as the flag lets each add give up its hold once. With two adds under
// way the first release takes the count from 2 to 1 and leaves the setting on; the second reaches
// 0 and restores it.
void MXAddStudy::releaseCopySetting() {
    if (!holdsCopySetting_) return;
    holdsCopySetting_ = false;
    CopySetting& setting = copySetting();
    if (--setting.holders > 0) return;
    auto& defaults = platform::UserDefaults::standard();
    const std::pair<const char*, QVariant> keys[] = {{kCopyDatabaseKey, setting.copy}, {kCopyDatabaseModeKey, setting.mode}};
    for (const auto& [key, value] : keys) {
        // An invalid value means that nothing was stored before, so the key is removed instead of
        // written.
        if (value.isValid())
            defaults.setObject(value, QString::fromLatin1(key));
        else
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }
}

// Called from both ends, the polling's and the import's; whichever comes first normally returns
// early and leaves the rest to the other. A repeated call does no harm, since erasing an add that
// has left the list changes nothing.
void MXAddStudy::finishIfDone() {
    if (isPolling()) return;
    // An import the host dropped (its database moved elsewhere) never finishes.
    if (importAsked_ && !importFinished_ && BrowserController::currentBrowser()->isImporting()) return;
    releaseCopySetting();
    // Leaves the list once the current call is over (the caller may be this add).
    std::shared_ptr<MXAddStudy> self = shared_from_this();
    platform::Dispatch::mainAsync([self] {
        auto& adds = running();
        adds.erase(std::remove(adds.begin(), adds.end(), self), adds.end());
    });
}

// ---- Polling ----------------------------------------------------------------------------------------------------

void MXAddStudy::_runCheckDatabaseTimer() {
    std::weak_ptr<MXAddStudy> weak = weak_from_this();
    // The timer holds a weak pointer as well, which leaves the list of running adds as the owner
    // that keeps an add alive.
    timer_ = platform::Dispatch::repeating(checkTimeInterval, [weak] {
        if (std::shared_ptr<MXAddStudy> add = weak.lock()) add->checkDatabase();
    });
}

void MXAddStudy::stopAddToDatabaseTimer() {
    if (timer_ == 0) return;
    checkDatabaseTimerCounter_ = 0;
    platform::Dispatch::cancel(timer_);
    timer_ = 0;
}

void MXAddStudy::checkDatabase() {
    // A tick that comes after the polling has ended does nothing.
    if (!isPolling()) return;
    std::shared_ptr<MXAddStudy> self = shared_from_this();  // alive to the end of the tick
    BrowserController* browser = BrowserController::currentBrowser();
    // Two minutes comfortably cover the whole polling time and keep the query to recently added
    // studies.
    const QDateTime since = platform::Dispatch::currentDateTime().addSecs(-120);
    const std::vector<DatabaseStudy> studies =
        browser->database()->objectsForEntity(DatabaseEntity::Study, DatabasePredicate::predicateWithFormat(QStringLiteral("(dateAdded > %@)"), since));
    if (++checkDatabaseTimerCounter_ > maxCounter) {
        post(MXAddStudyTimerDidEndNotification, this);
        stopAddToDatabaseTimer();
        finishIfDone();
    }
    // This add's own study, with its series of the template.
    const bool found = std::any_of(studies.begin(), studies.end(), [this](const DatabaseStudy& study) {
        return study.studyInstanceUID == studyInstanceUID_ &&
               std::any_of(study.series.begin(), study.series.end(),
                           [](const DatabaseSeries& series) { return series.name == QLatin1String(MXBlankCTSeriesName); });
    });
    // With an empty identifier, a study that has none itself could match.
    if (!found || studyInstanceUID_.isEmpty()) return;
    platform::log(QStringLiteral("--- Found new study"));
    if (QWidget* window = browser->window()) {
        window->update();
        if (QWidget* focus = window->focusWidget()) focus->clearFocus();
    }
    post(MXAddStudyAddToDatabaseNotification, this);
    stopAddToDatabaseTimer();
    finishIfDone();
    // The alert comes last, when the timer is cancelled and the observers have been told.
    MXAlert::alertAddBlankStudySuccess();
}

}  // namespace mx
