/*
 * Cuts the bytes of an FTP control connection into whole replies and reads a file size out of one.
 * take() removes lines from the front of the caller's buffer and hands each to feed(), which keeps
 * an unfinished multi-line reply in pending_ from one call to the next. The caller therefore goes
 * on with the same buffer and parser, adding bytes until a reply comes.
 */
#include "download/ftpreply.h"

#include "core/errors.h"

namespace lirana {

namespace {

constexpr int kCodeLength = 3;
constexpr int kSizeOk = 213;

// The code of a line that starts with three digits, else 0.
int leadingCode(const QString &line)
{
    if (line.size() < kCodeLength)
        return 0;
    for (int i = 0; i < kCodeLength; ++i)
        if (line.at(i) < QLatin1Char('0') || line.at(i) > QLatin1Char('9'))
            return 0;
    const int code = line.left(kCodeLength).toInt();
    // "099" counts as no code, which leaves 0 free to mean "none".
    return code >= 100 ? code : 0;
}

QChar separatorOf(const QString &line)
{
    // A bare "220" passes for a final line, as if a blank followed.
    return line.size() > kCodeLength ? line.at(kCodeLength) : QChar(' ');
}

[[noreturn]] void tooLong()
{
    throw Error(QStringLiteral("Respuesta FTP demasiado larga"));
}

} // namespace

QString FtpReply::text() const
{
    return lines.isEmpty() ? QString() : lines.first().mid(kCodeLength + 1);
}

bool FtpReply::isOneOf(std::initializer_list<int> codes) const
{
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

std::optional<FtpReply> FtpReplyParser::take(QByteArray &bytes)
{
    while (true) {
        const int end = int(bytes.indexOf('\n'));
        if (end < 0) {
            // Checked before the line end arrives, or an endless line would grow the buffer
            // without bound.
            if (bytes.size() > kMaxLineBytes)
                tooLong();
            return std::nullopt;
        }
        if (end > kMaxLineBytes)
            tooLong();
        QByteArray raw = bytes.left(end);
        bytes.remove(0, end + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (auto reply = feed(QString::fromUtf8(raw)))
            return reply;
    }
}

std::optional<FtpReply> FtpReplyParser::feed(const QString &line)
{
    if (line.size() > kMaxLineBytes)
        tooLong();
    // Two more for the CR LF already cut off.
    const int lineBytes = int(line.size()) + 2;
    if (!pending_) {
        const int code = leadingCode(line);
        const QChar sep = separatorOf(line);
        if (code == 0 || (sep != QLatin1Char(' ') && sep != QLatin1Char('-')))
            throw Error(QStringLiteral("Respuesta FTP no válida: %1").arg(line.left(80)));
        FtpReply reply{code, {line}};
        if (sep == QLatin1Char(' '))
            return reply;
        pending_ = std::move(reply);
        pendingBytes_ = lineBytes;
        return std::nullopt;
    }
    pendingBytes_ += lineBytes;
    if (pending_->lines.size() >= kMaxReplyLines || pendingBytes_ > kMaxReplyBytes) {
        pending_.reset();
        tooLong();
    }
    pending_->lines << line;
    // After "211-Features:" only "211 ..." ends the reply; "212 x" or "211-x" is kept as text.
    if (leadingCode(line) == pending_->code && separatorOf(line) == QLatin1Char(' ')) {
        auto done = std::move(pending_);
        // A moved-from optional still holds a value: without the reset the next reply's lines
        // would join this one.
        pending_.reset();
        return done;
    }
    return std::nullopt;
}

qint64 sizeFromReply(const FtpReply &reply)
{
    if (reply.code != kSizeOk || reply.lines.isEmpty())
        return -1;
    QString value = reply.lines.last().mid(kCodeLength + 1).trimmed();
    const int blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value = value.mid(blank + 1);
    if (value.isEmpty())
        return -1;
    // toLongLong() would accept a sign, so "-5" has to be turned away here.
    for (QChar c : value)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const qint64 size = value.toLongLong(&ok);
    return ok ? size : -1;
}

} // namespace lirana
