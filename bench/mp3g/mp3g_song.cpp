// Writes the graphics of an MP3+G song for bench/mp3g.sh: a karaoke-like
// CD+G stream (a background, lines of lyric tiles drawn in as they are
// sung, a new page every few seconds), written by the tests' own writer.
// Usage: bench_mp3g OUT.cdg SECONDS

#include "cdgwriter.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

int main(int argc, char **argv)
{
    const double seconds = argc == 3 ? QByteArray(argv[2]).toDouble() : 0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s OUT.cdg SECONDS\n", argv[0]);
        return 2;
    }
    const QByteArray bytes = lirana::test::cdgLyrics(seconds);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!lirana::test::saveCdg(out, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
