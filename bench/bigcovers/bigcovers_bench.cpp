// Writes one large cover fixture for bench/bigcovers.sh, the same pattern
// and layouts the tests load:  bench_bigcovers KIND WIDTHxHEIGHT FILE
// KIND: png, interlaced-png, deflate-tiff, tiled-tiff, jpeg.

#include "bigpictures.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    using lirana::test::BigPicture;
    const struct {
        const char *name;
        BigPicture kind;
    } kinds[] = {{"png", BigPicture::Png},
                 {"interlaced-png", BigPicture::InterlacedPng},
                 {"deflate-tiff", BigPicture::DeflateTiff},
                 {"tiled-tiff", BigPicture::TiledTiff},
                 {"jpeg", BigPicture::Jpeg}};
    int width = 0, height = 0;
    if (argc != 4 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s KIND WIDTHxHEIGHT FILE\n", argv[0]);
        return 2;
    }
    for (const auto &k : kinds)
        if (std::strcmp(k.name, argv[1]) == 0)
            return lirana::test::writeBigPicture(k.kind, QSize(width, height),
                                                 QString::fromLocal8Bit(argv[3]))
                       ? 0
                       : 1;
    std::fprintf(stderr, "unknown kind %s\n", argv[1]);
    return 2;
}
