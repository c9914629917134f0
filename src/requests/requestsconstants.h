#pragma once
// Fixed texts, measures and setting keys of the singers' requests from
// their phones: the switch and its files, the server's limits, the queue,
// the screen that shows the way in.

#include <QColor>
#include <QRect>
#include <QtGlobal>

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
inline constexpr int kKeyBytes = 16;            // 128 bits, the host's key's too
// The host's own page, for the host's phone or tablet; %3 the host's key.
inline constexpr char kHostUrl[] = "http://%1:%2/h/%3/";

// The host's page asks for the player's commands by name; each is the
// window's key that does it.
struct HostCommandName {
    const char *action;
    char key;
};
inline constexpr HostCommandName kHostCommands[] = {
    {"siguiente", 's'}, {"pausa", 'd'},      {"volumen_mas", '.'}, {"volumen_menos", ','},
    {"silencio", 'm'},  {"tono_mas", '+'},   {"tono_menos", '-'},
};
// And for the console's moves of a request.
enum class HostMove { ToTop, Up, Down, Remove, Hold, Release };
struct HostMoveName {
    const char *action;
    HostMove move;
};
inline constexpr HostMoveName kHostMoves[] = {
    {"primero", HostMove::ToTop}, {"subir", HostMove::Up},     {"bajar", HostMove::Down},
    {"quitar", HostMove::Remove}, {"espera", HostMove::Hold},  {"volver", HostMove::Release},
};

// The queue.
inline constexpr int kMaxPerSinger = 3;         // waiting requests of one singer
inline constexpr int kMaxQueue = 300;
inline constexpr int kMaxNameLength = 30;       // characters, after trimming
inline constexpr int kSearchResults = 50;
inline constexpr int kScreenSingers = 5;        // next singers on the screen
inline constexpr int kSecretBytes = 16;         // a request's withdrawal secret, 128 bits
// Ids stay well inside what a JSON number (a double) holds exactly.
inline constexpr quint64 kMaxQueueId = quint64(1) << 40;
// The queue's file: what load() reads at most, and the rounds and counts it
// believes (a night has a few dozen rounds, not millions).
inline constexpr qint64 kMaxQueueFileBytes = 1024 * 1024;
inline constexpr int kMaxRound = 100000;
// What a singer sang counts for their turns this long after their last song.
inline constexpr qint64 kNightSeconds = 12 * 60 * 60;
inline constexpr char kQueueFileHeader[] = "lirana-cola 1";
// The night's history: songs kept at most (a long night sings a few hundred).
inline constexpr int kMaxHistory = 1000;
// A request's key, in semitones: the player's own range.
inline constexpr int kMinRequestKey = -6;
inline constexpr int kMaxRequestKey = 6;
// A song sung this recently is refused again; Config/Pedidos.ini may say
// otherwise (0: never), up to a night.
inline constexpr char kRepeatMinutesKey[] = "repetir_minutos";
inline constexpr int kDefaultRepeatMinutes = 60;
inline constexpr int kMaxRepeatMinutes = 12 * 60;

// What the phone is told when a request is refused.
inline constexpr char kBadNameText[] = "Escribe tu nombre: de 1 a 30 caracteres.";
inline constexpr char kSingerFullText[] = "Ya tienes 3 canciones en la cola.";
inline constexpr char kQueueFullText[] = "La cola está llena: 300 canciones.";
inline constexpr char kSongGoneText[] = "Esa canción ya no está.";
inline constexpr char kAlreadyWaitingText[] = "Esa canción ya está en la cola.";
inline constexpr char kSungRecentlyText[] = "Esa canción se cantó hace menos de una hora.";
inline constexpr char kWithdrawRefusedText[] = "No puedes retirar ese pedido.";
inline constexpr char kBadRequestText[] = "Pedido no válido.";
// What the host's page is told.
inline constexpr char kRequestGoneText[] = "Ese pedido ya no está en la cola.";
inline constexpr char kHostBusyText[] = "El programa espera una respuesta en su pantalla.";
// Outside the room key every path gets this, and nothing else.
inline constexpr char kNotFoundText[] = "No encontrado";
// Under the key: a path we do not serve, and a known path with another method.
inline constexpr char kNoSuchPathText[] = "No existe.";
inline constexpr char kBadMethodText[] = "Método no permitido.";
// A search looks at this many characters of the query at most, and at this
// many words of them (a word said twice counts once): each word is compared
// with every song, and a long query is no better search.
inline constexpr int kMaxSearchChars = 100;
inline constexpr int kMaxSearchWords = 8;
// Searches run one at a time off the window's thread; when more than this
// many wait, the oldest waiting is told to try again.
inline constexpr int kMaxWaitingSearches = 4;
// The searches' thread's nice value: it gets a tenth of a busy processor
// beside the window's thread.
inline constexpr int kSearchNice = 10;
inline constexpr char kSearchesBusyJson[] =
    "{\"error\":\"Hay muchas búsquedas; prueba otra vez.\"}";

