#include "app/formservices.h"

#include "playback/mpvsoundplayer.h"
#include "playback/mpvvideoplayer.h"

namespace lirana {

FormServices realServices(const QString &programFolder)
{
    FormServices s;
    s.programFolder = programFolder;
    s.dialogs = std::make_shared<QtDialogs>();
    s.makeVideoPlayer = [](QWidget *parent) -> VideoPlayer * { return new MpvVideoPlayer(parent); };
    s.makeSoundPlayer = []() -> std::unique_ptr<SoundPlayer> { return std::make_unique<MpvSoundPlayer>(); };
    return s;
}

} // namespace lirana
