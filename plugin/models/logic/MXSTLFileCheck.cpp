#include "plugin/models/logic/MXSTLFileCheck.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mx {

namespace {

bool startsWithSolid(const uchar* data, qint64 size) {
    qint64 i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n')) ++i;
    return size - i >= 5 && std::memcmp(data + i, "solid", 5) == 0;
}

// Text, as the four bytes of a binary triangle count never are below 150 million triangles (their
// last byte is a control character).
bool looksLikeText(const uchar* data, qint64 size) {
    for (qint64 i = 0; i < size; ++i) {
        const uchar c = data[i];
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return false;
    }
    return true;
}

MXSTLFileCheck checkBinary(const uchar* data, qint64 size, std::uint32_t count, std::int64_t maximumTriangles) {
    MXSTLFileCheck check;
    check.kind = MXSTLFileCheck::Kind::Binary;
    check.binaryHeaderLooksAscii = startsWithSolid(data, 80);
    check.triangles = count;
    const qint64 needed = 84 + 50 * qint64(count);
    if (count > maximumTriangles) {
        // Refused before anything is read. A file far shorter than such a count is no STL file.
        if (size < needed) {
            check.reason = QStringLiteral("binary file of %1 bytes cannot hold its %2 triangles").arg(size).arg(count);
            return check;
        }
        check.result = MXSTLFileCheck::Result::TooManyTriangles;
        check.reason = QStringLiteral("%1 triangles").arg(count);
        return check;
    }
    if (count == 0) {
        check.result = MXSTLFileCheck::Result::NoTriangles;
        return check;
    }
    if (size < needed) {
        check.result = MXSTLFileCheck::Result::Truncated;
        check.reason = QStringLiteral("binary file of %1 bytes is shorter than its %2 triangles").arg(size).arg(count);
        return check;
    }
    check.trailingBytes = size - needed;
    for (std::uint32_t t = 0; t < count; ++t) {
        // The three vertices after the facet normal (the normal is not read).
        const uchar* record = data + 84 + qint64(t) * 50 + 12;
        float values[9];
        std::memcpy(values, record, sizeof values);
        for (float v : values)
            if (!std::isfinite(v)) {
                check.result = MXSTLFileCheck::Result::NotFinite;
                check.reason = QStringLiteral("triangle %1 has a coordinate that is not a finite number").arg(t);
                return check;
            }
    }
    check.result = MXSTLFileCheck::Result::Ok;
    return check;
}

// The first character of a number (a keyword begins with a letter).
bool isNumberStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// An ASCII STL file written in UTF-16: "solid" with a zero byte beside each letter, after a
// byte-order mark or none. Empty when the file is not one, else its byte order.
QString utf16Order(const uchar* data, qint64 size) {
    const bool littleMark = size >= 2 && data[0] == 0xFF && data[1] == 0xFE;
    const bool bigMark = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    const uchar* text = littleMark || bigMark ? data + 2 : data;
    const qint64 left = littleMark || bigMark ? size - 2 : size;
    if (left < 10) return {};
    if (!bigMark && std::memcmp(text, "s\0o\0l\0i\0d\0", 10) == 0) return QStringLiteral("little-endian");
    if (!littleMark && std::memcmp(text, "\0s\0o\0l\0i\0d", 10) == 0) return QStringLiteral("big-endian");
    return {};
}

MXSTLFileCheck checkAscii(const uchar* data, qint64 size, std::int64_t maximumTriangles) {
    MXSTLFileCheck check;
    check.kind = MXSTLFileCheck::Kind::Ascii;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    std::int64_t vertices = 0;
    std::int64_t facets = 0;
    const char* p = text;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (p < end) {
        while (p < end && isSpace(*p)) ++p;
        const char* word = p;
        while (p < end && !isSpace(*p)) ++p;
        const qint64 length = p - word;
        if (length == 5 && std::memcmp(word, "facet", 5) == 0) {
            if (++facets > maximumTriangles) {
                check.result = MXSTLFileCheck::Result::TooManyTriangles;
                check.reason = QStringLiteral("more than %1 facets").arg(maximumTriangles);
                return check;
            }
        } else if (length == 6 && std::memcmp(word, "vertex", 6) == 0) {
            for (int axis = 0; axis < 3; ++axis) {
                while (p < end && isSpace(*p)) ++p;
                const char* number = p;
                while (p < end && !isSpace(*p)) ++p;
                // strtod needs a terminated copy (the file is not zero-terminated).
                char buffer[64];
                const qint64 n = p - number;
                if (n <= 0 || n >= qint64(sizeof buffer)) {
                    check.reason = QStringLiteral("vertex %1 is not three numbers").arg(vertices);
                    return check;
                }
                std::memcpy(buffer, number, size_t(n));
                buffer[n] = '\0';
                // Decimal numbers only: strtod would also take hexadecimal ("0x1p3").
                if (std::strpbrk(buffer, "xX")) {
                    check.reason = QStringLiteral("vertex %1 has a number that is not decimal").arg(vertices);
                    return check;
                }
                char* parsedEnd = nullptr;
                const double value = std::strtod(buffer, &parsedEnd);
                if (parsedEnd != buffer + n) {
                    check.reason = QStringLiteral("vertex %1 is not three numbers").arg(vertices);
                    return check;
                }
                if (!std::isfinite(value)) {
                    check.result = MXSTLFileCheck::Result::NotFinite;
                    check.reason = QStringLiteral("vertex %1 has a coordinate that is not a finite number").arg(vertices);
                    return check;
                }
            }
            // Three numbers, then the next keyword: a fourth number makes the vertex malformed.
            const char* next = p;
            while (next < end && isSpace(*next)) ++next;
            const char* nextEnd = next;
            while (nextEnd < end && !isSpace(*nextEnd)) ++nextEnd;
            if (next < end && isNumberStart(*next)) {
                check.reason = QStringLiteral("vertex %1 has more than three numbers (\"%2\")")
                                   .arg(vertices)
                                   .arg(QString::fromLatin1(next, int(std::min<qint64>(nextEnd - next, 20))));
                return check;
            }
            ++vertices;
        }
    }
    check.triangles = facets;
    if (facets == 0 && vertices == 0) {
        check.result = MXSTLFileCheck::Result::NoTriangles;
        return check;
    }
    if (vertices != facets * 3) {
        check.reason = QStringLiteral("%1 facets with %2 vertices").arg(facets).arg(vertices);
        return check;
    }
    check.result = MXSTLFileCheck::Result::Ok;
    return check;
}

}  // namespace

