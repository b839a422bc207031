#pragma once
// Checks an STL file before VTK's STL reader sees it, so that a damaged or hostile file gives a
// clear answer and never a crash or a hang:
// - binary: the size must be exactly 84 + 50 x the triangle count of the header (a header that
//   begins with "solid" does not make it ASCII), and every coordinate and normal finite;
// - ASCII (begins with "solid" and is not a binary file of the right size): every "vertex" has
//   three finite numbers;
// - a file of either kind without a triangle is told apart from an unreadable one.
//
// Any thread.
#include <QString>

#include <cstdint>

namespace mx {

struct MXSTLFileCheck {
    enum class Kind { Binary, Ascii };
    enum class Result {
        Ok,
        NoTriangles,    // a valid file without any facet
        Invalid,        // not an STL file, truncated, or a coordinate that is not a finite number
    };
    Result result = Result::Invalid;
    Kind kind = Kind::Binary;
    // Binary: the 80-byte header begins with "solid" (VTK's reader must not take it for ASCII).
    bool binaryHeaderLooksAscii = false;
    std::int64_t triangles = 0;
    // What was wrong, for the log.
    QString reason;

    static MXSTLFileCheck checkFile(const QString& path);
};

}  // namespace mx
