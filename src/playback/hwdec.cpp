#include "playback/hwdec.h"

#include <QGuiApplication>

namespace lirana {

void *x11DisplayForInterop()
{
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
#endif
    return nullptr;
}

} // namespace lirana
