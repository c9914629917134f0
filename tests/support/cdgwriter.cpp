/*
 * Builds CD+G streams in memory as test input and saves them. Colours, presets and tiles all go
 * through packet, which appends to the shared bytes_; time exists only as the number of packets,
 * so padTo is what makes a picture last. cdgScreen and cdgLyrics load the colour table first, then
 * clear the screen, then draw, because a preset wipes earlier tiles.
 */
#include "cdgwriter.h"

#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace lirana::test {

namespace {

// A packet: command, instruction, 2 bytes of parity Q, 16 bytes of data,
// 4 bytes of parity P. Only the low 6 bits of each byte are carried.
constexpr quint8 kGraphicsCommand = 0x09;
constexpr quint8 kSixBits = 0x3f;
constexpr int kDataOffset = 4;

// Keeps the top four bits, all that a CD+G colour holds: 200 becomes 12.
quint8 nibble(int channel) { return quint8(std::clamp(channel, 0, 255) >> 4); }

} // namespace

void CdgWriter::packet(Instruction instruction, const std::array<quint8, 16> &data)
{
    // Starts as zeros, and the parity bytes stay that way.
    QByteArray p(kCdgPacketSize, '\0');
    p[0] = char(kGraphicsCommand);
    p[1] = char(instruction);
    for (int i = 0; i < 16; ++i)
        p[kDataOffset + i] = char(data[size_t(i)] & kSixBits);
    bytes_ += p;
}

void CdgWriter::memoryPreset(int index, int repeats)
{
    // Sends at least one packet, even for a count of zero or less. The repeat number has four
    // bits, so the 17th packet carries 0 again.
    for (int r = 0; r < std::max(1, repeats); ++r) {
        std::array<quint8, 16> data{};
        data[0] = quint8(index & 0x0f);
        data[1] = quint8(r & 0x0f);
        packet(MemoryPreset, data);
    }
}

void CdgWriter::loadColours(const std::array<QColor, 16> &table)
{
    for (int half = 0; half < 2; ++half) {
        std::array<quint8, 16> data{};
        for (int i = 0; i < 8; ++i) {
            const QColor &c = table[size_t(half * 8 + i)];
            // Red 12, green 10, blue 5 give 12 * 4 + 2 = 50 and 2 * 16 + 5 = 37, both within six
            // bits.
            const int r = nibble(c.red()), g = nibble(c.green()), b = nibble(c.blue());
            // Two 6-bit bytes: red and the top of green, the rest of green and blue.
            data[size_t(2 * i)] = quint8((r << 2) | (g >> 2));
            data[size_t(2 * i + 1)] = quint8(((g & 3) << 4) | b);
        }
        packet(half == 0 ? LoadColoursLow : LoadColoursHigh, data);
    }
}

// Values too large wrap through the masks and are not refused: row 32 lands on row 0. A set bit
// shows colour1, a clear one colour0.
void CdgWriter::tileBlock(int row, int column, int colour0, int colour1,
                          const std::array<quint8, kCdgTileHeight> &bits)
{
    std::array<quint8, 16> data{};
    data[0] = quint8(colour0 & 0x0f);
    data[1] = quint8(colour1 & 0x0f);
    data[2] = quint8(row & 0x1f);
    data[3] = quint8(column & kSixBits);
    std::copy(bits.begin(), bits.end(), data.begin() + 4);
    packet(TileBlockNormal, data);
}

void CdgWriter::fillTiles(const QRect &tiles, int index)
{
    const QRect screen(0, 0, kCdgColumns, kCdgRows);
    // The rectangle counts tiles, not pixels. It is clipped because tileBlock would wrap outside
    // positions back onto the screen.
    const QRect inside = tiles.intersected(screen);
    for (int row = inside.top(); row <= inside.bottom(); ++row)
        for (int column = inside.left(); column <= inside.right(); ++column)
            tileBlock(row, column, index, index, {});
}

