#pragma once
// FTP replies as RFC 959 writes them: a three-digit code and a text, on one
// line ("213 5000") or on several ("211-Features:" ... "211 End").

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

// Collects reply lines; hands back the reply once its last line is in.
class FtpReplyParser {
public:
    // Throws lirana::Error on a line that cannot begin a reply.
    std::optional<FtpReply> feed(const QString &line);

private:
    std::optional<FtpReply> pending_;
};

// The size from the reply to "SIZE": 213 and an integer, else -1. The text is
// trimmed, and anything up to a blank inside it is dropped ("213 x 5000").
qint64 sizeFromReply(const FtpReply &reply);

} // namespace lirana
