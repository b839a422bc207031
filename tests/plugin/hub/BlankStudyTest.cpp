// The blank CBCT study for a new patient, added to a real database folder through the host's
// import: the template of the bundle, the study found by its own identifier, the ten tags read back
// with DCMTK from the database's copies, the template untouched, unique patient IDs, the birth
// date check, the host's copy setting held until the import has finished, giving up, and the window.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <map>

#include "tests/support/plugin/PanelDriving.h"
#include "tests/support/plugin/PluginFixture.h"
#include "host/database/BrowserController.h"
#include "host/dicom/DCMObject.h"
#include "host/dicom/DicomSeriesReader.h"
#include "host/dicom/XMLController.h"
#include "platform/Bundle.h"
#include "platform/Formatting.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "plugin/hub/MXAddStudy.h"
#include "plugin/hub/MXAddStudyWindowController.h"
#include "tests/support/TestSupport.h"

namespace {

using mx::MXAddStudy;

using mxtest::store;

// Asked of the plug-in bundle at each call and not kept, because one test swaps the bundle's
// folder. An empty result must be caught before use, as SetUp does: a QDir made from an empty path
// lists the working directory.
QString templateFolder() { return platform::Bundle::plugin().pathForResource(QStringLiteral("Blank_CT"), QString()); }

// The hash of every file of a folder, by name.
std::map<QString, QByteArray> folderHashes(const QString& folder) {
    // Keyed by name, so comparing two of these maps shows a file added, removed or renamed as well
    // as one whose bytes changed. Subfolders are not followed.
    std::map<QString, QByteArray> hashes;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        hashes[file.fileName()] = QCryptographicHash::hash(pluginfx::fileBytes(file.absoluteFilePath()), QCryptographicHash::Sha256);
    return hashes;
}

// Queries the database anew and returns the list by value. A list taken before an import does not
// grow with it, so the tests call this again once the add has finished.
std::vector<DatabaseStudy> studies() {
    return BrowserController::currentBrowser()->database()->objectsForEntity(DatabaseEntity::Study, DatabasePredicate());
}

// The result points into the caller's vector, so that vector must outlive it and stay unchanged;
// the tests keep it in a local named all. Null means no study has the identifier, and callers
// check that before reading fields.
const DatabaseStudy* studyWithUID(const std::vector<DatabaseStudy>& all, const QString& uid) {
    for (const DatabaseStudy& study : all)
        if (study.studyInstanceUID == uid) return &study;
    return nullptr;
}

// The text of a tag in a file, as stored (ISO 8859-1 bytes read as such).
QString tag(const QString& path, const DcmTagKey& key) {
    // A missing tag and an empty one both come back as an empty string, since the lookup then
    // leaves the value empty. A file that cannot be loaded gives a marker text instead, so it
    // cannot pass for an empty tag.
    DcmFileFormat file;
    if (file.loadFile(path.toLocal8Bit().constData()).bad()) return QStringLiteral("<unreadable>");
    OFString value;
    file.getDataset()->findAndGetOFStringArray(key, value);
    // Latin-1 maps each byte to one character, so nothing is lost whatever the file's character
    // set: toLatin1() on the result gives the stored bytes back, which the UTF-8 test relies on.
    return QString::fromLatin1(value.c_str());
}

// Runs each test at a fixed moment, because the patient ID and the study dates are derived from
// the clock. A test starts an add, then calls finish() to take it through its two stages: the
// host's import, then the polling tick that finds the study.
class BlankStudy : public pluginfx::PluginRunTest {
public:
    void SetUp() override {
        PluginRunTest::SetUp();
        // 14 November 2023, 22:15:23 UTC: 1,700,000,123 s since 1970.
        mxtest::clock().setCurrentDateTime(QDateTime::fromSecsSinceEpoch(1700000123, Qt::UTC));
        // Taken in local time, as the expected date depends on the machine's zone: at 22:15 UTC it
        // is still the 14th in London but already the 15th two hours further east. A date written
        // out here would fail in some zones.
        today = platform::dicomDate(mxtest::clock().currentDateTime().toLocalTime().date());
        ASSERT_FALSE(templateFolder().isEmpty());
    }
    // Waits for the host's import of the add, then lets the polling tick once (the study is found:
    // the success alert).
    void finish(const std::shared_ptr<MXAddStudy>& add, bool expectFound = true) {
        ASSERT_TRUE(mxtest::clock().runUntil([&] { return add->importFinished(); }));
        // Scripted before the clock moves, because the alert comes up during the advance below.
        // One interval is enough: the import is already over, so the next tick finds the study and
        // ends the polling.
        if (expectFound) mxtest::expectAlert().message(QStringLiteral("Patient added")).informative(QStringLiteral("The patient has been successfully added."));
        mxtest::clock().advance(MXAddStudy::checkTimeInterval);
        EXPECT_EQ(add->isPolling(), !expectFound);
    }

