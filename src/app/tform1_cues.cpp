// Sound cues over the video: "g" the points cue, "f" the next error cue,
// "z" back to the first error cue.

#include "app/tform1.h"

#include "widgets/controls.h"
#include "core/errors.h"
#include "playback/cues.h"

#include <QFileInfo>
#include <QListWidget>

namespace C = lirana::cues;

namespace {

QString cueEntry(const QListWidget *list, int index)
{
    if (index < 0 || index >= list->count())
        throw lirana::ListIndexError(index);
    return list->item(index)->text();
}

// The banner's own flag, so the cues answer before the window is on screen.
bool bannerShown(const TForm1 &form)
{
    return !form.Panel4->isHidden();
}

} // namespace

QStringList lirana::cues::cueFiles(const ProgramFolders &folders)
{
    QStringList paths;
    for (const char *name : kFiles) {
        const QString path = folders.resource(QLatin1String(kFolder) + QLatin1String(name));
        if (!QFileInfo(path).isFile())
            break;
        paths << path;
    }
    return paths;
}

void TForm1::buildCues()
{
    ListBox2 = new QListWidget(this);
    ListBox2->setGeometry(C::kListRect);
    ListBox2->addItems(C::cueFiles(services().folders()));
    ListBox2->hide();
    MediaPlayer1 = lirana::LazySoundPlayer(services().makeSoundPlayer);
}

void TForm1::PlaySoundFile(const QString &path)
{
    try {
        if (lirana::SoundPlayer *player = MediaPlayer1.get())
            player->playFile(path);
    } catch (...) {
        // A cue that cannot play is left out without a word.
    }
}

void TForm1::SpeedButton10Click()
{
    if (bannerShown(*this))
        PlaySoundFile(cueEntry(ListBox2, C::kPointsCue));
}

void TForm1::SpeedButton9Click()
{
    if (!bannerShown(*this))
        return;
    if (errorCue > C::kLastErrorCue)
        errorCue = C::kFirstErrorCue;
    PlaySoundFile(cueEntry(ListBox2, errorCue));
    ++errorCue;
}

void TForm1::SpeedButton13Click()
{
    errorCue = C::kFirstErrorCue;
}
