#pragma once
// FTP replies as RFC 959 writes them: a three-digit code and a text, on one
// line ("213 5000") or on several ("211-Features:" ... "211 End").

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace lirana {

struct FtpReply {
    int code = 0;
    QStringList lines; // as received, without the line ends

    // The text after the code on the first line.
    QString text() const;
    int kind() const { return code / 100; } // 1 preliminary ... 5 permanent failure
    bool isOneOf(std::initializer_list<int> codes) const;
};

// Collects reply lines; hands back the reply once its last line is in. A
// reply is held to a few KB whatever a server sends: a longer line, more
// lines or more bytes make it fail at once.
class FtpReplyParser {
public:
    static constexpr int kMaxLineBytes = 4096;
    static constexpr int kMaxReplyLines = 100;
    static constexpr int kMaxReplyBytes = 8192;

    // Takes the complete lines at the front of `bytes` (as read from the
    // control connection) until a reply is whole; the bytes after it stay.
    // Throws lirana::Error on a line that cannot begin a reply, a line or a
    // reply over the limits, also while the line is still coming in.
    std::optional<FtpReply> take(QByteArray &bytes);

    // One line without its line end. Throws as take() does.
    std::optional<FtpReply> feed(const QString &line);

private:
    std::optional<FtpReply> pending_;
    int pendingBytes_ = 0;
};

// The size from the reply to "SIZE": 213 and an integer, else -1. The text is
// trimmed, and anything up to a blank inside it is dropped ("213 x 5000"). Of
// a multi-line 213 reply the last line counts.
qint64 sizeFromReply(const FtpReply &reply);

} // namespace lirana
