// Every chunk's CRC is made right before decoding: a hostile file has right
// CRCs, and without this nearly every mutation would stop at the first check.

#include "picture_target.h"
#include "settings/picture.h"

#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t kSignature = 8;
constexpr std::size_t kField = 4; // length, type and CRC are 4 bytes each

uint32_t bigEndian(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void fixCrcs(std::vector<uint8_t> &file)
{
    std::size_t at = kSignature;
    while (at <= file.size() && file.size() - at >= 3 * kField) {
        const std::size_t length = bigEndian(&file[at]);
        if (length > file.size() - at - 3 * kField)
            return;
        const uint8_t *typeAndData = &file[at + kField];
        const uLong crc = crc32(0, typeAndData, uInt(kField + length));
        uint8_t *out = &file[at + 2 * kField + length];
        for (int i = 0; i < 4; ++i)
            out[i] = uint8_t(crc >> (24 - 8 * i));
        at += 3 * kField + length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    if (file.size() > kSignature)
        fixCrcs(file);
    return fuzzDecoder(lirana::decodePng, file.data(), file.size());
}
