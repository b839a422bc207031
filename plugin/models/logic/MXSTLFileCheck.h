#pragma once
// Checks an STL file before VTK's STL reader sees it, so that a damaged or hostile file gives a
// clear answer and never a crash, a hang or a huge allocation. Only what cannot be read is refused:
// - anything but a regular file (a folder, a device, a pipe) is never opened for reading;
// - binary: the triangle count of the header is at most MXImportedModelMaxTriangles and the file
//   holds that many triangles (84 + 50 x the count bytes); bytes after the last triangle are
//   allowed (the reader must not see them); every vertex coordinate is finite (a facet normal is
//   not a coordinate: the reader computes its own);
// - ASCII (begins with "solid" and the four bytes of a binary count are text): every "vertex" has
//   three finite decimal numbers and no fourth (hexadecimal numbers such as "0x1p3" are refused),
//   three vertices a facet, at most MXImportedModelMaxTriangles facets;
// - an ASCII file in UTF-16 ("solid" with zero bytes between its letters, after a byte-order mark
//   or none) is refused as such (WrongEncoding), not read as binary triangles;
// - a file of either kind without a triangle is told apart from an unreadable one.
// A binary file whose size is exactly that of its count is binary even when its header begins with
// "solid".
//
// Any thread.
#include <QString>

#include <cstdint>

namespace mx {

// The most triangles an imported model may have: several times a fine scan of a whole jaw.
inline constexpr std::int64_t MXImportedModelMaxTriangles = 20'000'000;

struct MXSTLFileCheck {
    enum class Kind { Binary, Ascii };
    enum class Result {
        Ok,
        NoTriangles,       // a valid file without any facet
        Invalid,           // not an STL file, or not readable as one
        NotRegularFile,    // a folder, a device, a pipe, or nothing at all
        Truncated,         // binary: shorter than its triangle count says
        NotFinite,         // a vertex coordinate that is not a finite number
        TooManyTriangles,  // more than MXImportedModelMaxTriangles
        WrongEncoding,     // text in UTF-16, which no STL reader reads
    };
    Result result = Result::Invalid;
    Kind kind = Kind::Binary;
    // Binary: the 80-byte header begins with "solid" (VTK's reader must not take it for ASCII).
    bool binaryHeaderLooksAscii = false;
    std::int64_t triangles = 0;
    // Binary: the bytes after the last triangle (VTK's reader would read them as triangles).
    std::int64_t trailingBytes = 0;
    // What was wrong, for the log.
    QString reason;

    // `maximumTriangles`: the most triangles accepted (the import's limit unless a test sets another).
    static MXSTLFileCheck checkFile(const QString& path, std::int64_t maximumTriangles = MXImportedModelMaxTriangles);
};

}  // namespace mx
