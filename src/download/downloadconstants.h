#pragma once
// Fixed texts, names and measures of the downloads, in one place.

#include <QColor>
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace lirana::download {

// The songs the catalogue download fills the media folder with, in order.
// Entry 2 marks that the samples are present; entries 2 and 3 are the samples.
inline constexpr std::array<const char *, 17> kCatalogue = {
    "01_La_Luna_de_Mi_Pueblo.mp4",
    "02_Corazon_de_Arena.mp4",
    "03_Besame_en_la_Playa.mp4",
    "04_Noches_de_Guitarra.mp4",
    "05_El_Rio_y_la_Cancion.mp4",
    "06_Mi_Querida_Morena.mp4",
    "07_Amor_Bajo_la_Lluvia.mp4",
    "08_Canto_del_Marinero.mp4",
    "09_Flor_de_Primavera.mp4",
    "10_Tus_Ojos_Negros.mp4",
    "11_Camino_a_Casa.mp4",
    "12_Baila_Conmigo_Hoy.mp4",
    "13_Sueno_de_Verano.mp4",
    "14_La_Ultima_Serenata.mp4",
    "15_Estrellas_del_Sur.mp4",
    "16_Vuelve_Paloma.mp4",
    "17_Fiesta_en_el_Barrio.mp4",
};
inline constexpr int kSampleMarker = 1; // index of entry 2
inline constexpr int kSecondSample = 2; // index of entry 3

inline constexpr char kCatalogueFolder[] = "/lpremium/";
inline constexpr char kSampleFolder[] = "/lpruebas/";

inline constexpr char kNotice[] =
    "Se descargarán los archivos del juego.\r\rSe requiere Permitir el Acceso a Redes Privadas "
    "en la ventana de alerta.\r\rSi no se inicia la descarga de archivos, contacte a su "
    "proveedor para entrega por otro medio.";
inline constexpr char kSampleQuestion[] =
    "Se descargará de Internet los archivos del juego.\rSe requiere Permitir Acceso a Redes "
    "Privadas.\r¿Desea continuar?";
inline constexpr char kSampleCaption[] = "LIRANA: Descarga de Archivos";
inline constexpr char kCatalogueHeading[] = "Descargando archivos...";
inline constexpr char kSampleHeading[] = "Descargando archivo...";
inline constexpr char kLogOk[] = "   Ok";
inline constexpr char kConnectFailed[] = "No se ha podido conectar con el servidor ";
inline constexpr char kButtonCaption[] = "Descargar Karaokes";

// Progress label suffixes.
inline constexpr char kBytesSuffix[] = " bytes";
inline constexpr char kPercentSuffix[] = "%";

// The server settings file under the program folder.
inline constexpr char kServerFile[] = "Config/Servidor.ini";
inline constexpr char kServerSection[] = "servidor";
inline constexpr char kKeyHost[] = "host";
inline constexpr char kKeyPort[] = "port";
inline constexpr char kKeyUser[] = "user";
inline constexpr char kKeyPassword[] = "password";
inline constexpr char kKeyPassive[] = "passive";
inline constexpr char kKeyTls[] = "tls";
inline constexpr char kKeyCaFile[] = "cafile";
inline constexpr std::array<const char *, 4> kYesWords = {"yes", "si", "sí", "1"};
inline constexpr unsigned short kDefaultPort = 21;
inline constexpr int kServerFileMaxBytes = 64 * 1024;
inline constexpr qint64 kCaFileMaxBytes = 1024 * 1024;

// A file on its way in: hidden and outside the playlist's "*.mp4" mask.
inline constexpr char kPartPrefix[] = ".";
inline constexpr char kPartSuffix[] = ".part";

// What a download must leave free on the media folder's disk, and how often
// the free space is looked at while the data comes: after this many bytes,
// or this long, whichever comes first.
inline constexpr qint64 kMinFreeBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kFreeSpaceCheckBytes = qint64(4) * 1024 * 1024;
inline constexpr int kFreeSpaceCheckMs = 1000;
inline constexpr char kNoRoom[] = "No hay espacio suficiente en el disco para ";

// FTP time limits and block size.
inline constexpr int kReplyTimeoutMs = 60000;
inline constexpr int kDataConnectTimeoutMs = 10000;
inline constexpr int kConnectTimeoutMs = 30000; // opening the control connection
inline constexpr int kQuitReplyTimeoutMs = 10;
inline constexpr int kBlockSize = 32768;
inline constexpr int kKiB = 1024;

// How often the window gets a turn while the UI thread waits on the network,
// and the longest gap between turns however dear a turn is: the progress
// label follows the bar at least this often.
inline constexpr int kPumpIntervalMs = 15;
inline constexpr int kLongestTurnGapMs = 200;
// Keys typed during a download wait for its end, up to this many.
inline constexpr size_t kMaxHeldKeys = 2000;

// The progress panel and the button.
struct Rect { int left, top, width, height; };
inline constexpr Rect kPanel3 = {216, 202, 489, 109};
inline const QColor kPanelFace(240, 240, 240); // the system's face colour
inline const QColor kPanelText(0, 0, 0);
inline constexpr int kLabel3Right = 39;
inline constexpr int kLabel3Top = 5;
inline constexpr int kLabel3MinLeft = 2;   // inside the panel's bevel
inline constexpr int kLabel3OnBarIndent = 4; // a count too wide for its place goes on the bar
inline constexpr Rect kBarra = {46, 4, 431, 13};
inline constexpr Rect kMemo4 = {46, 17, 431, 89};
inline constexpr int kButton4Width = 234;
inline constexpr int kButton4Height = 25;
inline constexpr int kButton4Bottom = 24; // gap to the cover screen's lower edge

} // namespace lirana::download
