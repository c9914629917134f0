#pragma once
// Which way video frames reach the screen: mpv's OpenGL renderer where the
// OpenGL driver is real hardware, mpv's software renderer into a plain
// picture otherwise (a software OpenGL driver costs several times the CPU of
// scaling in software, and some machines have no usable OpenGL at all).

#include <QString>

namespace lirana {

enum class VideoPath { OpenGL, Software };

struct OpenGLInfo {
    bool usable = false;  // a context of a version mpv can render with
    QString renderer;     // GL_RENDERER, empty when no context came up
    QString reason;       // why it is not usable
};

// Shown once when no video path can be set up; %1 is the reason.
inline constexpr char kNoVideoText[] = "No se puede mostrar el video: %1";
inline constexpr char kNoContextText[] = "no se puede crear un contexto OpenGL";
inline constexpr char kNoCurrentText[] = "no se puede activar un contexto OpenGL";
inline constexpr char kOldOpenGLText[] = "OpenGL %1.%2 (GLSL %3) es demasiado antiguo";

// Names the environment variable LIRANA_VIDEO may hold: "gl" or "sw".
inline constexpr char kVideoPathVariable[] = "LIRANA_VIDEO";

// Whether a GL_RENDERER text names a driver that rasterises on the CPU.
bool isSoftwareRenderer(const QString &renderer);

// The path for this OpenGL, unless forced ("gl" or "sw"; anything else is
// ignored). OpenGL is never chosen when it is not usable.
VideoPath chooseVideoPath(const OpenGLInfo &gl, const QString &forced);

// Tries an OpenGL context off screen, before any OpenGL widget exists (one
// that fails inside Qt takes the program with it). Needs a QGuiApplication.
OpenGLInfo probeOpenGL();

// Whether the machine has a graphics device node (DRM or NVIDIA) at all;
// without one any OpenGL can only be a software one.
bool graphicsDevicePresent(const QString &devRoot = QStringLiteral("/dev"));

// Whether the path for this machine and environment may be OpenGL, known
// before any application object: only then are OpenGL contexts shared.
bool openGLPossible();

// The path for this machine and environment. With no graphics device the
// OpenGL probe is skipped: loading a software OpenGL driver only to learn
// that it is one costs start-up time and memory.
VideoPath videoPathForThisMachine();

} // namespace lirana
