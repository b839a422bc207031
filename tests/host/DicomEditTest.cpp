// New study and series identifiers, and attribute edits given as a dcmodify argument vector:
// the blank-study edits (new instance UIDs, patient and study attributes), character sets,
// backups, and vectors that must change nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <mutex>
#include <thread>
#include <vector>

#include "HostFixtures.h"
#include "host/dicom/DCMObject.h"
#include "host/dicom/XMLController.h"
#include "platform/Log.h"

namespace {

// A valid UID: at most 64 characters, digits in dot-separated components without leading zeros.
bool isValidUID(const QString& uid) {
    // Built once and reused by later calls. Zero is accepted only as a whole component: 1.0.3
    // matches, while 1.02 fails because a longer component must start with 1 to 9.
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
    return !uid.isEmpty() && uid.size() <= 64 && form.match(uid).hasMatch();
}

// A file that cannot be opened gives an empty array rather than an error, so a missing backup
// compares unequal to a non-empty original.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The raw bytes of a text attribute (no character set decoding) and of the meta header's
// Media Storage SOP Instance UID.
struct Read {
    // Holds the load result, because a constructor cannot return one. Tests that depend on a good
    // load assert it before reading values.
    bool ok = false;
    DcmFileFormat file;
    explicit Read(const QString& path) { ok = file.loadFile(QFile::encodeName(path).constData()).good(); }
    // Fetches all values of the attribute as one string. An absent attribute gives the marker
    // <missing>, which keeps it apart from one that is present but empty.
    QByteArray value(const DcmTagKey& tag) {
        OFString v;
        if (file.getDataset()->findAndGetOFStringArray(tag, v).bad()) return QByteArray("<missing>");
        return QByteArray(v.c_str(), int(v.length()));
    }
    // The lookup status is not checked: a missing element leaves the string empty, and an empty
    // result is what the caller compares.
    QByteArray meta(const DcmTagKey& tag) {
        OFString v;
        file.getMetaInfo()->findAndGetOFString(tag, v);
        return QByteArray(v.c_str(), int(v.length()));
    }
    bool has(const DcmTagKey& tag) { return file.getDataset()->tagExists(tag); }
    // The pointer from DCMTK refers to memory owned by the dataset, so the values are copied into
    // the result. That lets Read(a).pixels() outlive its temporary Read. The count is in 16-bit
    // values, hence the multiplication to get bytes.
    QByteArray pixels() {
        const Uint16* values = nullptr;
        unsigned long count = 0;
        if (file.getDataset()->findAndGetUint16Array(DCM_PixelData, values, &count).bad() || !values) return {};
        return QByteArray(reinterpret_cast<const char*>(values), int(count * sizeof(Uint16)));
    }
};

class DicomEdit : public testing::Test {
protected:
    // Creates a slice in the fixture's directory and returns its full path. The seed goes into the
    // pixel ramp. A failed write is recorded with EXPECT_TRUE because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    QString write(const QString& name, const QString& sop, int seed = 0) {
        hostfx::SliceSpec spec;
        spec.sopUID = sop;
        spec.stored = hostfx::rampValues(spec.rows, spec.columns, seed);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(hostfx::writeSlice(path, spec));
        return path;
    }
    // Lists files whose names do not end in .dcm, such as a backup named x.dcm.bak. Tests must
    // therefore give their own input files the .dcm ending, or they would be counted here.
    QStringList leftovers() const {
        QStringList names;
        for (const QString& n : QDir(dir.path()).entryList(QDir::Files))
            if (!n.endsWith(QStringLiteral(".dcm"))) names << n;
        return names;
    }
    // gtest constructs a new fixture for each test, so each starts with an empty directory, which
    // is removed along with its files when the fixture is destroyed.
    QTemporaryDir dir;
};

}  // namespace

