/*
 * Turns the browser's signalled import into a blocking call by running the virtual clock until the
 * report arrives, and reads a file's UID with DCMTK for comparison.
 */
#include "tests/support/host/DatabaseFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <optional>

#include "TestSupport.h"

namespace hostfx {

DatabaseImportReport importAndWait(BrowserController* browser, const QStringList& paths) {
    // Connected before the import starts, so that a report sent from within the call is caught
    // too.
    std::optional<DatabaseImportReport> report;
    const auto connection = QObject::connect(browser, &BrowserController::importDidFinish,
                                             [&report](const DatabaseImportReport& r) { report = r; });
    browser->addFilesAndFolderToDatabase(paths);
    EXPECT_TRUE(mxtest::clock().runUntil([&] { return report.has_value(); })) << "the import never finished";
    // The lambda writes to a local variable, so it must not outlive this call.
    QObject::disconnect(connection);
    return report.value_or(DatabaseImportReport{});
}

QString sopOf(const QString& path) {
    DcmFileFormat file;
    OFString uid;
    if (file.loadFile(QFile::encodeName(path).constData()).good())
        file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
    return QString::fromLatin1(uid.c_str());
}

}  // namespace hostfx
