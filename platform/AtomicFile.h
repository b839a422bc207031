#pragma once
// Whole-file writes that either replace the file completely or leave the old one untouched.
#include <QByteArray>
#include <QString>

namespace platform {

// Writes `data` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`. On any failure (folder missing, disk full, size limit) the temporary file is removed,
// the old file stays as it was, false is returned and `error` (when given) says why. Nothing is
// logged here: callers report in their own words.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

}  // namespace platform