TEST(DCMObject, NewIdentifiersAreValidAndDistinctAcrossThreads) {
    std::mutex mutex;
    QSet<QString> seen;
    int invalid = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                // Both identifiers are made before the lock is taken, so the generators really do
                // run concurrently. Moving the lock above these calls would serialise them and
                // defeat the test.
                const QString study = DCMObject::newStudyInstanceUID();
                const QString series = DCMObject::newSeriesInstanceUID();
                // Guards both the counter and the set, which all four threads share through the
                // reference capture.
                std::lock_guard<std::mutex> lock(mutex);
                invalid += !isValidUID(study) + !isValidUID(series);
                seen.insert(study);
                seen.insert(series);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(invalid, 0);
    // 4 threads × 250 rounds × 2 identifiers = 2000. A single repeat, even between a study and a
    // series identifier, makes the set smaller.
    EXPECT_EQ(seen.size(), 2000);
    // The dot appended to the root makes the prefix end on a component boundary: with a root of
    // 1.2.3, an identifier starting 1.2.34 would not pass. The root macro must expand to a string
    // literal for this concatenation to compile.
    EXPECT_TRUE(DCMObject::newStudyInstanceUID().startsWith(QStringLiteral(SITE_STUDY_UID_ROOT ".")));
    EXPECT_TRUE(DCMObject::newSeriesInstanceUID().startsWith(QStringLiteral(SITE_SERIES_UID_ROOT ".")));
}

