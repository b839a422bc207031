/*
 * Decides whether a file holds a usable STL mesh without building one. checkFile() gets at the
 * bytes, tests the binary size rule first and tries the text form only when that fails, then hands
 * over to one of two scanners. A check starts out as Invalid, so a return that sets only a reason
 * reports a failure; Ok is set at the end of a complete scan.
 */
#include "plugin/models/MXSTLFileCheck.h"

#include <QFile>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mx {

namespace {

// Leading white space is skipped and only the prefix is compared, in lower case, so "  solid" and
// "solidify" both match.
bool startsWithSolid(const uchar* data, qint64 size) {
    qint64 i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    return size - i >= 5 && std::memcmp(data + i, "solid", 5) == 0;
}

// Reads 84 + 50 x count bytes without testing the length; the caller must have compared the file
// size with the count.
MXSTLFileCheck checkBinary(const uchar* data, std::uint32_t count) {
    MXSTLFileCheck check;
    check.kind = MXSTLFileCheck::Kind::Binary;
    check.binaryHeaderLooksAscii = startsWithSolid(data, 80);
    check.triangles = count;
    if (count == 0) {
        check.result = MXSTLFileCheck::Result::NoTriangles;
        return check;
    }
    for (std::uint32_t t = 0; t < count; ++t) {
        // Record 2 starts at 84 + 100 = 184. The index is widened first because a 32-bit product
        // would wrap from triangle 85,899,346 on.
        const uchar* record = data + 84 + qint64(t) * 50;
        float values[12];
        // Copied because records are not aligned for floats: record 1 starts at byte 134. The 12
        // floats take 48 of the 50 bytes, and the last two are not examined.
        std::memcpy(values, record, sizeof values);
        for (float v : values)
            if (!std::isfinite(v)) {
                check.reason = QStringLiteral("triangle %1 has a coordinate that is not a finite number").arg(t);
                return check;
            }
    }
    check.result = MXSTLFileCheck::Result::Ok;
    return check;
}

MXSTLFileCheck checkAscii(const uchar* data, qint64 size) {
    MXSTLFileCheck check;
    check.kind = MXSTLFileCheck::Kind::Ascii;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    std::int64_t vertices = 0;
    std::int64_t facets = 0;
    const char* p = text;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    // Each pass consumes at least one character, so the scan ends. Trailing white space yields an
    // empty word that matches nothing.
    while (p < end) {
        while (p < end && isSpace(*p)) ++p;
        const char* word = p;
        while (p < end && !isSpace(*p)) ++p;
        const qint64 length = p - word;
        // Whole words are compared, so "endfacet" with its 8 letters is not counted.
        if (length == 5 && std::memcmp(word, "facet", 5) == 0) {
            ++facets;
        } else if (length == 6 && std::memcmp(word, "vertex", 6) == 0) {
            for (int axis = 0; axis < 3; ++axis) {
                while (p < end && isSpace(*p)) ++p;
                const char* number = p;
                while (p < end && !isSpace(*p)) ++p;
                // strtod needs a terminated copy (the file is not zero-terminated).
                char buffer[64];
                const qint64 n = p - number;
                // Zero length means the text ended inside a vertex. The longest number accepted
                // has 63 characters, leaving room for the terminator.
                if (n <= 0 || n >= qint64(sizeof buffer)) {
                    check.reason = QStringLiteral("vertex %1 is not three numbers").arg(vertices);
                    return check;
                }
                std::memcpy(buffer, number, size_t(n));
                buffer[n] = '\0';
                char* parsedEnd = nullptr;
                const double value = std::strtod(buffer, &parsedEnd);
                // The whole word must be used up, so "1.5abc" is refused. strtod accepts "nan" and
                // turns 1e999 into infinity; the finite test refuses both.
                if (parsedEnd != buffer + n || !std::isfinite(value)) {
                    check.reason = QStringLiteral("vertex %1 has a coordinate that is not a finite number").arg(vertices);
                    return check;
                }
            }
            ++vertices;
        }
    }
    check.triangles = facets;
    if (facets == 0 && vertices == 0) {
        check.result = MXSTLFileCheck::Result::NoTriangles;
        return check;
    }
    // Two facets need six vertices in total; five make the file Invalid.
    if (vertices != facets * 3) {
        check.reason = QStringLiteral("%1 facets with %2 vertices").arg(facets).arg(vertices);
        return check;
    }
    check.result = MXSTLFileCheck::Result::Ok;
    return check;
}

}  // namespace

MXSTLFileCheck MXSTLFileCheck::checkFile(const QString& path) {
    MXSTLFileCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.reason = QStringLiteral("cannot be opened");
        return check;
    }
    const qint64 size = file.size();
    if (size == 0) {
        check.reason = QStringLiteral("empty file");
        return check;
    }
    // If mapping fails the file is read into `copy`, which is declared outside the branch so that
    // `data` stays valid during the scan.
    const uchar* data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    if (size >= 84) {
        std::uint32_t count = 0;
        std::memcpy(&count, data + 80, 4);
        // A count of 12 requires exactly 684 bytes. Widening to 64 bits keeps a huge count from
        // wrapping round to a matching size.
        if (84 + 50 * qint64(count) == size) return checkBinary(data, count);
    }
    if (startsWithSolid(data, size)) return checkAscii(data, size);
    check.reason = size >= 84 ? QStringLiteral("binary file of %1 bytes does not hold its triangle count").arg(size)
                              : QStringLiteral("too short for an STL file");
    return check;
}

}  // namespace mx
