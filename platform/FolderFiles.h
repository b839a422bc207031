#pragma once
// The files of a folder and its subfolders, and what could not be read on the way.
//
// listFolderFiles walks a folder recursively: hidden entries (names starting with ".") are left
// out, links to files are listed as files, links to folders are not followed. A folder that cannot
// be opened or whose entries cannot be read to their end (no permission, out of memory, a damaged
// file system) is named in `unreadable` with the system's reason; an entry that is neither a
// folder nor a regular file (a device, a pipe, a socket, a link to one, a link whose target cannot
// be reached) is named in `notRegular` with what it is. Nothing is silently left out but hidden
// entries and links to folders.
//
// checkReadable opens a file for reading and closes it: an empty answer when it could, else the
// system's reason.
//
// accessFault() is called, when set, with each folder before it is opened and with each file
// checkReadable opens; a non-zero errno it answers makes that opening fail with it (tests make a
// folder or a file unreadable there, as the permissions cannot for the superuser). readFault() is
// called, when set, before each entry of an opened folder is read, with the folder and the number
// of its entries listed so far (files, folders and the others; hidden entries not counted); a
// non-zero errno it answers makes the reading of that folder's entries fail there with it, as a
// read that fails part-way does (out of memory, a damaged file system): the entries read before
// stay listed.
//
// Any thread; the hook is set by tests before the work starts.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace platform {

struct PathProblem {
    QString path;
    QString reason;
};

struct FolderFiles {
    QStringList files;                    // absolute paths, sorted
    std::vector<PathProblem> unreadable;  // folders: the system's reason ("Permission denied")
    std::vector<PathProblem> notRegular;  // "not a regular file (a character device)"
};

FolderFiles listFolderFiles(const QString& folder);

// Empty when the file can be opened for reading, else why not ("Permission denied").
QString checkReadable(const QString& path);

// What a path is that is not a regular file ("a character device", "a folder", ...), for a reason
// given to the user; empty for a regular file (links followed) and for a path that does not exist.
QString notRegularKind(const QString& path);

std::function<int(const QString& path)>& accessFault();
std::function<int(const QString& folder, int entriesListed)>& readFault();

// How a folder that could not be read is told: "the folder could not be read: <reason>".
QString unreadableFolderText(const QString& reason);

}  // namespace platform
