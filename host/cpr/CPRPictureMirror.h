#pragma once
// The picture of the reformation views that can show their image mirrored (the panoramic and the
// transverse views).
#include <QTransform>

#include "host/imaging/DCMPix.h"

// `base` with the picture mirrored about the image centre (drawn frame: x -> w - x, y -> h - y).
inline QTransform mirroredPicture(const QTransform& base, const DCMPix* pix, bool x, bool y) {
    if (!pix || (!x && !y)) return base;
    const double w = double(pix->pwidth()), h = double(pix->pheight());
    const QTransform flip(x ? -1.0 : 1.0, 0.0, 0.0, y ? -1.0 : 1.0, x ? w : 0.0, y ? h : 0.0);
    return flip * base;
}