    QString today;
};

// Checks the bundled data itself, since the other tests build on it: they expect 24 images in a
// single series named "Blank CT" after an import.
TEST_F(BlankStudy, TheTemplateIsOneBlankCTSeriesOfOneSliceSize) {
    QStringList files;
    for (const QFileInfo& file : QDir(templateFolder()).entryInfoList(QDir::Files, QDir::Name)) files << file.absoluteFilePath();
    // Stops the test on a wrong count, as files.first() below needs a list that is not empty.
    ASSERT_EQ(files.size(), 24);
    const DicomSeries series = DicomSeriesReader::readFiles(files);
    ASSERT_EQ(series.fileList.size(), 24u);
    for (const QString& file : files) {
        EXPECT_EQ(tag(file, DCM_SeriesDescription), QStringLiteral("Blank CT"));
        EXPECT_EQ(tag(file, DCM_Modality), QStringLiteral("CT"));
        EXPECT_EQ(tag(file, DCM_Rows), QStringLiteral("64"));
        EXPECT_EQ(tag(file, DCM_Columns), QStringLiteral("64"));
        EXPECT_EQ(tag(file, DCM_StudyInstanceUID), tag(files.first(), DCM_StudyInstanceUID));
    }
}

TEST_F(BlankStudy, AddsTheNewPatientsStudyToTheDatabaseAndLeavesTheTemplateAlone) {
    const std::map<QString, QByteArray> before = folderHashes(templateFolder());
    // Stored as false on purpose: the true read after the start can then come only from the add,
    // and the false read at the end shows that the user's own value was put back.
    store().setBool(false, QStringLiteral("COPYDATABASE"));
    std::shared_ptr<MXAddStudy> add = MXAddStudy::start(QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("1980-02-15"));
    // The clock's 1700000123 seconds end in the eight digits 00000123, leading zeros kept.
    EXPECT_EQ(add->patientID(), QStringLiteral("00000123"));
    EXPECT_EQ(add->patientName(), QStringLiteral("Doe^Jane"));
    EXPECT_EQ(add->todayDate(), today);
    // The host copies the files into its database while the import is under way, whatever the
    // user's setting; the setting comes back once the import has finished.
    EXPECT_TRUE(store().boolForKey(QStringLiteral("COPYDATABASE")));
    EXPECT_EQ(store().integerForKey(QStringLiteral("COPYDATABASEMODE")), 0);
    // Noted while the import is under way, so that the end of the test can check that this folder
    // is gone.
    const QString work = add->workFolder();
    EXPECT_FALSE(work.startsWith(templateFolder()));
    finish(add);
    EXPECT_FALSE(store().boolForKey(QStringLiteral("COPYDATABASE")));
    // This key had no stored value before the add, so restoring it means removing it. Writing back
    // a default would leave a setting the user never made.
    EXPECT_FALSE(store().persistentValues().contains(QStringLiteral("COPYDATABASEMODE")));
    EXPECT_FALSE(QFileInfo::exists(work));

    const std::vector<DatabaseStudy> all = studies();
    const DatabaseStudy* study = studyWithUID(all, add->studyInstanceUID());
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->patientID, QStringLiteral("00000123"));
    EXPECT_EQ(study->patientBirthDate, QDate(1980, 2, 15));
    ASSERT_EQ(study->series.size(), 1u);
    EXPECT_EQ(study->series[0].name, QStringLiteral("Blank CT"));
    EXPECT_EQ(study->series[0].seriesInstanceUID, add->seriesInstanceUID());
    ASSERT_EQ(study->series[0].imagePaths.size(), 24);

