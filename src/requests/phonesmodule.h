#pragma once
// What the phones' part needs of the network: the page's server and the QR
// code of its address. They live in the network module (see core/module.h),
// loaded when the switch is first turned on: a host who never turns it on
// never loads Qt's server, socket and network libraries nor libqrencode.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace lirana::requests {

class PhoneRouter;

// The page's server at the place its setting file names.
class PhoneListener {
public:
    virtual ~PhoneListener() = default;
    // Reads the place from the setting file (see serverplace.h) and listens
    // there; on failure returns false with *error set to the Spanish text
    // the host sees.
    virtual bool start(const QString &settingFile, QString *error) = 0;
    // Closes the listening socket and every connection.
    virtual void stop() = 0;
    virtual bool isListening() const = 0;
    // The page's address with the key, at the place listened on.
    virtual QString pageUrl(const QByteArray &key) const = 0;
    // The host's page's address with the host's key, at the same place.
    virtual QString hostUrl(const QByteArray &hostKey) const = 0;
};

struct PhonesModule {
    // A server answering through the router, which must outlive it.
    std::unique_ptr<PhoneListener> (*makeListener)(PhoneRouter &router);
    // See qrcode.h.
    QImage (*qrCodeImage)(const QByteArray &text);
};

// The module's, loaded on first use; throws Error when it cannot be.
const PhonesModule &phonesModule();

} // namespace lirana::requests

// The module's entry (also linked into the tests).
extern "C" const lirana::requests::PhonesModule *lirana_phones_module();
