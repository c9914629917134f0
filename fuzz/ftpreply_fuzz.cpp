// The FTP reply parser as the client feeds it: the server's bytes arrive in
// chunks of any size, are cut into lines the way FtpClient::readReply does
// (a line without its end longer than 4096 bytes ends the session; a longer
// line is read in pieces), and each line goes to the parser without its CR LF.
//
// A server is not limited to the bytes of one input: within the client's
// 60 s reply timeout it can send gigabytes. While a reply is still open when
// the input runs out, the server here repeats the input, up to kStreamLimit
// bytes, so a parser that keeps everything it is sent shows as a memory
// finding.

#include "core/errors.h"
#include "download/ftpreply.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kLineLimit = 4096;
constexpr qsizetype kStreamLimit = qsizetype(64) << 20;

class LineFraming {
public:
    // False once the session is over: a reply came, or the client gave up.
    bool push(QByteArrayView chunk)
    {
        buffer_.append(chunk);
        while (true) {
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0)
                return buffer_.size() <= kLineLimit;
            // QIODevice::readLine(kLineLimit + 2) takes at most kLineLimit + 1 bytes.
            const qsizetype take = qMin(end + 1, kLineLimit + 1);
            QByteArray raw = buffer_.left(take);
            buffer_.remove(0, take);
            while (raw.endsWith('\n') || raw.endsWith('\r'))
                raw.chop(1);
            if (parser_.feed(QString::fromUtf8(raw)))
                return false;
        }
    }

private:
    QByteArray buffer_;
    lirana::FtpReplyParser parser_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the chunk size, the rest is what the server sends.
    const qsizetype chunk = qsizetype(data[0]) + 1;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    LineFraming framing;
    try {
        for (qsizetype sent = 0; sent < kStreamLimit;) {
            const qsizetype at = sent % stream.size();
            const QByteArrayView piece = stream.sliced(at, qMin(chunk, stream.size() - at));
            sent += piece.size();
            if (!framing.push(piece))
                break;
        }
    } catch (const lirana::Error &) {
        // A reply the client refuses ends the session: that is fine.
    }
    return 0;
}
