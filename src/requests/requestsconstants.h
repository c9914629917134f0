#pragma once
// Fixed texts, measures and setting keys of the singers' requests from
// their phones: the switch and its files, the server's limits, the queue,
// the screen that shows the way in.

#include <QRect>

namespace lirana::requests {

// The switch, saved like the other check boxes.
inline constexpr char kSwitchCaption[] = "Pedidos por celular";
inline constexpr char kSwitchSettingFile[] = "Config/Pedidos.txt";
// Where the server listens; read once when the switch goes on.
inline constexpr char kServerSettingFile[] = "Config/Pedidos.ini";
inline constexpr char kServerSection[] = "pedidos";
inline constexpr char kPortKey[] = "puerto";
inline constexpr char kAddressKey[] = "direccion";
inline constexpr int kDefaultPort = 8080;
// The queue's file, rewritten whole on every change.
inline constexpr char kQueueFile[] = "Config/Cola.txt";

// The page's address; %1 the address, %2 the port, %3 the room key.
inline constexpr char kPageUrl[] = "http://%1:%2/k/%3/";
inline constexpr int kKeyBytes = 16;            // 128 bits

// The queue.
inline constexpr int kMaxPerSinger = 3;         // waiting requests of one singer
inline constexpr int kMaxQueue = 300;
inline constexpr int kMaxNameLength = 30;       // characters, after trimming
inline constexpr int kSearchResults = 50;
inline constexpr int kScreenSingers = 5;        // next singers on the screen

// The server's limits.
inline constexpr int kMaxBodyBytes = 4 * 1024;
inline constexpr int kMaxHeaderBytes = 8 * 1024;
inline constexpr int kMaxConnections = 64;
inline constexpr int kIdleMs = 10000;           // no byte either way
inline constexpr int kRequestMs = 5000;         // from a request's first byte to its end
inline constexpr double kRatePerSecond = 5.0;   // requests from one address, on average
inline constexpr int kRateBurst = 20;           // a page load
// Addresses whose rate is followed at once; idle ones are forgotten first.
inline constexpr int kRateAddresses = 4096;

// The server's own replies and the host's messages when it cannot start.
inline constexpr char kTooManyRequestsJson[] =
    "{\"error\":\"Demasiados pedidos; espera un momento.\"}";
inline constexpr char kTooLargeJson[] = "{\"error\":\"El pedido es demasiado grande.\"}";
inline constexpr char kPortInUse[] =
    "El puerto %1 ya está en uso: elija otro en Config/Pedidos.ini.";
inline constexpr char kAddressNotAvailable[] =
    "No se puede escuchar en la dirección %1: revise Config/Pedidos.ini.";
inline constexpr char kServerFailed[] = "No se pudo abrir el servidor de pedidos: %1.";

// How long the "Canta:" banner shows at the start of a queued song.
inline constexpr int kSingerBannerMs = 5000;

} // namespace lirana::requests