TEST_F(DicomEdit, BlankStudyEditsChangeEveryFileWhenTheCallReturns) {
    const QString a = write(QStringLiteral("a.dcm"), QStringLiteral("1.2.3.1"), 0);
    const QString b = write(QStringLiteral("b.dcm"), QStringLiteral("1.2.3.2"), 100);
    // Taken before any edit, as the baseline for the comparison at the end. It must not be empty,
    // since two failed reads would also compare equal.
    const QByteArray pixelsA = Read(a).pixels();
    ASSERT_FALSE(pixelsA.isEmpty());

    // New instance identifiers, both spellings of the option, no backups.
    ASSERT_TRUE(XMLController::modifyDicom({QStringLiteral("dcmodify"), QStringLiteral("-gin"), QStringLiteral("--gen-inst-uid"),
                                            QStringLiteral("-nb"), a, b},
                                           StringEncoding::ISOLatin1));
    // Loads both files from disk again, so the checks see what was saved by the time the call
    // returned.
    Read ra(a), rb(b);
    ASSERT_TRUE(ra.ok && rb.ok);
    const QByteArray sopA = ra.value(DCM_SOPInstanceUID), sopB = rb.value(DCM_SOPInstanceUID);
    EXPECT_NE(sopA, QByteArray("1.2.3.1"));
    EXPECT_NE(sopA, sopB);
    EXPECT_TRUE(isValidUID(QString::fromLatin1(sopA)));
    EXPECT_EQ(ra.meta(DCM_MediaStorageSOPInstanceUID), sopA);  // the meta header follows

    // Patient and study attributes, tags written as the blank-study command writes them.
    const QString study = DCMObject::newStudyInstanceUID();
    const QString series = DCMObject::newSeriesInstanceUID();
    // Both files receive the same study and series identifiers, which places them in one series.
    // The patient ID has leading zeros, so the check below fails if the value is ever handled as a
    // number. This vector has no -gin, so the instance identifiers must survive it.
    ASSERT_TRUE(XMLController::modifyDicom(
        {QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-i"), QStringLiteral("(0010,0020)=00000123"),
         QStringLiteral("-i"), QStringLiteral("(0010,0010)=Müller Zoë"), QStringLiteral("-i"), QStringLiteral("(0008,0020)=20260203"),
         QStringLiteral("-i"), QStringLiteral("(0020,000d)=") + study, QStringLiteral("-i"), QStringLiteral("(0020,000e)=") + series, a, b},
        StringEncoding::ISOLatin1));
    for (const QString& path : {a, b}) {
        Read r(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value(DCM_PatientID), QByteArray("00000123"));
        EXPECT_EQ(r.value(DCM_PatientName), QByteArray("M\xFCller Zo\xEB"));  // ISO 8859-1 bytes
        EXPECT_EQ(r.value(DCM_SpecificCharacterSet), QByteArray("ISO_IR 100"));
        EXPECT_EQ(r.value(DCM_StudyDate), QByteArray("20260203"));
        EXPECT_EQ(r.value(DCM_StudyInstanceUID), study.toLatin1());
        EXPECT_EQ(r.value(DCM_SeriesInstanceUID), series.toLatin1());
    }
    EXPECT_EQ(Read(a).value(DCM_SOPInstanceUID), sopA);  // distinct instance identifiers stay
    EXPECT_EQ(Read(a).pixels(), pixelsA);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DicomEdit, TextFollowsTheFilesCharacterSet) {
    struct Case {
        const char* declared;  // nullptr: the file declares none
        StringEncoding encoding;
        QString name;
        QByteArray expected;
        QByteArray expectedCharset;
    };
    // The encoding argument counts only when the file declares no character set. In the first row
    // Ł does not exist in ISO 8859-1 and becomes a question mark, while ë becomes the byte EB. The
    // plain ASCII name in the second row adds no declaration. In the last two rows the declared
    // set wins over the argument: ë is stored as C3 AB under ISO_IR 192 and as EB under ISO_IR
    // 100.
    const Case cases[] = {
        {nullptr, StringEncoding::ISOLatin1, QStringLiteral("Łukasz^Zoë"), QByteArray("?ukasz^Zo\xEB"), QByteArray("ISO_IR 100")},
        {nullptr, StringEncoding::ISOLatin1, QStringLiteral("Doe^John"), QByteArray("Doe^John"), QByteArray("<missing>")},
        {nullptr, StringEncoding::UTF8, QStringLiteral("Zoë"), QByteArray("Zo\xC3\xAB"), QByteArray("ISO_IR 192")},
        {"ISO_IR 192", StringEncoding::ISOLatin1, QStringLiteral("Zoë"), QByteArray("Zo\xC3\xAB"), QByteArray("ISO_IR 192")},
        {"ISO_IR 100", StringEncoding::UTF8, QStringLiteral("Zoë"), QByteArray("Zo\xEB"), QByteArray("ISO_IR 100")},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = write(QStringLiteral("c%1.dcm").arg(n++), QStringLiteral("1.2.3.9"));
        // The slice is written without a character set, so a case that needs one adds it by
        // loading and saving the file again before the edit.
        if (c.declared) {
            Read r(path);
            r.file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, c.declared);
            ASSERT_TRUE(r.file.saveFile(QFile::encodeName(path).constData()).good());
        }
        ASSERT_TRUE(XMLController::modifyDicom(
            {QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-i"), QStringLiteral("PatientName=") + c.name, path},
            c.encoding))
            << c.name.toStdString();
        Read r(path);
        EXPECT_EQ(r.value(DCM_PatientName), c.expected) << c.name.toStdString();
        EXPECT_EQ(r.value(DCM_SpecificCharacterSet), c.expectedCharset) << c.name.toStdString();
    }

    // A character set that cannot hold the text leaves the file as it was.
    const QString other = write(QStringLiteral("cyrillic.dcm"), QStringLiteral("1.2.3.10"));
    {
        Read r(other);
        // ISO_IR 144 is the Cyrillic set, which has no ë. Unlike the undeclared case above, where
        // Ł is replaced, text that does not fit a declared set must make the call fail.
        r.file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 144");
        ASSERT_TRUE(r.file.saveFile(QFile::encodeName(other).constData()).good());
    }
    // Read after the character set was added, so the comparison covers the edit alone.
    const QByteArray before = readBytes(other);
    platform::LogCapture log;
    EXPECT_FALSE(XMLController::modifyDicom(
        {QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-i"), QStringLiteral("PatientName=Zoë"), other},
        StringEncoding::ISOLatin1));
    EXPECT_EQ(readBytes(other), before);
    EXPECT_TRUE(log.contains("ISO_IR 144"));
}

TEST_F(DicomEdit, BackupModifyAndErase) {
    const QString path = write(QStringLiteral("x.dcm"), QStringLiteral("1.2.3.4"));
    const QByteArray original = readBytes(path);
    // The tag is accepted without parentheses here, and -e takes a tag with no value. Both
    // attributes must already be in the slice, because -m and -e fail on absent ones.
    ASSERT_TRUE(XMLController::modifyDicom({QStringLiteral("dcmodify"), QStringLiteral("-m"), QStringLiteral("0010,0020=P-2"),
                                            QStringLiteral("-e"), QStringLiteral("(0008,0020)"), path},
                                           StringEncoding::ISOLatin1));
    EXPECT_EQ(readBytes(path + QStringLiteral(".bak")), original);  // without -nb the original is kept
    Read r(path);
    EXPECT_EQ(r.value(DCM_PatientID), QByteArray("P-2"));
    EXPECT_FALSE(r.has(DCM_StudyDate));

    // Modifying or erasing what the file lacks fails and leaves it as it was.
    const QByteArray edited = readBytes(path);
    platform::LogCapture log;
    EXPECT_FALSE(XMLController::modifyDicom(
        {QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-m"), QStringLiteral("(0008,0020)=20260203"), path},
        StringEncoding::ISOLatin1));
    EXPECT_FALSE(XMLController::modifyDicom(
        {QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-e"), QStringLiteral("StudyDate"), path},
        StringEncoding::ISOLatin1));
    EXPECT_EQ(readBytes(path), edited);
    // One error for each of the two refused calls.
    EXPECT_EQ(log.errorCount(), 2u);
}

TEST_F(DicomEdit, VectorsThatMustChangeNothing) {
    const QString path = write(QStringLiteral("y.dcm"), QStringLiteral("1.2.3.5"));
    const QByteArray before = readBytes(path);
    const QString set = QStringLiteral("(0010,0010)=Changed");
    // Apart from the empty one, the vectors stay close to a valid command, so each tests its own
    // reason for refusal. The program name must be exactly dcmodify: a full path, a shell wrapper
    // and a leading space are all refused. The last vector shows that the whole vector has to be
    // checked before any file is touched.
    const QList<QStringList> vectors = {
        {},
        {QStringLiteral("modify"), QStringLiteral("-i"), set, path},
        {QStringLiteral("/usr/bin/dcmodify"), QStringLiteral("-i"), set, path},
        {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("dcmodify -i ") + set + QLatin1Char(' ') + path},
        {QStringLiteral(" dcmodify"), QStringLiteral("-i"), set, path},
        {QStringLiteral("dcmodify"), QStringLiteral("--bogus"), QStringLiteral("-i"), set, path},
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), set},                               // no file
        {QStringLiteral("dcmodify"), path, QStringLiteral("-i")},                             // option without value
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), QStringLiteral("(0010,0010)"), path},  // no value
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), QStringLiteral("(zz10,0010)=x"), path},
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), QStringLiteral("NoSuchAttribute=x"), path},
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), QStringLiteral("(0008,1115)=x"), path},  // a sequence
        // A later bad option stops the earlier good edits as well.
        {QStringLiteral("dcmodify"), QStringLiteral("-i"), set, QStringLiteral("-gin"), QStringLiteral("-x"), path},
    };
    for (const QStringList& v : vectors) {
        // Created anew in each round, so the expected count of one error belongs to the current
        // vector alone.
        platform::LogCapture log;
        EXPECT_FALSE(XMLController::modifyDicom(v, StringEncoding::ISOLatin1)) << v.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(log.errorCount(), 1u) << v.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(readBytes(path), before) << v.join(QLatin1Char(' ')).toStdString();
    }
    // None of the vectors passes -nb, so a backup made before the refusal would show up here as
    // y.dcm.bak.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DicomEdit, FilesThatCannotBeEditedAreReportedAndTheOthersChanged) {
    const QString good = write(QStringLiteral("good.dcm"), QStringLiteral("1.2.3.6"));
    // Plain text under a .dcm name, so that leftovers() does not count it.
    const QString text = dir.filePath(QStringLiteral("notes.dcm"));
    ASSERT_TRUE(hostfx::writeText(text));
    const QByteArray textBefore = readBytes(text);
    platform::LogCapture log;
    // The two bad paths come before the good one, so the good file changes only if the call
    // carries on after a failure. The result is still false, which means a false return does not
    // imply that nothing was modified.
    EXPECT_FALSE(XMLController::modifyDicom({QStringLiteral("dcmodify"), QStringLiteral("-nb"), QStringLiteral("-i"),
                                             QStringLiteral("PatientID=42"), text, dir.filePath(QStringLiteral("missing.dcm")), good},
                                            StringEncoding::ISOLatin1));
    // One error for the text file and one for the missing file.
    EXPECT_EQ(log.errorCount(), 2u);
    EXPECT_EQ(readBytes(text), textBefore);
    EXPECT_EQ(Read(good).value(DCM_PatientID), QByteArray("42"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}
