#pragma once
// Whole-file writes that either replace the file completely or leave the old one untouched.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Writes `data` to a temporary file beside `path`, flushes it to the disk and renames it over
// `path`. On any failure (folder missing, disk full, size limit) the temporary file is removed,
// the old file stays as it was, false is returned and `error` (when given) says why. Nothing is
// logged here: callers report in their own words.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// For writers that take a file name (VTK's writers, the PDF and image writers): `write` gets one
// temporary path per entry of `paths` (all in one folder), with the same file names, in a folder made
// beside them, and answers whether it wrote them all (filling `error` when not). Only then do the
// files replace those of `paths` (platform/FileReplacement.h). On any failure (folder missing or not
// writable, a name too long, the writer's failure, disk full) nothing under `paths` changes, the
// temporary files are removed, false is returned and `error` (when given) says why.
using TemporaryFilesWriter = std::function<bool(const QStringList& temporaryPaths, QString* error)>;
bool writeFilesThroughTemporaryFolder(const QStringList& paths, const TemporaryFilesWriter& write, QString* error = nullptr);

}  // namespace platform