    // The ten tags of every copy in the database folder.
    const QString databaseFolder = BrowserController::currentBrowser()->databaseFolder();
    // A set drops duplicates, so a size of 24 after the loop proves that no two copies share an
    // instance identifier.
    QSet<QString> instances;
    for (const QString& path : study->series[0].imagePaths) {
        SCOPED_TRACE(path.toStdString());
        // The work folder has been deleted by now, so a database that merely pointed at the files
        // there would be left with dead paths. This is why copying is forced during the import.
        EXPECT_TRUE(path.startsWith(databaseFolder));
        EXPECT_EQ(tag(path, DCM_PatientID), QStringLiteral("00000123"));
        EXPECT_EQ(tag(path, DCM_PatientName), QStringLiteral("Doe^Jane"));
        EXPECT_EQ(tag(path, DCM_PatientBirthDate), QStringLiteral("19800215"));
        // These five dates, the three patient tags above and the study and series identifiers
        // below make up the ten tags. The instance identifier is collected apart, because it
        // differs from file to file.
        for (const DcmTagKey& date : {DCM_InstanceCreationDate, DCM_StudyDate, DCM_SeriesDate, DCM_AcquisitionDate, DCM_ContentDate})
            EXPECT_EQ(tag(path, date), today);
        EXPECT_EQ(tag(path, DCM_StudyInstanceUID), add->studyInstanceUID());
        EXPECT_EQ(tag(path, DCM_SeriesInstanceUID), add->seriesInstanceUID());
        instances.insert(tag(path, DCM_SOPInstanceUID));
    }
    // New instance identifiers, one per file, none of the template's.
    EXPECT_EQ(instances.size(), 24);
    for (const QFileInfo& file : QDir(templateFolder()).entryInfoList(QDir::Files)) EXPECT_FALSE(instances.contains(tag(file.absoluteFilePath(), DCM_SOPInstanceUID)));
    // The template is byte for byte what it was.
    EXPECT_EQ(folderHashes(templateFolder()), before);
}

TEST_F(BlankStudy, TwoAddsWithinOneSecondGiveTwoStudiesAndAPatientIDOfTheDatabaseIsNotReused) {
    // A patient of the database already has the ID the clock gives.
    QTemporaryDir other;
    // Works on copies because dcmodify rewrites files in place, and -nb tells it to keep no
    // backup. Run on the template folder, it would change the bundle for the tests that follow.
    for (const QFileInfo& file : QDir(templateFolder()).entryInfoList(QDir::Files)) QFile::copy(file.absoluteFilePath(), QDir(other.path()).filePath(file.fileName()));
    QStringList files;
    for (const QFileInfo& file : QDir(other.path()).entryInfoList(QDir::Files)) files << file.absoluteFilePath();
    // Each new identifier is generated once, while the argument list is built, so the 24 files
    // still form one study and one series, distinct from the template's. The -gin option gives
    // every file its own instance identifier.
    ASSERT_TRUE(XMLController::modifyDicom(QStringList{"dcmodify", "-nb", "-gin", "-i", "(0010,0020)=00000123", "-i",
                                                       "(0020,000d)=" + DCMObject::newStudyInstanceUID(), "-i",
                                                       "(0020,000e)=" + DCMObject::newSeriesInstanceUID()} + files,
                                           StringEncoding::ISOLatin1));
    BrowserController::currentBrowser()->addFilesAndFolderToDatabase({other.path()});
    // The seeded patient must be in the database before the adds start, or the ID 00000123 would
    // still look free to them.
    ASSERT_TRUE(mxtest::clock().runUntil([] { return !BrowserController::currentBrowser()->isImporting(); }));

    std::shared_ptr<MXAddStudy> a = MXAddStudy::start(QStringLiteral("Ann"), QStringLiteral("First"), QString());
    // Started at the same clock reading and before the first import is over. Counting up from
    // 00000123, it must pass the database's patient and also the 00000124 just given to the first
    // add, which leaves 00000125.
    std::shared_ptr<MXAddStudy> b = MXAddStudy::start(QStringLiteral("Bob"), QStringLiteral("Second"), QString());
    EXPECT_EQ(a->patientID(), QStringLiteral("00000124"));
    EXPECT_EQ(b->patientID(), QStringLiteral("00000125"));
    EXPECT_NE(a->studyInstanceUID(), b->studyInstanceUID());
    // A tick before the imports have finished: the "Blank CT" study added a moment ago is not
    // this add's, so nothing is announced.
    a->checkDatabase();
    EXPECT_TRUE(a->isPolling());
    EXPECT_EQ(a->checkDatabaseTimerCounter(), 1);
    // Waits for both, because the single advance below ticks both adds and two success alerts are
    // scripted for it.
    ASSERT_TRUE(mxtest::clock().runUntil([&] { return a->importFinished() && b->importFinished(); }));
    mxtest::expectAlert().message(QStringLiteral("Patient added"));
    mxtest::expectAlert().message(QStringLiteral("Patient added"));
    mxtest::clock().advance(MXAddStudy::checkTimeInterval);
    EXPECT_FALSE(a->isPolling());
    EXPECT_FALSE(b->isPolling());
    const std::vector<DatabaseStudy> all = studies();
    // The seeded patient plus the two adds.
    EXPECT_EQ(all.size(), 3u);
    ASSERT_TRUE(studyWithUID(all, a->studyInstanceUID()) && studyWithUID(all, b->studyInstanceUID()));
    EXPECT_EQ(studyWithUID(all, a->studyInstanceUID())->patientID, QStringLiteral("00000124"));
    EXPECT_EQ(studyWithUID(all, b->studyInstanceUID())->patientID, QStringLiteral("00000125"));
    // The host's setting is back once both imports are over (it was not stored before).
    EXPECT_FALSE(store().persistentValues().contains(QStringLiteral("COPYDATABASE")));
}

