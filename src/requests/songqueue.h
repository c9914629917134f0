#pragma once
// The singers' queue: requests from the phones (and their withdrawals), the
// host's removals and moves to the top, and the next song to sing. Fair
// turns: a singer's n-th request of the night goes after every other
// singer's n-th; within a round, in order of arrival. A night ends twelve
// hours after a singer's last song, or when the host starts a new one.
// A singer on hold keeps their places but is passed over until released.
// The night's history of songs sung feeds the guards against repeats.
// Pure data, no widget; saved as text (see serialize) on every change by
// its owner.

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>
#include <variant>

namespace lirana::requests {

struct QueueEntry {
    quint64 id = 0;          // unique over the queue's life, never reused
    QString singer;          // as cleaned by cleanSingerName
    QString folder;          // the library folder the song was chosen from
    QString entry;           // the song's path from that folder, '/'-separated (Playlist entry)
    int round = 1;           // the singer's n-th request; 0: the host moved it to the top
    QByteArray secretHash;   // SHA-256 of the withdrawal secret, hex
    int key = 0;             // semitones the song starts in, kMinRequestKey..kMaxRequestKey
};

// A song of the night's history: every song that started, queued or not.
struct SungSong {
    qint64 time = 0;         // the queue's clock when it started
    QString singer;          // empty for a song not from the queue
    QString path;            // the song's file, as the transport names it
    int key = 0;             // the key it was sung in (the last one set while it played)
};

// Which guards a request passes: the host may override the repeats.
enum class Guards { All, NoRepeats };

// A request taken: its id, its place (1: sings next), and the secret that
// withdraws it (hex, 128 random bits), known only to the phone that asked.
struct Added {
    quint64 id = 0;
    int turn = 0;
    QByteArray secret;
};

// The name as a singer types it, trimmed; empty with *error set (a Spanish
// text) when it is empty, longer than 30 characters, holds a control
// character or draws nothing (only spaces, joiners and the like).
QString cleanSingerName(const QString &typed, QString *error);

// The song's name as the queue shows it: the entry's file name without its
// extension ("Disco 1/Tema.cdg" is "Tema").
QString songTitle(const QString &entry);

// Whether two byte strings are equal, in a time that depends on their
// lengths only: for secrets and keys a stranger sends.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b);

// A number in plain decimal digits from min to max, as ids and counts are
// written in paths and in the queue's file; nullopt for anything else.
std::optional<quint64> plainDecimal(const QByteArray &text, quint64 min, quint64 max);

// How the queue's file names the folder of a request's song (folder, as
// read): the text of the songs' folder setting (settingText, the folder's
// own name when no setting names it) when that is relative; else relative
// to the program folder when the folder lies in it; else the folder. So a
// queue goes with a program folder moved elsewhere with its songs. A
// relative text read back is taken from the program folder, as the
// setting is.
// Whether a refusal of add() is one of the repeat guards, which the host
// may override.
bool isRepeatRefusal(const QString &text);

QString queueFolderText(const QString &folder, const QString &settingText, const QString &programFolder);

class SongQueue {
public:
    // Seconds since the epoch; the system clock unless a test sets another.
    using Clock = std::function<qint64()>;
    SongQueue();
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Called after every change (not after load).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // A singer's request. Errors (Spanish, shown to the phone): a bad name,
    // the singer already holding 3 waiting requests, the queue holding 300.
    // Also refused, with the texts of isRepeatRefusal: the song already
    // waiting, and the song sung less than the repeat time ago (unless
    // guards say otherwise). A singer already in the night under another
    // spelling keeps the one they came with; their kept key for the song,
    // if any, is the request's.
    std::variant<Added, QString> add(const QString &singer, const QString &folder,
                                     const QString &entry, Guards guards = Guards::All);
    // Minutes within which a song sung is refused again; 0: never.
    void setRepeatMinutes(int minutes) { repeatMinutes_ = minutes; }
    int repeatMinutes() const { return repeatMinutes_; }
    // The phone's withdrawal: false when no entry has that id and secret.
    bool withdraw(quint64 id, const QByteArray &secret);
    // The host's removal and move to the top: false when no entry has that id.
    bool remove(quint64 id);
    // The request moved to the top is its singer's song of this round:
    // their other requests each go back a round.
    bool moveToTop(quint64 id);
    // One place up or down in the list, past whatever entry is there: false
    // when no entry has that id or it is at that end already.
    bool moveBy(quint64 id, int places);
    // The request's key, clamped to kMinRequestKey..kMaxRequestKey.
    bool setKey(quint64 id, int key);

