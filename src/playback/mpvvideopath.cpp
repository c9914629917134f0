/*
 * Decides whether video is drawn through OpenGL or in software. videoPathForThisMachine first
 * weighs the forced choice and the device nodes, which needs no OpenGL context; only if OpenGL is
 * still possible does it create one to probe. A forced "sw" wins over everything, while a forced
 * "gl" skips the device and renderer name checks but still needs a usable version.
 */
#include "playback/mpvvideopath.h"

#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

namespace lirana {

namespace {

// Mesa's CPU drivers and the generic names others give theirs.
const char *const kSoftwareRenderers[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                          "softrast", "lavapipe"};

// mpv renders with desktop OpenGL 2.1 and GLSL 1.20, or OpenGL ES 2.0.
bool versionUsable(const QSurfaceFormat &f, const QString &glsl)
{
    // OpenGL ES is settled before the GLSL check, whose pattern expects the text to start with a
    // number.
    if (f.renderableType() == QSurfaceFormat::OpenGLES)
        return f.majorVersion() >= 2;
    if (f.majorVersion() < 2 || (f.majorVersion() == 2 && f.minorVersion() < 1))
        return false;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(glsl);
    // Major and minor become one number: "1.20" gives 120 and passes, "1.10" gives 110 and fails,
    // as does an empty text.
    return m.hasMatch() && m.captured(1).toInt() * 100 + m.captured(2).toInt() >= 120;
}

} // namespace

bool isSoftwareRenderer(const QString &renderer)
{
    for (const char *name : kSoftwareRenderers)
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

VideoPath chooseVideoPath(const OpenGLInfo &gl, const QString &forced)
{
    if (forced == QLatin1String("sw") || !gl.usable)
        return VideoPath::Software;
    if (forced == QLatin1String("gl"))
        return VideoPath::OpenGL;
    return isSoftwareRenderer(gl.renderer) ? VideoPath::Software : VideoPath::OpenGL;
}

OpenGLInfo probeOpenGL()
{
    OpenGLInfo info;
    QOpenGLContext context;
    if (!context.create()) {
        info.reason = QString::fromUtf8(kNoContextText);
        return info;
    }
    QOffscreenSurface surface;
    // The surface takes the format the context really got, since makeCurrent needs the two to be
    // compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        info.reason = QString::fromUtf8(kNoCurrentText);
        return info;
    }
    QOpenGLFunctions *f = context.functions();
    const auto text = [f](unsigned name) {
        const auto *s = reinterpret_cast<const char *>(f->glGetString(name));
        return s ? QString::fromLatin1(s).left(200) : QString();
    };
    info.renderer = text(GL_RENDERER);
    const QString glsl = text(GL_SHADING_LANGUAGE_VERSION);
    info.usable = versionUsable(context.format(), glsl);
    if (!info.usable)
        info.reason = QString::fromUtf8(kOldOpenGLText)
                          .arg(context.format().majorVersion())
                          .arg(context.format().minorVersion())
                          .arg(glsl.isEmpty() ? QStringLiteral("?") : glsl);
    context.doneCurrent();
    return info;
}

bool graphicsDevicePresent(const QString &devRoot)
{
    const QDir dri(devRoot + QStringLiteral("/dri"));
    // Device nodes are not regular files, so entryList leaves them out without QDir::System.
    if (!dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::AllEntries | QDir::System).isEmpty())
        return true;
    // The digit in the pattern keeps names such as "nvidiactl" from counting as a card.
    return !QDir(devRoot).entryList({QStringLiteral("nvidia[0-9]*")}, QDir::AllEntries | QDir::System).isEmpty();
}

namespace {
// " GL " reads as "gl"; values other than "sw" and "gl" act as if unset.
QString forcedPath() { return qEnvironmentVariable(kVideoPathVariable).trimmed().toLower(); }
} // namespace

bool openGLPossible()
{
    const QString forced = forcedPath();
    if (forced == QLatin1String("sw"))
        return false;
    return forced == QLatin1String("gl") || graphicsDevicePresent();
}

VideoPath videoPathForThisMachine()
{
    if (!openGLPossible())
        return VideoPath::Software;
    return chooseVideoPath(probeOpenGL(), forcedPath());
}

} // namespace lirana
