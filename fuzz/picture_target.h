#pragma once
// A cover picture decoder as decodePicture reaches it: the whole file in
// memory and the cover's size to keep it at (so reduced-scale decoding runs
// too), a picture or lirana::Error out.

#include "core/errors.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>

inline int fuzzDecoder(QImage (*decode)(const QByteArray &, const QSize &), const uint8_t *data,
                       std::size_t size)
{
    try {
        decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), QSize(860, 583));
    } catch (const lirana::Error &) {
        // A damaged picture is refused with a reason: that is fine.
    }
    return 0;
}
