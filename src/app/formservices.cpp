#include "app/formservices.h"

#include "playback/mpvvideoplayer.h"

namespace lirana {

FormServices realServices(const QString &programFolder)
{
    FormServices s;
    s.programFolder = programFolder;
    s.dialogs = std::make_shared<QtDialogs>();
    s.makeVideoPlayer = [](QWidget *parent) -> VideoPlayer * { return new MpvVideoPlayer(parent); };
    return s;
}

} // namespace lirana