TEST_F(BlankStudy, BirthDatesNamesAndPatientIDsAreChecked) {
    const QDate now(2024, 5, 10);
    // An empty string and nullopt mean different things: the first is an accepted entry with no
    // birth date, the second a refusal. With now at 10 May 2024, that day itself passes and 11 May
    // is refused. The dashed form needs two-digit months and days, so "1980-2-15" is refused, and
    // so is 30 February, which has the right shape but does not exist.
    const std::pair<const char*, std::optional<QString>> dates[] = {
        {"", QString()},        {"  ", QString()},          {"19800215", QString("19800215")}, {"1980-02-15", QString("19800215")},
        {"2024-05-10", QString("20240510")}, {"2024-05-11", std::nullopt}, {"20991231", std::nullopt}, {"19801315", std::nullopt},
        {"1980-2-15", std::nullopt}, {"15/02/1980", std::nullopt},  {"abc", std::nullopt},         {"1980-02-30", std::nullopt},
    };
    for (const auto& [typed, expected] : dates) EXPECT_EQ(MXAddStudy::dicomBirthDate(QString::fromLatin1(typed), now), expected) << typed;

    // Characters that DICOM uses as separators become spaces, the ends are trimmed, and the two
    // neighbours "=" and "\" leave one space, not two.
    EXPECT_EQ(MXAddStudy::nameComponent(QStringLiteral(" Jo^hn=\\x ")), QStringLiteral("Jo hn x"));
    EXPECT_EQ(MXAddStudy::uniquePatientID(1700000123, {}), QStringLiteral("00000123"));
    EXPECT_EQ(MXAddStudy::uniquePatientID(1700000123, {"00000123", "00000124"}), QStringLiteral("00000125"));
    // The count wraps inside eight digits: 1799999999 ends in 99999999, which is taken, and the
    // next ID is 00000000. A short number such as 12345 below is not padded with zeros.
    EXPECT_EQ(MXAddStudy::uniquePatientID(1799999999, {"99999999"}), QStringLiteral("00000000"));
    EXPECT_EQ(MXAddStudy::uniquePatientID(12345, {}), QStringLiteral("12345"));

    // Separators typed in a name do not shift its parts.
    std::shared_ptr<MXAddStudy> add = MXAddStudy::start(QString::fromUtf8("Zoë"), QStringLiteral("Mc^Kay"), QString());
    EXPECT_EQ(add->patientName(), QString::fromUtf8("Mc Kay^Zoë"));
    finish(add);
    const std::vector<DatabaseStudy> all = studies();
    const DatabaseStudy* study = studyWithUID(all, add->studyInstanceUID());
    ASSERT_NE(study, nullptr);
    const QString path = study->series[0].imagePaths.first();
    // A name ISO 8859-1 can write stays in the template's character set.
    EXPECT_EQ(tag(path, DCM_SpecificCharacterSet), QStringLiteral("ISO_IR 100"));
    // In ISO 8859-1 the "ë" is a single byte and reads back as itself. Stored as UTF-8 it would
    // take two bytes, come back as two characters and fail here.
    EXPECT_EQ(tag(path, DCM_PatientName), QString::fromUtf8("Mc Kay^Zoë"));
    // No birth date was typed, so the copy must not carry one over from the template.
    EXPECT_EQ(tag(path, DCM_PatientBirthDate), QString());
}

