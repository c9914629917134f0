#pragma once
// One file from the download server into the media folder, in its own FTP
// session. The file arrives under a hidden temporary name beside the target
// and replaces the target only once the server has confirmed the transfer:
// a failed fetch leaves nothing new behind and an older copy untouched. A
// fetch never takes the media folder's disk below download::kMinFreeBytes
// free: a file announced too big is not asked for, and one that keeps
// coming past that point fails.

#include "download/downloadserver.h"
#include "download/ftptimeouts.h"

#include <QtGlobal>

#include <functional>

namespace lirana {

// Bytes free to the program on the disk of a folder; -1 when unknown.
using FreeSpace = std::function<qint64(const QString &folder)>;
qint64 diskFreeBytes(const QString &folder);

struct FetchHooks {
    std::function<void(qint64 size)> sizeKnown; // after SIZE; -1 when unknown
    std::function<void(qint64 received)> work;  // running total after each block
    FreeSpace freeSpace;                        // empty: diskFreeBytes
};

// Throws lirana::Error: the connection message ("No se ha podido conectar con
// el servidor " + host) for any failure up to the end of the login, the
// client's own error after it. The FTP client lives in the network module
// (see core/module.h), loaded at the first fetch; a module that cannot be
// loaded throws its own Error.
void fetchFile(const DownloadServer &server, const QString &remoteFolder, const QString &name,
               const QString &mediaFolder, const FetchHooks &hooks, const FtpTimeouts &timeouts = {});

// fetchFile's work, in the network module.
void fetchFileOverFtp(const DownloadServer &server, const QString &remoteFolder, const QString &name,
                      const QString &mediaFolder, const FetchHooks &hooks, const FtpTimeouts &timeouts);

struct DownloadModule {
    decltype(&fetchFileOverFtp) fetchFile;
};

// Whether the text holds a control character (no remote folder may).
bool hasControlCharacter(const QString &text);

// A plain file name: no folder part, no "..", no control characters.
bool isBareFileName(const QString &name);
// Throws lirana::Error unless the name is a plain file name.
void requireBareFileName(const QString &name);

// The hidden name a file has while it arrives; the playlist does not list it.
QString partFileName(const QString &name);

// Removes what a fetch cut short by the program's end left behind: regular
// files named as partFileName names them, nothing else.
void removeStalePartFiles(const QString &mediaFolder) noexcept;

} // namespace lirana

// The network module's entry for downloads (also linked into the tests).
extern "C" const lirana::DownloadModule *lirana_download_module();
