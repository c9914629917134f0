// The network module's side of the phones: the server at its place, and QR
// codes. Built into the module, never into the executable.
#include "requests/phonesmodule.h"

#include "requests/phoneserver.h"
#include "requests/qrcode.h"
#include "requests/serverplace.h"

#include <variant>

namespace lirana::requests {

namespace {

// Ties the server to the place in its setting file: start() reads the place and listens there, and
// both address methods build on the place it kept.
class ServerListener : public PhoneListener {
public:
    explicit ServerListener(PhoneRouter &router) : server_(router) {}

    bool start(const QString &settingFile, QString *error) override
    {
        // While listening, a second start succeeds without rereading the file, so a changed place
        // counts only after stop().
        if (server_.isListening())
            return true;
        const auto place = readServerPlace(settingFile);
        // The reading yields either a place or the error text, which goes to the host before any
        // socket is opened.
        if (const auto *text = std::get_if<QString>(&place)) {
            *error = *text;
            return false;
        }
        if (!server_.start(std::get<ServerPlace>(place).address, std::get<ServerPlace>(place).port, error))
            return false;
        // Kept only once listening succeeds, so a failed start leaves the earlier place.
        place_ = std::get<ServerPlace>(place);
        return true;
    }
    void stop() override { server_.stop(); }
    bool isListening() const override { return server_.isListening(); }
    QString pageUrl(const QByteArray &key) const override { return requests::pageUrl(place_, key); }
    QString hostUrl(const QByteArray &hostKey) const override { return hostPageUrl(place_, hostKey); }

private:
    PhoneServer server_;
    ServerPlace place_;
};

std::unique_ptr<PhoneListener> makeListener(PhoneRouter &router)
{
    return std::make_unique<ServerListener>(router);
}

} // namespace

} // namespace lirana::requests

// C linkage keeps the name unmangled, matching the string phonesModule() passes.
extern "C" const lirana::requests::PhonesModule *lirana_phones_module()
{
    // Static, so the returned pointer outlasts the call.
    static const lirana::requests::PhonesModule module{&lirana::requests::makeListener,
                                                        &lirana::requests::encodeQrCode};
    return &module;
}
