/*
 * Takes the place of the video player, the dialogs and the sound player in tests, writing what is
 * asked of them to lists the test can read. The player's logged operations pass through step
 * first, which may throw, and change the state only afterwards, so an operation made to fail
 * leaves the state as it was. finish is the test's own way to end an item and is not logged. The
 * dialogs that need an answer take it from queues after logging the request.
 */
#include "fakes.h"

#include "core/errors.h"

namespace lirana::test {

FakeVideoPlayer::FakeVideoPlayer(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void FakeVideoPlayer::step(const QString &op, const QString &arg) const
{
    // url() is const yet logged like the others, so step is const too and writes the list through
    // a cast.
    auto *self = const_cast<FakeVideoPlayer *>(this);
    // Only a null arg is left out; an empty one that is not null still gives the operation and a
    // space.
    self->calls << (arg.isNull() ? op : op + QLatin1Char(' ') + arg);
    // The call is in the list already when this throws, so failed calls can be counted too.
    if (failing.contains(op))
        throw Error(QStringLiteral("fallo del reproductor: %1").arg(op));
}

void FakeVideoPlayer::setUrl(const QString &url)
{
    step(QStringLiteral("setUrl"), url);
    url_ = localPathOfUrl(url);
    paused_ = true;
    loaded_ = !url_.isEmpty();
    started_ = false;
    keyShift_ = 0;
    tempo_ = 100;
    voice_ = 0;
}

QString FakeVideoPlayer::url() const
{
    step(QStringLiteral("url"));
    return url_;
}

void FakeVideoPlayer::play()
{
    step(QStringLiteral("play"));
    // A play that resumes a paused item is added too, so one item can stand here more than once.
    played << url_;
    paused_ = false;
    // stop and finish unload the item but keep url_, so play starts it afresh: after
    // setKeyShift(2), stop and play, keyShift() is 0.
    if (!loaded_ && !url_.isEmpty()) {
        loaded_ = true;
        started_ = false;
        keyShift_ = 0;
        tempo_ = 100;
        voice_ = 0;
    }
    // started_ outlasts a pause, so OnSongStart is said once for each load and not on resuming.
    if (loaded_ && !started_) {
        started_ = true;
        if (OnSongStart)
            OnSongStart();
    }
}

void FakeVideoPlayer::finish()
{
    // Settled before OnSongEnd, so that a handler which loads and plays the next song does not
    // have its state overwritten on return.
    loaded_ = false;
    paused_ = true;
    if (OnSongEnd)
        OnSongEnd();
}

void FakeVideoPlayer::pause()
{
    step(QStringLiteral("pause"));
    paused_ = true;
}

void FakeVideoPlayer::stop()
{
    step(QStringLiteral("stop"));
    paused_ = true;
    loaded_ = false;
}

void FakeVideoPlayer::setKeyShift(int semitones)
{
    step(QStringLiteral("setKeyShift"), QString::number(semitones));
    keyShift_ = semitones;
}

void FakeVideoPlayer::setLoudnessNormalisation(bool on)
{
    step(QStringLiteral("setLoudnessNormalisation"), QString::number(on ? 1 : 0));
}

void FakeVideoPlayer::setTempo(int percent)
{
    step(QStringLiteral("setTempo"), QString::number(percent));
    tempo_ = percent;
}

void FakeVideoPlayer::setVoice(int voice)
{
    step(QStringLiteral("setVoice"), QString::number(voice));
    voice_ = voice;
}

void FakeVideoPlayer::setAudioDelay(int ms)
{
    step(QStringLiteral("setAudioDelay"), QString::number(ms));
}

void FakeVideoPlayer::setSilenceTrim(bool on)
{
    step(QStringLiteral("setSilenceTrim"), QString::number(on ? 1 : 0));
}

void FakeVideoPlayer::setVolume(int percent)
{
    step(QStringLiteral("setVolume"), QString::number(percent));
    volume_ = percent;
}

void FakeVideoPlayer::setMuted(bool muted)
{
    step(QStringLiteral("setMuted"), QString::number(muted ? 1 : 0));
    muted_ = muted;
}

void FakeDialogs::message(QWidget *, const QString &text)
{
    shown.append({QStringLiteral("message"), text, QString()});
}

bool FakeDialogs::question(QWidget *, const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("question"), text, caption});
    return answers.isEmpty() ? false : answers.dequeue();
}

void FakeDialogs::errorReport(QWidget *, const QString &text)
{
    shown.append({QStringLiteral("error"), text, QString()});
}

std::optional<QString> FakeDialogs::openPicture(QWidget *, const QString &startFolder,
                                                const QString &filter)
{
    shown.append({QStringLiteral("openPicture"), startFolder, filter});
    // A std::nullopt in the queue cancels that one dialog, with further answers able to follow it.
    return pictures.isEmpty() ? std::nullopt : pictures.dequeue();
}

std::optional<QString> FakeDialogs::chooseFolder(QWidget *, const QString &startFolder)
{
    shown.append({QStringLiteral("chooseFolder"), startFolder, QString()});
    return folders.isEmpty() ? std::nullopt : folders.dequeue();
}

static QStringList textsOf(const QList<FakeDialogs::Shown> &shown, const QString &kind)
{
    QStringList out;
    for (const auto &s : shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

QStringList FakeDialogs::errors() const { return textsOf(shown, QStringLiteral("error")); }
QStringList FakeDialogs::messages() const { return textsOf(shown, QStringLiteral("message")); }
int FakeDialogs::count(const QString &kind) const { return int(textsOf(shown, kind).size()); }

void FakeSoundPlayer::playFile(const QString &path)
{
    played << path;
    if (failing.contains(path))
        throw Error(QStringLiteral("no se puede abrir %1").arg(path));
}

} // namespace lirana::test
