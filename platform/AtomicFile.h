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
//
// A symbolic link at `path` (to a file, to a folder, or dangling) is not the file: nothing is written
// through it (its target is neither written nor made), false is returned and `error` is
// symbolicLinkRefusal(). Links among the folders above `path` are followed as usual.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// The same, with the final replacement handed to `gate` once the data is on the disk: the gate
// calls `replace` (true when the file was replaced) or declines by not calling it, and answers
// the write's result. Writers of one file from several threads serialise their replacements in
// the gate and decline a stale one there, without waiting for each other's writing. A declined
// write leaves the file as it was and removes the temporary one.
using FileReplacementGate = std::function<bool(const std::function<bool()>& replace)>;
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error, const FileReplacementGate& gate);

// Whether `path` itself is a symbolic link (to anything, or dangling); its target is not looked at.
bool isSymbolicLink(const QString& path);
// Why a path that is a symbolic link is neither read nor written: "it is a symbolic link, which is
// neither read nor written through".
QString symbolicLinkRefusal();

// For writers that take a file name (VTK's writers, the PDF and image writers): `write` gets one
// temporary path per entry of `paths` (all in one folder), "<file name>.partial" in a folder made
// beside them, and answers whether it wrote them all (filling `error` when not). Only then do the
// files replace those of `paths`, together (platform/FileReplacement.h). On any failure (folder
// missing or not writable, a name too long, the writer's failure, disk full) nothing under `paths`
// changes, the temporary files are removed, false is returned and `error` (when given) says why.
// The folder is remembered (the 20 most recent, in the user defaults) for
// removeStaleTemporaryFoldersOfRecentWrites.
using TemporaryFilesWriter = std::function<bool(const QStringList& temporaryPaths, QString* error)>;
bool writeFilesThroughTemporaryFolder(const QStringList& paths, const TemporaryFilesWriter& write, QString* error = nullptr);
// The same for the one file `path`, with the failure logged as "cannot write <path> : <why>" (and
// `error`, when given, set to why; left as it is on success).
bool writeFileThroughTemporaryFolder(const QString& path, const TemporaryFilesWriter& write, QString* error = nullptr);

// Removes the temporary folders that writes killed or crashed in the middle left in `folder` (a
// folder still being written is left alone); the number removed.
int removeStaleTemporaryFolders(const QString& folder);
// The same in every folder remembered by writeFilesThroughTemporaryFolder (at start).
int removeStaleTemporaryFoldersOfRecentWrites();

}  // namespace platform
