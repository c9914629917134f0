#pragma once
// Hardware video decoding for the player.

namespace lirana {

// mpv's hwdec choice: only the decoders mpv holds to be safe. A decoder that
// hands frames to OpenGL is tried first and needs the interop below; where
// the renderer cannot take such frames (no interop, the software renderer)
// mpv goes on to the same decoder with copy-back, and with none at all it
// decodes in software, as before.
inline constexpr char kHardwareDecoding[] = "auto-safe";

// The X11 display the window lives on, for mpv's VA-API interop when Qt
// renders through EGL; null on other platforms.
void *x11DisplayForInterop();

} // namespace lirana
