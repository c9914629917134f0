#pragma once
// The music's own player: a libmpv core of its own, sound only, that never
// opens a window or touches the video area. It plays one file at a time and
// says when a file is done with; what comes next is its owner's choice.

#include <QObject>
#include <QString>
#include <memory>

struct mpv_event;

namespace lirana {

class MpvCore;

class MusicPlayer : public QObject {
    Q_OBJECT
public:
    // Where the sound goes: an mpv "ao" value (empty: as the songs' player
    // chooses), and for "pcm" the WAV file it writes.
    struct Output {
        QByteArray audioOutput;
        QString pcmFile;
        // LIRANA_AUDIO_OUTPUT as the songs' player reads it; "pcm" writes
        // the dump beside the songs' own, in the current folder.
        static Output ofThisProcess();
    };
    explicit MusicPlayer(const Output &output, QObject *parent = nullptr);
    ~MusicPlayer() override;

    // Makes the file the current one, from its start, paused or playing.
    // Throws lirana::Error when mpv refuses it outright; a file that cannot
    // be decoded fails later through finished(false).
    void load(const QString &path, bool paused);
    void setPaused(bool paused);
    // 0 to 100, as mpv's own volume (cubic).
    void setVolume(double percent);
    void setMuted(bool muted);

    // What the core says now, for checks from outside.
    double position() const;  // seconds; negative without a file
    bool paused() const;
    bool muted() const;
    double volume() const;
    QString path() const;

signals:
    // The file played to its end (true) or could not be played (false);
    // not when replaced.
    void finished(bool playedToEnd);
    // The file's title (its tag, else its name), once it is known.
    void titleKnown(const QString &title);

private:
    void handleEvent(const mpv_event &e);

    std::unique_ptr<MpvCore> core_;
    bool loaded_ = false;  // the current file is open
};

} // namespace lirana