// The server's limits.
inline constexpr int kMaxBodyBytes = 4 * 1024;
inline constexpr int kMaxHeaderBytes = 8 * 1024;
inline constexpr int kMaxConnections = 64;
inline constexpr int kListenBacklog = 1024;     // connections not yet taken, in the system
// One address holds this many at most, and an address that holds some
// already may not take the last kReservedPlaces: a newcomer finds one.
inline constexpr int kMaxPerAddress = 8;
inline constexpr int kReservedPlaces = 16;
inline constexpr int kRequestLineMs = 2000;     // from the connection's start to its first line
inline constexpr int kIdleMs = 10000;           // no byte either way
inline constexpr int kRequestMs = 5000;         // from a request's first byte to its end
// Connections opened from one address, on average: each carries one request.
inline constexpr double kRatePerSecond = 5.0;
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

// The screen that shows the way in.
inline constexpr char kScreenCall[] = "Escanea para pedir tu canción";
inline constexpr char kScreenHeading[] = "Próximos:";
inline constexpr char kScreenSeparator[] = " — ";

// A singer's wait in minutes, as the host's queue list says it (the phone's
// page says it with the same words).
inline constexpr char kOneMinuteText[] = "un minuto";
inline constexpr char kMinutesText[] = "unos %1 minutos";

// How long the "Canta:" banner shows at the start of a queued song.
inline constexpr int kSingerBannerMs = 5000;

} // namespace lirana::requests