// Names that ISO 8859-1 cannot write are stored in UTF-8 under the character set "ISO_IR 192", and
// the database shows them as typed; nothing is replaced by "?".
TEST_F(BlankStudy, NamesBeyondLatin1AreStoredInUtf8) {
    // The same name in two forms: stored has the "^" between last and first name as in the file,
    // shown has the space the database displays instead.
    const struct {
        const char *first, *last, *stored, *shown;
    } cases[] = {
        {"太郎", "山田", "山田^太郎", "山田 太郎"},
        {"Łucja", "Wałęsa", "Wałęsa^Łucja", "Wałęsa Łucja"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::shared_ptr<MXAddStudy> add = MXAddStudy::start(QString::fromUtf8(c.first), QString::fromUtf8(c.last), QString());
        ASSERT_NE(add, nullptr);
        finish(add);
        const std::vector<DatabaseStudy> all = studies();
        const DatabaseStudy* study = studyWithUID(all, add->studyInstanceUID());
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->name, QString::fromUtf8(c.shown));
        for (const QString& path : study->series[0].imagePaths) {
            EXPECT_EQ(tag(path, DCM_SpecificCharacterSet), QStringLiteral("ISO_IR 192"));
            // toLatin1() undoes the byte-for-byte reading in tag(), so the raw bytes of the file
            // are compared with the UTF-8 literal. A "?" put in for a character would show up
            // here.
            EXPECT_EQ(tag(path, DCM_PatientName).toLatin1(), QByteArray(c.stored)) << "UTF-8 bytes";
        }
    }
}

// Entries no study can hold start nothing: a name longer than a DICOM person name's component
// group (64 characters for "Last^First"), a birth date that is no date of the past.
TEST_F(BlankStudy, EntriesAStudyCannotHoldAreRefusedWithTheReason) {
    const QDate now(2024, 5, 10);
    const QString name = QStringLiteral("The name is too long: a DICOM study holds at most 63 characters for the last and the first name together.");
    const QString date = QStringLiteral("The birth date is not a date of the past written YYYY-MM-DD or YYYYMMDD.");
    // Names are given by length. The "^" takes one of the 64 characters: 31 + 32 + 1 = 64 fits, 32
    // + 32 + 1 = 65 does not. A null problem means the entry is accepted, for which entryProblem()
    // returns an empty string.
    const struct {
        int first, last;
        const char* birth;
        const QString* problem;
    } cases[] = {
        {31, 32, "", nullptr}, {32, 32, "", &name}, {1, 62, "1980-02-15", nullptr}, {1, 63, "", &name}, {300, 300, "", &name},
        {3, 3, "1980-02-30", &date}, {3, 3, "2024-05-11", &date}, {3, 3, "2024-05-10", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.last) + " " + c.birth);
        // The last name uses a character that takes three bytes in UTF-8. The accepted case of 1 +
        // 62 would be far over 64 if bytes were counted, so the limit has to be counted in
        // characters.
        const QString first(c.first, QLatin1Char('f')), last(c.last, QChar(0x5c71));  // "山"
        EXPECT_EQ(MXAddStudy::entryProblem(first, last, QString::fromLatin1(c.birth), now), c.problem ? *c.problem : QString());
    }
    // Compared after the refusals: an add that start() turns down returns null and must not stay
    // among the running ones.
    const size_t before = MXAddStudy::runningCount();
    platform::LogCapture capture;
    EXPECT_EQ(MXAddStudy::start(QString(300, QLatin1Char('a')), QString(300, QLatin1Char('b')), QString()), nullptr);
    EXPECT_EQ(MXAddStudy::start(QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("19800230")), nullptr);
    EXPECT_EQ(size_t(MXAddStudy::runningCount()), before);
    EXPECT_TRUE(capture.contains("Add study : refused: The name is too long"));
    EXPECT_TRUE(capture.contains("Add study : refused: The birth date is not a date of the past"));
}

