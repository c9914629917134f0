#pragma once
// Reading the router's replies in tests: a header, the body as JSON, its error.

#include "requests/phonerouter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <gtest/gtest.h>

namespace lirana::test {

inline QByteArray header(const requests::PhoneReply &reply, const QByteArray &name)
{
    for (const auto &[key, value] : reply.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

inline QJsonValue jsonOf(const requests::PhoneReply &reply)
{
    QJsonParseError error;
    // Wrapped so that a bare null parses too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + reply.body + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << reply.body.constData();
    return doc.array().at(0);
}

inline QString errorOf(const requests::PhoneReply &reply)
{
    return jsonOf(reply)[QStringLiteral("error")].toString();
}

} // namespace lirana::test
