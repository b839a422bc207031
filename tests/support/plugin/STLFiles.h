#pragma once
// STL files written byte by byte for the import tests: binary and ASCII, and the damaged forms
// (truncated, not-a-number coordinates, a binary header that begins with "solid").
#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mxtest {

using Triangle = std::array<std::array<float, 3>, 3>;

// Two triangles of a flat square of side `size` (mm) in z = 0, plus a third one standing `height`
// mm above it, so that every extent can be chosen.
inline std::vector<Triangle> squareTriangles(float size = 10.0f, float height = 5.0f) {
    return {Triangle{{{0, 0, 0}, {size, 0, 0}, {size, size, 0}}}, Triangle{{{0, 0, 0}, {size, size, 0}, {0, size, 0}}},
            Triangle{{{0, 0, 0}, {size, 0, 0}, {0, 0, height}}}};
}

inline QByteArray binarySTL(const std::vector<Triangle>& triangles, const QByteArray& header = QByteArray("binary test")) {
    QByteArray bytes = header.left(80);
    bytes.append(QByteArray(80 - bytes.size(), '\0'));
    const std::uint32_t count = std::uint32_t(triangles.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const Triangle& t : triangles) {
        const float normal[3] = {0, 0, 1};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        for (const auto& v : t) bytes.append(reinterpret_cast<const char*>(v.data()), 12);
        bytes.append(2, '\0');
    }
    return bytes;
}

inline QByteArray asciiSTL(const std::vector<Triangle>& triangles) {
    QByteArray text("solid test\n");
    for (const Triangle& t : triangles) {
        text += "facet normal 0 0 1\n outer loop\n";
        for (const auto& v : t) text += QByteArray(" vertex ") + QByteArray::number(v[0], 'g', 9) + ' ' +
                                        QByteArray::number(v[1], 'g', 9) + ' ' + QByteArray::number(v[2], 'g', 9) + '\n';
        text += " endloop\nendfacet\n";
    }
    text += "endsolid test\n";
    return text;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace mxtest
