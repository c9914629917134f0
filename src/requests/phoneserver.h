#pragma once
// The phone page's server: Qt HttpServer on the window's event loop, behind
// the limits a room of strangers needs (connections, request size, time and
// rate; see requestsconstants.h). Every whole request goes to the router;
// the searches it hands back as work run one at a time on a thread of their
// own, and their replies are written when they are done.

#include "requests/phonerouter.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

namespace lirana::requests {

class PhoneServer : public QObject {
    Q_OBJECT
public:
    explicit PhoneServer(PhoneRouter &router, QObject *parent = nullptr);
    ~PhoneServer() override;

    // Listens on the address and port; on failure returns false with *error
    // set to the Spanish text the host sees ("El puerto 8080 está en uso…").
    bool start(const QHostAddress &address, quint16 port, QString *error);
    // Closes the listening socket and every connection.
    void stop();
    bool isListening() const;
    quint16 port() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace lirana::requests
