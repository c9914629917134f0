#pragma once
// CD+G graphics files written at test time: the ".cdg" half of an MP3+G
// song. A CD+G stream is 300 packets of 24 bytes a second; a packet whose
// command is 0x09 draws on a 300 × 216 screen of 6 × 12 pixel tiles
// (50 × 18) in 16 colours of 4 bits a channel; other packets are empty.
// Plain Qt, no test framework: the benchmarks write their songs with it.

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <array>

namespace lirana::test {

inline constexpr int kCdgWidth = 300;
inline constexpr int kCdgHeight = 216;
inline constexpr int kCdgTileWidth = 6;
inline constexpr int kCdgTileHeight = 12;
inline constexpr int kCdgColumns = kCdgWidth / kCdgTileWidth;   // 50
inline constexpr int kCdgRows = kCdgHeight / kCdgTileHeight;    // 18
inline constexpr int kCdgPacketsPerSecond = 300;
inline constexpr int kCdgPacketSize = 24;

class CdgWriter {
public:
    // Instruction codes of the graphics command.
    enum Instruction : quint8 {
        MemoryPreset = 1,
        BorderPreset = 2,
        TileBlockNormal = 6,
        LoadColoursLow = 30,   // colours 0 to 7
        LoadColoursHigh = 31,  // colours 8 to 15
    };

    // The whole screen in colour `index`, said `repeats` times as discs do
    // (a player acts on the first only).
    void memoryPreset(int index, int repeats = 16);
    // The table of 16 colours, each channel cut to its top 4 bits.
    void loadColours(const std::array<QColor, 16> &table);
    // One tile: pixels whose bit is set take colour1, the others colour0;
    // bits[y] holds the row's 6 pixels, the leftmost in bit 5.
    void tileBlock(int row, int column, int colour0, int colour1,
                   const std::array<quint8, kCdgTileHeight> &bits);
    // The tiles of a rectangle in tile units, in one colour.
    void fillTiles(const QRect &tiles, int index);
    // Empty packets up to `count` packets in all (nothing if already past).
    void padTo(int count);
    int packets() const { return int(bytes_.size() / kCdgPacketSize); }
    const QByteArray &bytes() const { return bytes_; }

private:
    void packet(Instruction instruction, const std::array<quint8, 16> &data);
    QByteArray bytes_;
};

// Writes packets to a file; false when it cannot be written.
bool saveCdg(const QString &path, const QByteArray &bytes);

// A colour as CD+G shows it: 4 bits a channel, widened to 8 as 0x11 × v.
QColor cdgShown(const QColor &c);

// A screen for tests: all in `colour`, with `other` over the tiles of
// `otherTiles` when that is not empty, drawn in the first packets only, so
// that the screen stays black when started anywhere else. When `recolour`
// is valid, the colour table is loaded again at `recolourAt` seconds with
// it in place of `colour`, as discs colour in the words being sung: the
// screen changes colour without a tile drawn.
struct CdgScreen {
    QColor colour;
    QColor other = QColor();
    QRect otherTiles = QRect();
    QColor recolour = QColor();
    double recolourAt = 0;
};
QByteArray cdgScreen(double seconds, const CdgScreen &screen);

// Something like a karaoke disc, for benchmarks: a background, then a line
// of "lyrics" tiles coloured in one after another, a tile every few
// packets, the screen wiped every few seconds.
QByteArray cdgLyrics(double seconds);

} // namespace lirana::test
