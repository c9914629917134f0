#pragma once
// Hardware video decoding for the player.

#include <QString>

namespace lirana {

// mpv's hwdec choice: only the decoders mpv holds to be safe. A decoder that
// hands frames to OpenGL is tried first and needs the interop below; where
// the renderer cannot take such frames (no interop, the software renderer)
// mpv goes on to the same decoder with copy-back, and with none at all it
// decodes in software, as before.
inline constexpr char kHardwareDecoding[] = "auto-safe";
inline constexpr char kNoHardwareDecoding[] = "no";

// mpv's hwdec and gpu-hwdec-interop options for this machine: the ones above
// where it has a graphics device node (under devRoot), none at all where it
// has none; every decoder and interop would be probed in vain (at each file,
// and at the OpenGL renderer's start), and some print their failure.
struct HardwareDecoding {
    const char *hwdec;
    const char *interop;
};
HardwareDecoding hardwareDecodingFor(const QString &devRoot = QStringLiteral("/dev"));

// The X11 display the window lives on, for mpv's VA-API interop when Qt
// renders through EGL; null on other platforms.
void *x11DisplayForInterop();

} // namespace lirana
