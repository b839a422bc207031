#pragma once
// Helpers of the tests of the local database: imports that wait for their report, the SOP
// Instance UID of a file.
#include <QString>
#include <QStringList>

#include "host/database/BrowserController.h"

namespace hostfx {

// Starts an import of `paths` and runs the virtual clock until its report (a failure, and an empty
// report, when the import never finishes).
DatabaseImportReport importAndWait(BrowserController* browser, const QStringList& paths);

// The SOP Instance UID written in a DICOM file (empty when it cannot be read).
QString sopOf(const QString& path);

}  // namespace hostfx