// The count is the total wanted, not the number to add; a stream already that long is left alone.
// Packets of zeros carry no graphics command and draw nothing.
void CdgWriter::padTo(int count)
{
    const int missing = count - packets();
    if (missing > 0)
        bytes_.append(QByteArray(qsizetype(missing) * kCdgPacketSize, '\0'));
}

bool saveCdg(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    // Only commit puts the file in place, so a failed write leaves an existing one as it was.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QColor cdgShown(const QColor &c)
{
    // Spreads four bits back over 0 to 255: 200 becomes 12, then 204.
    return QColor(nibble(c.red()) * 0x11, nibble(c.green()) * 0x11, nibble(c.blue()) * 0x11);
}

QByteArray cdgScreen(double seconds, const CdgScreen &screen)
{
    std::array<QColor, 16> table;
    table.fill(Qt::black);
    table[1] = screen.colour;
    table[2] = screen.other.isValid() ? screen.other : screen.colour;
    CdgWriter w;
    w.loadColours(table);
    w.memoryPreset(1);
    if (screen.other.isValid() && !screen.otherTiles.isEmpty())
        w.fillTiles(screen.otherTiles, 2);
    if (screen.recolour.isValid()) {
        // Only entry 1 of the table changes, so the main area is recoloured without redrawing and
        // tiles in entry 2 keep their colour. A time already passed adds no padding.
        w.padTo(int(std::lround(screen.recolourAt * kCdgPacketsPerSecond)));
        table[1] = screen.recolour;
        w.loadColours(table);
    }
    // Never shortens, so a very small duration still keeps all the packets drawn above.
    w.padTo(int(seconds * kCdgPacketsPerSecond));
    return w.bytes();
}

QByteArray cdgLyrics(double seconds)
{
    // Colours: 0 background, 1 border, 2 text, 3 text sung.
    std::array<QColor, 16> table;
    table.fill(Qt::black);
    table[0] = QColor(0, 0, 0x80);
    table[1] = QColor(0x40, 0x40, 0xc0);
    table[2] = Qt::white;
    table[3] = Qt::yellow;
    // A letter-like pattern: a frame with a bar across.
    const std::array<quint8, kCdgTileHeight> letter{0x00, 0x1e, 0x21, 0x21, 0x21, 0x3f,
                                                    0x21, 0x21, 0x21, 0x21, 0x00, 0x00};
    constexpr int kPacketsPerTile = 10;     // 30 tiles a second, as lyrics are drawn
    constexpr int kPageSeconds = 8;         // a new page of text
    constexpr int kFirstLyricRow = 4, kLyricRows = 10;
    constexpr int kFirstColumn = 3, kLastColumn = kCdgColumns - 4;

    CdgWriter w;
    const int total = int(seconds * kCdgPacketsPerSecond);
    // kLastColumn itself is not drawn: the rightmost tile is one column before it.
    const int columns = kLastColumn - kFirstColumn;
    int tile = 0;
    int nextPage = 0;
    while (w.packets() < total) {
        if (w.packets() >= nextPage) {
            w.loadColours(table);
            w.memoryPreset(0);
            tile = 0;
            // Steps from the planned time, not from the current packet count, so late page starts
            // do not add up.
            nextPage += kPageSeconds * kCdgPacketsPerSecond;
        }
        // Lines alternate between the text colour and the sung one.
        const int line = tile / columns;
        w.tileBlock(kFirstLyricRow + line % kLyricRows, kFirstColumn + tile % columns, 0,
                    line % 2 ? 3 : 2, letter);
        ++tile;
        // The tile is one packet and the padding nine, which makes kPacketsPerTile.
        w.padTo(w.packets() + kPacketsPerTile - 1);
    }
    QByteArray bytes = w.bytes();
    // The last round can overshoot the total; this cuts back to the exact number of whole packets.
    bytes.truncate(qsizetype(total) * kCdgPacketSize);
    return bytes;
}

} // namespace lirana::test