namespace lirana::requests {

// The control panel's page of the phones: a row with the switch and the key
// button; the queue below it while the switch is on. In the page's
// coordinates.
inline constexpr char kRequestsPage[] = "Pedidos";
inline constexpr int kSwitchRowHeight = 22;
inline constexpr QRect kSwitchRect{1, 2, 130, 18};
inline constexpr QRect kNewKeyButtonRect{313, 0, 98, 22};
inline constexpr char kNewKeyCaption[] = "Nueva clave";
inline constexpr int kQueueRowHeight = 84;
inline constexpr QRect kQueueLabelRect{1, 2, 50, 16};
inline constexpr QRect kQueueListRect{54, 0, 277, 80};
inline constexpr QRect kRemoveButtonRect{338, 0, 73, 22};
inline constexpr QRect kToTopButtonRect{338, 26, 73, 22};
inline constexpr char kQueueCaption[] = "Cola";
inline constexpr char kRemoveCaption[] = "Quitar";
inline constexpr char kToTopCaption[] = "Primero";
inline constexpr QRect kNewNightButtonRect{338, 52, 73, 22};
inline constexpr char kNewNightCaption[] = "Noche nueva";
inline constexpr char kNewNightQuestion[] =
    "¿Empezar una noche nueva? Los turnos vuelven a contarse desde cero; los pedidos en la cola se quedan.";
// A queue line: singer and song.
inline constexpr char kQueueLine[] = "%1 — %2";

// "q": the way-in screen over the video.
inline constexpr char kScreenButtonCaption[] = "&q";
inline constexpr QRect kScreenButtonRect{387, 41, 21, 21};  // below the bar: never seen

// "s" again this soon after a request was handed to the player is ignored:
// a double press must not pass over the next singer.
inline constexpr int kRepeatGuardMs = 3000;

// The banner naming the singer, at the bottom of the video.
inline constexpr int kSingerBannerHeight = 44;
inline constexpr char kSingerBannerText[] = "Canta: %1 — %2";

// "Cola": the host's console of the rotation, in the window's coordinates
// (inside the 860 x 600 window) and its own.
inline constexpr char kConsoleButtonCaption[] = "&c";
inline constexpr QRect kConsoleKeyRect{412, 41, 21, 21};   // below the bar: never seen
inline constexpr QRect kConsoleOpenButtonRect{258, 0, 52, 22};  // on the phones' page
inline constexpr char kConsoleOpenCaption[] = "Cola";
inline constexpr QRect kConsoleRect{110, 30, 640, 540};
inline const QColor kConsoleColor(100, 100, 100);   // the control panel's
inline constexpr QRect kConsoleTitleRect{8, 4, 100, 16};
inline constexpr QRect kConsoleCloseRect{620, 2, 16, 14};
inline constexpr QRect kConsoleQueueRect{8, 24, 420, 250};
inline constexpr int kConsoleButtonsLeft = 436;
inline constexpr int kConsoleButtonWidth = 90;
inline constexpr int kConsoleButtonHeight = 22;
inline constexpr int kConsoleButtonStep = 26;
inline constexpr QRect kConsoleKeyLabelRect{436, 186, 40, 18};
inline constexpr QRect kConsoleKeyBoxRect{478, 184, 48, 22};
// The host's own page's code and its address, below it in small type.
inline constexpr QRect kConsoleRemoteRect{532, 24, 100, 100};
inline constexpr QRect kConsoleRemoteAddressRect{532, 126, 100, 56};
inline constexpr int kConsoleRemoteAddressPixels = 10;
inline constexpr QRect kConsoleNameLabelRect{8, 284, 56, 18};
inline constexpr QRect kConsoleNameRect{66, 282, 150, 22};
inline constexpr QRect kConsoleSongLabelRect{224, 284, 56, 18};
inline constexpr QRect kConsoleSongRect{282, 282, 250, 22};
inline constexpr QRect kConsoleAddRect{540, 282, 92, 22};
inline constexpr QRect kConsoleFoundRect{8, 310, 624, 84};
inline constexpr QRect kConsoleHistoryLabelRect{8, 400, 100, 16};
inline constexpr QRect kConsoleHistoryRect{8, 418, 624, 114};
inline constexpr char kConsoleTitle[] = "Cola";
// How often the console's waits follow the song playing.
inline constexpr int kConsoleRefreshMs = 15000;
inline constexpr char kMoveUpCaption[] = "Subir";
inline constexpr char kMoveDownCaption[] = "Bajar";
inline constexpr char kHoldCaption[] = "En espera";
inline constexpr char kReleaseCaption[] = "Volver";
inline constexpr char kKeyCaption[] = "Tono";
inline constexpr char kNameCaption[] = "Nombre";
inline constexpr char kSongCaption[] = "Canción";
inline constexpr char kAddCaption[] = "Agregar";
inline constexpr char kHistoryCaption[] = "Historia";
inline constexpr char kChooseSongText[] = "Elija una canción de la lista.";
// The host's override of a repeat: %1 the refusal.
inline constexpr char kOverrideQuestion[] = "%1 ¿Agregarla de todos modos?";
// A queue line's additions and a history line; %1 time, %2 what was sung, %3 the key.
inline constexpr char kHeldMark[] = "En espera";
inline constexpr char kLineGap[] = "   ";
inline constexpr char kHistoryTimeFormat[] = "HH:mm";
inline constexpr char kHistoryLine[] = "%1   %2   %3";
// The line naming who sings next, in the banner's place, and its switch.
inline constexpr char kNextLineText[] = "Siguiente: %1 — %2";
inline constexpr char kNextSwitchCaption[] = "Mostrar siguiente";
inline constexpr char kNextSwitchSettingFile[] = "Config/Siguiente.txt";
inline constexpr QRect kNextSwitchRect{133, 2, 122, 18};
// Shown in a song's last seconds, and for a while once "Canta:" has gone.
inline constexpr double kNextLineEndSeconds = 45;
inline constexpr double kNextLineStartSeconds = 10;
// How often the song's place is looked at while the line may be due.
inline constexpr int kNextLineCheckMs = 250;

inline constexpr char kQueueSaveText[] = "No se pudo guardar la cola de pedidos en %1: %2";

// Starting the server.
inline constexpr char kNoNetworkText[] =
    "No se encontró una red: conecte el equipo a la red o escriba la dirección en Config/Pedidos.ini.";
inline constexpr char kBadPortText[] =
    "El puerto «%1» de Config/Pedidos.ini no es válido: escriba un número de 1 a 65535.";
inline constexpr char kBadAddressText[] =
    "La dirección «%1» de Config/Pedidos.ini no es válida: escriba una dirección IPv4, como 192.168.1.20.";

} // namespace lirana::requests
