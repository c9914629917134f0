#pragma once
// One libmpv core, owned: created with its options, its events drained on
// the UI thread, destroyed with its owner. Failing calls throw lirana::Error.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;
class QObject;

namespace lirana {

// Where the sound servers and devices mpv plays to are found.
struct SoundPlaces {
    QString runtimeDir;           // $XDG_RUNTIME_DIR
    QString home;
    QString devRoot;              // "/dev"
    QByteArray pulseServer;       // $PULSE_SERVER
    QByteArray pipewireRemote;    // $PIPEWIRE_REMOTE
    QString pipewireRuntimeDir;   // $PIPEWIRE_RUNTIME_DIR
    static SoundPlaces ofThisProcess();
};

// mpv's audio outputs that have something to open here, in mpv's own order,
// as a list for its "ao" option; empty when none has. Probing an output
// whose server or device is absent makes its library print to stderr.
QByteArray presentAudioOutputs(const SoundPlaces &places);

class MpvCore {
public:
    using Option = std::pair<const char *, const char *>;
    // Events are handed to onEvent on receiver's thread, never inside mpv's
    // own callback.
    MpvCore(std::initializer_list<Option> options, QObject *receiver,
            std::function<void(const mpv_event &)> onEvent = {});
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return mpv_; }
    // A libmpv error code as the operator reads it.
    static QString errorText(int code);
    void command(std::initializer_list<const char *> args);
    // Makes path the one current file, in place of the one before.
    void loadFile(const char *path);
    void setFlag(const char *name, bool on);
    void setText(const char *name, const char *value);
    // A list property from its items as they are, none split or parsed
    // (a path list given as text would be cut at every ':').
    void setList(const char *name, const QByteArrayList &items);
    // Units that add to a player (audio filters) hear its core's events too,
    // after the owner, for as long as the core lives.
    void addListener(std::function<void(const mpv_event &)> listener);
    // Property changes arrive as MPV_EVENT_PROPERTY_CHANGE events, in the
    // format asked for (an mpv_format value).
    void observe(const char *name, int format);
    // Blocking reads: for tests and tools, never for what the window shows.
    bool flag(const char *name, bool fallback) const;
    double number(const char *name, double fallback) const;
    QString text(const char *name) const;

    // True once any core found no sound device (none present, or the one
    // tried fell back to the null output); cores made after that ask for
    // the null output at once.
    static bool noSoundDevice();
    // Whether this core asks for the null output because no device opened
    // (from the load after the one that found no device).
    bool nullAudio() const { return nullAudio_; }

    [[noreturn]] static void fail(const char *what, int code);

private:
    void drain();
    void audioOutputChanged(const mpv_event &e);

    mpv_handle *mpv_ = nullptr;
    QObject *receiver_;
    std::function<void(const mpv_event &)> onEvent_;
    std::vector<std::function<void(const mpv_event &)>> listeners_;
    bool chosenOutput_ = false;  // the owner named its own audio output
    bool nullAudio_ = false;
    bool switchToNull_ = false;  // at the next load
};

} // namespace lirana