    // Holds: the singer's requests stay in place but are passed over until
    // the host releases them. By singer, in any spelling. False when
    // nothing changes.
    bool hold(const QString &singer, bool held);
    bool isHeld(const QString &singer) const;
    // The first entry whose singer is not held, or nullptr.
    const QueueEntry *next() const;
    // The key a singer changed a song to while singing it tonight: their
    // next request of it starts there. Also the newest history song's key.
    void keepKey(const QString &singer, const QString &folder, const QString &entry, int key);
    // A song that started outside the queue, for the history and the repeat
    // guard (a queued one goes there when taken).
    void noteSung(const QString &path);
    // The key the newest song of the history was left in.
    void setLastSungKey(int key);
    // Oldest first; at most kMaxHistory songs of the night.
    const QVector<SungSong> &history() const { return history_; }
    // Increases with every change of the history.
    quint64 historyVersion() const { return historyVersion_; }
    // The host's new night: no one has sung yet; the waiting requests stay,
    // their rounds counted afresh.
    void newNight();
    // The first entry not held, taken off the queue; counts as sung for its
    // singer's turns. nullopt when there is none.
    std::optional<QueueEntry> takeFirst();
    // The entry whose song has started, taken off the queue wherever it
    // stands; counts as sung. nullopt when no entry has that id.
    std::optional<QueueEntry> takeSung(quint64 id);

    const QVector<QueueEntry> &entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    // 1 for the first entry to sing, counting only singers not held (a held
    // entry's turn is where it would sing if released); 0 when no entry has
    // that id.
    int turnOf(quint64 id) const;
    // Increases with every change; lets readers cache what they make of it.
    quint64 version() const { return version_; }

    // How the file writes a request's folder and reads it back; as it is,
    // until set.
    struct FolderSpelling {
        std::function<QString(const QString &folder)> written;
        std::function<QString(const QString &text)> read;
    };
    void setFolderSpelling(FolderSpelling spelling) { spelling_ = std::move(spelling); }

    // The text saved in the queue's file, and the queue it gives back.
    // Entries for which keep(folder, entry) is false (their song is gone)
    // are dropped; a damaged file gives what can be read of it. What a
    // singer sang more than a night ago no longer counts.
    QByteArray serialize() const;
    void load(const QByteArray &text, const std::function<bool(const QString &folder, const QString &entry)> &keep);

private:
    struct Sung {
        int count = 0;
        qint64 last = 0;   // the clock's time of the last one
    };
    void changed();
    qsizetype indexOf(quint64 id) const;   // -1 when no entry has that id
    // The singer's waiting requests given the rounds that follow their songs
    // sung and those the host put on top, in the order they stand.
    void renumber(const QString &key);
    // The keys of the singers with requests waiting, first in the queue first.
    QStringList waitingSingers() const;
    QVector<QueueEntry> entries_;
    QHash<QString, Sung> sung_;    // by singer key: songs sung tonight
    QSet<QString> held_;           // singer keys
    struct Kept {
        int key = 0;
        qint64 time = 0;
    };
    QHash<QString, Kept> keptKeys_;   // by keptKeyOf(singer key, path)
    QVector<SungSong> history_;
    QVector<QByteArray> historyRecords_;   // each song's line of the file
    quint64 historyVersion_ = 1;
    int repeatMinutes_;
    void addHistory(SungSong song);
    QString refusedRepeat(const QString &folder, const QString &entry) const;
    Clock clock_;
    FolderSpelling spelling_;
    quint64 nextId_ = 1;
    quint64 version_ = 1;
    std::function<void()> onChange_;
};

} // namespace lirana::requests
