/*
 * Turns the presence of a graphics device node into mpv's decoding options, and gets the X11
 * display from Qt, null without an application object or X11.
 */
#include "playback/hwdec.h"

#include "playback/mpvvideopath.h"

#include <QGuiApplication>

namespace lirana {

HardwareDecoding hardwareDecodingFor(const QString &devRoot)
{
    if (graphicsDevicePresent(devRoot))
        return {kHardwareDecoding, "auto"};
    return {kNoHardwareDecoding, "no"};
}

void *x11DisplayForInterop()
{
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
#endif
    return nullptr;
}

} // namespace lirana