MXSTLFileCheck MXSTLFileCheck::checkFile(const QString& path, std::int64_t maximumTriangles) {
    MXSTLFileCheck check;
    // Opened without waiting (a pipe would block until a writer comes) and read only when it is a
    // regular file: a pipe or a device never ends, a folder is no file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) ::close(fd);
        check.result = Result::NotRegularFile;
        check.reason = fd < 0 ? QStringLiteral("cannot be opened") : QStringLiteral("not a regular file");
        return check;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        check.reason = QStringLiteral("cannot be opened");
        return check;
    }
    const qint64 size = file.size();
    if (size == 0) {
        check.reason = QStringLiteral("empty file");
        return check;
    }
    const uchar* data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    if (size >= 84) {
        std::uint32_t count = 0;
        std::memcpy(&count, data + 80, 4);
        // Exactly the size of its count: binary, whatever its header says.
        if (84 + 50 * qint64(count) == size) return checkBinary(data, size, count, maximumTriangles);
    }
    // Text of another encoding is neither an ASCII STL file nor binary triangles.
    if (const QString order = utf16Order(data, size); !order.isEmpty()) {
        check.result = Result::WrongEncoding;
        check.reason = QStringLiteral("UTF-16 text (%1)").arg(order);
        return check;
    }
    if (size >= 84) {
        std::uint32_t count = 0;
        std::memcpy(&count, data + 80, 4);
        if (!(startsWithSolid(data, size) && looksLikeText(data + 80, 4))) return checkBinary(data, size, count, maximumTriangles);
    }
    if (startsWithSolid(data, size)) return checkAscii(data, size, maximumTriangles);
    check.reason = QStringLiteral("too short for an STL file");
    return check;
}

}  // namespace mx
