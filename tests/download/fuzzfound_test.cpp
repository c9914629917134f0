// Faults the fuzz targets under fuzz/ found, kept as cases of their own.

#include "core/errors.h"
#include "download/ftpreply.h"

#include <gtest/gtest.h>

using namespace lirana;

// A server that opens a multi-line reply and never closes it must not make
// the client keep every line it sends (fuzz/corpus/ftpreply/endless-reply).
TEST(FtpReplyParserFound, EndlessMultiLineReplyIsRefusedBeforeItFillsMemory)
{
    constexpr qsizetype kSent = qsizetype(16) << 20; // far beyond any real reply
    const QString continuation(1000, QLatin1Char('x'));
    FtpReplyParser parser;
    ASSERT_FALSE(parser.feed(QStringLiteral("211-Features:")));
    bool refused = false;
    for (qsizetype sent = 0; sent < kSent && !refused; sent += continuation.size()) {
        try {
            EXPECT_FALSE(parser.feed(continuation));
        } catch (const Error &) {
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << "16 MiB of one reply were all kept";
}