TEST_F(BlankStudy, WithoutTemplateTheAddGivesUpOnThe21stTick) {
    QTemporaryDir bundle;
    // Only Info.json is copied, so the substitute bundle has no Blank_CT folder. Unlike a refused
    // entry, the start still returns an add, which polls for a study that never comes.
    QFile::copy(QDir(platform::Bundle::plugin().resourcePath()).filePath(QStringLiteral("Info.json")), QDir(bundle.path()).filePath(QStringLiteral("Info.json")));
    platform::Bundle::setPluginResourcesDir(bundle.path());
    const size_t before = studies().size();
    std::shared_ptr<MXAddStudy> add = MXAddStudy::start(QStringLiteral("No"), QStringLiteral("Template"), QString());
    int gaveUp = 0;
    platform::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(mx::MXAddStudyTimerDidEndNotification), add.get(), this,
                                                              [&](const platform::Notification&) { ++gaveUp; });
    // Twenty ticks without a study are tolerated and nothing is posted; the next one ends the
    // polling and posts the notification once.
    mxtest::clock().advance(20 * MXAddStudy::checkTimeInterval);
    EXPECT_TRUE(add->isPolling());
    EXPECT_EQ(add->checkDatabaseTimerCounter(), 20);
    EXPECT_EQ(gaveUp, 0);
    mxtest::clock().advance(MXAddStudy::checkTimeInterval);
    EXPECT_FALSE(add->isPolling());
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(studies().size(), before);
    // The observer's callback holds a reference to the local gaveUp, so it must be removed before
    // the test returns.
    platform::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(BlankStudy, TheWindowOffersAddForValidEntriesAndWaitsForItsStudy) {
    mx::MXAddStudyWindowController window;
    auto* add = window.control<QAbstractButton>(QStringLiteral("addButton"));
    auto* first = window.control<QLineEdit>(QStringLiteral("firstNameTextField"));
    auto* last = window.control<QLineEdit>(QStringLiteral("lastNameTextField"));
    auto* birth = window.control<QLineEdit>(QStringLiteral("birthDateTextField"));
    ASSERT_TRUE(add && first && last && birth);
    // The window has not been shown yet, so isVisible() would be false for everything in it.
    // isVisibleTo() tells whether the control would appear once the window does, which is what
    // matters here and in the loop below.
    EXPECT_FALSE(window.control<QWidget>(QStringLiteral("progressIndicator"))->isVisibleTo(window.window()));
    struct Entry {
        const char *first, *last, *birth;
        bool enabled;
        const char* problem;  // what the window's message names, or none
    };
    auto* problem = window.control<QLabel>(QStringLiteral("entryProblemLabel"));
    ASSERT_NE(problem, nullptr);
    const std::string longName(601, 'x');
    // A message is due only when both names are present and something else is wrong. A last name
    // of "^" is left with nothing once separators are removed, so it counts as missing and gives
    // no message; the over-long last name without a first name gives none either.
    const Entry entries[] = {
        {"", "", "", false, nullptr},          {"Jane", "", "", false, nullptr},          {"", "Doe", "", false, nullptr},
        {"Jane", "Doe", "", true, nullptr},    {"Jane", "Doe", "1980", false, "birth date"}, {"Jane", "Doe", "1980-02-15", true, nullptr},
        {"Jane", "^", "", false, nullptr},     {"Jane", "Doe", "2100-01-01", false, "birth date"},
        {"Jane", "Doe", "1980-02-30", false, "birth date"}, {"Jane", longName.c_str(), "", false, "too long"},
        {"", longName.c_str(), "", false, nullptr},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::string(e.first) + "/" + std::string(e.last).substr(0, 8) + "/" + e.birth);
        // All three fields are set for every row, so nothing typed for the row before affects the
        // result. QLineEdit does not emit textEdited for setText(), so the window has to react to
        // textChanged or the like for these checks to hold.
        first->setText(QString::fromLatin1(e.first));
        last->setText(QString::fromLatin1(e.last));
        birth->setText(QString::fromLatin1(e.birth));
        EXPECT_EQ(add->isEnabled(), e.enabled);
        // The window says what keeps Add off once both names are typed.
        EXPECT_EQ(problem->isVisibleTo(window.window()), e.problem != nullptr);
        if (e.problem) { EXPECT_TRUE(problem->text().contains(QString::fromLatin1(e.problem))) << problem->text().toStdString(); }
    }
    first->setText(QStringLiteral("Jane"));
    last->setText(QStringLiteral("Doe"));
    birth->setText(QStringLiteral("1980-02-15"));
    // Shown before the click, as the checks that follow use isVisible(), which needs the window
    // itself on screen.
    window.showWindow();
    add->click();
    // While the study is being added: the spinner shows and Add is off.
    ASSERT_NE(window.addStudy(), nullptr);
    EXPECT_TRUE(window.isAdding());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(window.control<QWidget>(QStringLiteral("progressIndicator"))->isVisible());
    EXPECT_TRUE(window.control<QLabel>(QStringLiteral("addingFileLabel"))->isVisible());
    // A click on a disabled button does nothing in Qt, so this second one must not start another
    // add: the running count stays at 1.
    add->click();
    EXPECT_EQ(MXAddStudy::runningCount(), 1);
    EXPECT_EQ(window.patientLastName(), QStringLiteral("Doe"));
    // Cancel closes the window; the add goes on and is announced.
    window.control<QAbstractButton>(QStringLiteral("cancelButton"))->click();
    EXPECT_FALSE(window.window()->isVisible());
    // Takes a share in the add's ownership, so that it can still be asked for its study identifier
    // after it has finished, whatever the window does with its own reference.
    std::shared_ptr<MXAddStudy> running = window.addStudy()->shared_from_this();
    finish(running);
    // The window was closed during the add but still follows it: once the study is found, it is
    // ready for another entry.
    EXPECT_FALSE(window.isAdding());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(window.control<QWidget>(QStringLiteral("progressIndicator"))->isVisibleTo(window.window()));
    // The list returned by studies() lives until the end of this statement, so the pointer is only
    // compared with null and not kept.
    ASSERT_NE(studyWithUID(studies(), running->studyInstanceUID()), nullptr);
}

TEST_F(BlankStudy, TheMenuCommandAsksFirst) {
    // May be null when no window has been opened yet. Cancel must leave this very controller in
    // place, while Continue must put a different one there with its window showing.
    mx::MXAddStudyWindowController* before = filter->appWindows().addStudyWindowController();
    mxtest::expectAlert().message(QStringLiteral("Add new Patient to Database")).press(QStringLiteral("Cancel"));
    filter->appWindows().addBlankCT();
    EXPECT_EQ(filter->appWindows().addStudyWindowController(), before);
    // Scripted again because each run of the command asks its own question.
    mxtest::expectAlert().message(QStringLiteral("Add new Patient to Database")).press(QStringLiteral("Continue"));
    filter->appWindows().addBlankCT();
    ASSERT_NE(filter->appWindows().addStudyWindowController(), nullptr);
    EXPECT_NE(filter->appWindows().addStudyWindowController(), before);
    EXPECT_TRUE(filter->appWindows().addStudyWindowController()->window()->isVisible());
    EXPECT_TRUE(filter->appWindows().addStudyWindowController()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    filter->appWindows().addStudyWindowController()->window()->close();
}

}  // namespace
