#pragma once
// Fakes for the main window's seams: they record what was asked of them and
// answer from queues the test fills.

#include "widgets/dialogs.h"
#include "playback/soundplayer.h"
#include "playback/videoplayer.h"

#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace lirana::test {

class FakeVideoPlayer : public QWidget, public VideoPlayer {
    Q_OBJECT
public:
    explicit FakeVideoPlayer(QWidget *parent = nullptr);
    QWidget *widget() override { return this; }
    void setUrl(const QString &url) override;
    QString url() const override;
    void play() override;
    void pause() override;
    void stop() override;
    bool paused() const override { return paused_; }
    // From setUrl of a file until stop; play loads a stopped item again.
    bool hasSong() const override { return loaded_; }
    void setKeyShift(int semitones) override;
    int keyShift() const override { return keyShift_; }
    void setLoudnessNormalisation(bool on) override;
    // Tempo and voice go back to the song's own with each new item.
    void setTempo(int percent) override;
    int tempo() const override { return tempo_; }
    void setVoice(int voice) override;
    int voice() const override { return voice_; }
    int soundTracks() const override { return tracks; }
    void setAudioDelay(int ms) override;
    void setSilenceTrim(bool on) override;
    // Kept across items, as the real player keeps them.
    void setVolume(int percent) override;
    int volume() const override { return volume_; }
    void setMuted(bool muted) override;
    bool muted() const override { return muted_; }
    // The item plays to its end, as the real player says it.
    void finish();

    // Every call in order: "setUrl <url>", "url", "play", "pause", "stop",
    // "setKeyShift <n>", "setLoudnessNormalisation <0|1>", "setVolume <n>",
    // "setMuted <0|1>", "setTempo <n>", "setVoice <n>", "setAudioDelay <ms>",
    // "setSilenceTrim <0|1>".
    QStringList calls;
    // The sound tracks the items have.
    int tracks = 1;
    // Operations (as named in calls) that throw.
    QSet<QString> failing;
    // The URLs started by play, in order.
    QStringList played;

private:
    void step(const QString &op, const QString &arg = QString()) const;
    QString url_;
    bool paused_ = true;  // as a real player: paused by setUrl, pause, stop
    bool loaded_ = false;
    bool started_ = false;  // OnSongStart said for the item loaded
    int keyShift_ = 0;  // back to 0 with each new item, as the real player
    int tempo_ = 100;
    int voice_ = 0;
    int volume_ = 100;
    bool muted_ = false;
};

class FakeDialogs : public Dialogs {
public:
    struct Shown {
        QString kind;     // "message", "question", "error", "openPicture", "chooseFolder"
        QString text;     // text, or the start folder of a chooser
        QString caption;  // caption of a question, or the filter of the picture dialog
    };
    void message(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text, const QString &caption) override;
    void errorReport(QWidget *parent, const QString &text) override;
    std::optional<QString> openPicture(QWidget *parent, const QString &startFolder,
                                       const QString &filter) override;
    std::optional<QString> chooseFolder(QWidget *parent, const QString &startFolder) override;

    QList<Shown> shown;
    QQueue<bool> answers;                      // questions; No when empty
    QQueue<std::optional<QString>> pictures;   // picture dialog; cancel when empty
    QQueue<std::optional<QString>> folders;    // folder dialog; cancel when empty

    QStringList errors() const;      // texts of the error reports
    QStringList messages() const;    // texts of the plain boxes
    int count(const QString &kind) const;
};

class FakeSoundPlayer : public SoundPlayer {
public:
    void playFile(const QString &path) override;
    QStringList played;       // every path asked for, in order
    QSet<QString> failing;    // paths that throw
};

} // namespace lirana::test
