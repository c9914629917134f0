/*
 * Keeps the waiting requests in singing order and remembers who sang what during the night. The
 * list itself is the order: add() gives a request a round from its singer's songs sung and
 * waiting, then inserts it behind that round, while the host's moves may rearrange the list
 * afterwards. Taking an entry off as sung raises its singer's count and extends the history, which
 * later feeds the repeat guard and the choice of spelling. Singers are matched by their searchKey,
 * so counts, holds and kept keys hold across spellings. Changes end in changed(), and serialize()
 * and load() carry the whole state through a tab-separated text.
 */
#include "requests/songqueue.h"

#include "core/fsname.h"
#include "library/library.h"
#include "requests/requestsconstants.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <array>

namespace lirana::requests {

namespace {

// The largest time a count's field is read with: fifteen digits.
constexpr quint64 kMaxEpochSeconds = 999'999'999'999'999;

// Characters that would let a name change how the text around it shows:
// line breaks, and the marks that reorder right-to-left text.
bool isControl(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    // cleanSingerName joins valid surrogate pairs before asking, so a surrogate seen here is a
    // lone half, which is not a character.
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether a character draws something: a name made only of spaces, joiners,
// byte-order marks or the letters that draw nothing shows blank everywhere.
bool isVisible(char32_t c)
{
    // The Hangul fillers and the blank braille pattern count as letters or symbols in Unicode, so
    // the category test below would take them for drawn characters.
    switch (c) {
    case 0x115F: case 0x1160: case 0x3164: case 0xFFA0:  // Hangul fillers
    case 0x2800:                                          // the blank braille pattern
    case 0x17B4: case 0x17B5:                             // Khmer inherent vowels
        return false;
    default:
        break;
    }
    switch (QChar::category(c)) {
    // Combining marks alone do not make a name visible, but a name with one letter among them
    // still passes, since cleanSingerName asks for a single visible character.
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

QByteArray newSecret()
{
    // Filled as whole 32-bit words because that is what fillRange writes; as hex the secret is
    // twice kSecretBytes characters long.
    std::array<quint32, kSecretBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words))
        .toHex();
}

QByteArray hashOf(const QByteArray &secret)
{
    // The hash is taken over the hex text of the secret, not the bytes it stands for, so a
    // withdrawal must bring back the same text that add() handed out.
    return QCryptographicHash::hash(secret, QCryptographicHash::Sha256).toHex();
}

bool isHashText(const QByteArray &text)
{
    // SHA-256 gives 32 bytes, hence 64 digits, and toHex writes them in lower case; an upper-case
    // hash would not match in withdraw, so it is refused on reading.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Every byte but letters, digits and "-._~" as %XX: tabs and line breaks in
// file names stay inside their field. (QUrl's function would take the bytes
// as UTF-8 text and lose those of Latin-1 names.)
QByteArray encoded(const QByteArray &bytes) { return bytes.toPercentEncoding(); }
QString decodedText(const QByteArray &field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}
// Paths keep the bytes of names that are not UTF-8.
QString decodedPath(const QByteArray &field)
{
    return decodeFileName(QByteArray::fromPercentEncoding(field));
}

// A request's song as the transport names it, and the history keeps it.
QString songPath(const QString &folder, const QString &entry)
{
    return folder + QLatin1Char('/') + entry;
}

// A singer's song, for the keys kept tonight.
QString keptKeyOf(const QString &singerKey, const QString &path)
{
    return singerKey + QLatin1Char('\n') + path;
}

// Declared ahead because historyRecord needs keyField before its body appears.
int clampedKey(qint64 key);
QByteArray keyField(int key);

// A history song's line of the file; kept with the song, as a night's
// history is a long text to write at every change.
QByteArray historyRecord(const SungSong &h)
{
    // The field order here is the one load() reads back: time, key, singer, path. A song from
    // outside the queue has an empty singer field, which still counts as a field.
    return "historia\t" + QByteArray::number(h.time) + '\t' + keyField(h.key) + '\t' + encoded(h.singer.toUtf8()) + '\t'
           + encoded(encodeFileName(h.path)) + '\n';
}

int clampedKey(qint64 key)
{
    return int(std::clamp<qint64>(key, kMinRequestKey, kMaxRequestKey));
}

// A key as the file writes it: its offset from the lowest, so the field is
// a plain decimal.
QByteArray keyField(int key)
{
    return QByteArray::number(key - kMinRequestKey);
}
std::optional<int> keyOfField(const QByteArray &field)
{
    // The lowest key is written as 0 and comes back as kMinRequestKey; a number beyond the width
    // of the range is refused rather than clamped.
    const auto read = plainDecimal(field, 0, quint64(kMaxRequestKey - kMinRequestKey));
    if (!read)
        return std::nullopt;
    return int(*read) + kMinRequestKey;
}

} // namespace

QString cleanSingerName(const QString &typed, QString *error)
{
    const QString name = typed.trimmed();
    bool ok = !name.isEmpty();
    bool seen = false;
    int characters = 0;
    for (qsizetype i = 0; ok && i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        // A character outside the basic plane takes two QChars; joining them makes it count once
        // towards the length limit, and the extra step of i keeps its second half from being
        // examined alone.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        // A control character ends the check before it is counted, and the loop stops at the first
        // failure, so a very long name costs no more than kMaxNameLength + 1 steps.
        ok = !isControl(c) && ++characters <= kMaxNameLength;
        seen = seen || isVisible(c);
    }
    if (!ok || !seen) {
        if (error)
            *error = QString::fromUtf8(kBadNameText);
        return QString();
    }
    if (error)
        error->clear();
    return name;
}

QString songTitle(const QString &entry)
{
    // Without a slash lastIndexOf gives -1, and the + 1 makes mid() start at 0, the whole entry.
    const QString name = entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension: ".cdg" stays as it is, while "Tema.v2.cdg"
    // loses just its last part and becomes "Tema.v2".
    return displayFileName(dot > 0 ? name.left(dot) : name);
}

std::optional<quint64> plainDecimal(const QByteArray &text, quint64 min, quint64 max)
{
    // Fifteen digits hold every value we take and cannot overflow.
    if (text.isEmpty() || text.size() > 15)
        return std::nullopt;
    quint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // "42" goes 0, 4, 42. Leading zeros are accepted, so "007" is 7 and two spellings can give
        // the same id; load() therefore compares the numbers, not the texts.
        value = value * 10 + quint64(c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR over the whole length instead of returning at the first
    // one, since an early return would tell by its timing how many leading bytes matched.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QString queueFolderText(const QString &folder, const QString &settingText, const QString &programFolder)
{
    // The setting's relative text is kept letter for letter, even if it leads out of the program
    // folder with "..".
    if (!settingText.isEmpty() && QDir::isRelativePath(settingText))
        return settingText;
    const QString program = QDir::cleanPath(programFolder);
    const QString cleaned = QDir::cleanPath(folder);
    if (cleaned == program)
        return QStringLiteral(".");
    // The slash is part of the test so that a sibling with a longer name does not match: with the
    // program in "/opt/lirana", "/opt/lirana/songs" becomes "songs" but "/opt/lirana2/songs" stays
    // whole.
    if (cleaned.startsWith(program + QLatin1Char('/')))
        return cleaned.mid(program.size() + 1);
    return folder;
}

bool isRepeatRefusal(const QString &text)
{
    // The texts themselves identify the refusal, so refusedRepeat must return them unaltered;
    // adding a title or a time to either would make this answer false.
    return text == QString::fromUtf8(kAlreadyWaitingText) || text == QString::fromUtf8(kSungRecentlyText);
}

SongQueue::SongQueue() : clock_([] { return QDateTime::currentSecsSinceEpoch(); })
{
    repeatMinutes_ = kDefaultRepeatMinutes;
}

QString SongQueue::refusedRepeat(const QString &folder, const QString &entry) const
{
    // The same song blocks a second request whoever asked for it, and this holds even with the
    // repeat time set to 0, which turns off just the history check below.
    for (const QueueEntry &e : entries_)
        if (e.entry == entry && e.folder == folder)
            return QString::fromUtf8(kAlreadyWaitingText);
    if (repeatMinutes_ <= 0)
        return QString();
    const QString path = songPath(folder, entry);
    // With 60 minutes the limit lies 3600 seconds back: a song started 3599 seconds ago is
    // refused, one started exactly 3600 seconds ago is accepted.
    const qint64 since = clock_() - qint64(repeatMinutes_) * 60;
    // Newest first: the search stops at the first song older than the guard.
    for (auto it = history_.crbegin(); it != history_.crend() && it->time > since; ++it)
        if (it->path == path)
            return QString::fromUtf8(kSungRecentlyText);
    return QString();
}

std::variant<Added, QString> SongQueue::add(const QString &singer, const QString &folder,
                                            const QString &entry, Guards guards)
{
    QString error;
    QString name = cleanSingerName(singer, &error);
    if (name.isEmpty())
        return error;
    // The key stays valid when name is replaced below, because a replacement is chosen for having
    // this same key.
    const QString key = searchKey(name);
    // A singer already in the night keeps the spelling they came with.
    int waiting = 0;
    for (const QueueEntry &e : entries_) {
        if (searchKey(e.singer) == key) {
            ++waiting;
            name = e.singer;
        }
    }
    // sung_ holds just the folded key, so the spelling has to come from the history. If the
    // singer's songs have already dropped out of it, the name stays as typed now.
    if (waiting == 0 && sung_.contains(key)) {
        for (auto it = history_.crbegin(); it != history_.crend(); ++it) {
            if (!it->singer.isEmpty() && searchKey(it->singer) == key) {
                name = it->singer;
                break;
            }
        }
    }
    // The limits are tested before the repeats and whatever the guards, so Guards::NoRepeats does
    // not let a request past a full singer or a full queue.
    if (waiting >= kMaxPerSinger)
        return QString::fromUtf8(kSingerFullText);
    if (entries_.size() >= kMaxQueue)
        return QString::fromUtf8(kQueueFullText);
    if (guards == Guards::All)
        if (const QString repeat = refusedRepeat(folder, entry); !repeat.isEmpty())
            return repeat;

    QueueEntry added;
    added.id = nextId_++;
    added.singer = name;
    added.folder = folder;
    added.entry = entry;
    // value() gives a default Kept when the singer has no key for this song, so the request starts
    // at key 0.
    added.key = keptKeys_.value(keptKeyOf(key, songPath(folder, entry))).key;
    // A singer with one song sung and one waiting gets round 3. Requests on top, with round 0,
    // count as waiting too, so they use up a turn.
    added.round = std::min(sung_.value(key).count + waiting + 1, kMaxRound);
    // The plain secret leaves in the returned Added and is not stored; the entry keeps its hash.
    const QByteArray secret = newSecret();
    added.secretHash = hashOf(secret);
    // After the last entry of this round or an earlier one: a round is in
    // order of arrival, and what the host put on top stays there.
    qsizetype at = entries_.size();
    // With rounds 0, 1, 1, 2 waiting, a new round 1 stops behind the third entry: at is 3 and the
    // place returned is 4.
    while (at > 0 && entries_[at - 1].round > added.round)
        --at;
    entries_.insert(at, added);
    changed();
    return Added{added.id, int(at) + 1, secret};
}

bool SongQueue::withdraw(quint64 id, const QByteArray &secret)
{
    const qsizetype i = indexOf(id);
    // Both sides are 64 hex digits, so the comparison runs its full length whatever secret was
    // sent.
    if (i < 0 || !equalInConstantTime(entries_[i].secretHash, hashOf(secret)))
        return false;
    entries_.removeAt(i);
    changed();
    return true;
}

bool SongQueue::remove(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    entries_.removeAt(i);
    changed();
    return true;
}

bool SongQueue::moveToTop(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return false;
    QueueEntry moved = entries_.takeAt(i);
    // Round 0 sorts before every singer's first: later requests go after it
    // whatever their round.
    const bool wasOnTop = moved.round == 0;
    moved.round = 0;
    const QString key = searchKey(moved.singer);
    // It must be back in the list before renumber runs, which counts the round 0 entries it finds
    // there. With nothing sung and rounds 1, 2, 3 waiting, moving the third to the top leaves the
    // others with rounds 2 and 3.
    entries_.prepend(std::move(moved));
    if (!wasOnTop)
        renumber(key);
    changed();
    return true;
}

bool SongQueue::moveBy(quint64 id, int places)
{
    const qsizetype i = indexOf(id);
    const qsizetype to = i + places;
    if (i < 0 || places == 0 || to < 0 || to >= entries_.size())
        return false;
    // Rounds stay: the host's order stands, and later requests still join
    // after the last of their round.
    entries_.move(i, to);
    changed();
    return true;
}

bool SongQueue::setKey(quint64 id, int key)
{
    const qsizetype i = indexOf(id);
    // The wanted key is compared after clamping, so pushing past the end of the range reports no
    // change and causes no save.
    if (i < 0 || entries_[i].key == clampedKey(key))
        return false;
    entries_[i].key = clampedKey(key);
    changed();
    return true;
}

bool SongQueue::hold(const QString &singer, bool held)
{
    const QString key = searchKey(singer);
    // Nothing asks whether the singer has requests waiting, so a hold may be set ahead of them,
    // and it outlasts their removal.
    if (key.isEmpty() || held_.contains(key) == held)
        return false;
    if (held)
        held_.insert(key);
    else
        held_.remove(key);
    changed();
    return true;
}

bool SongQueue::isHeld(const QString &singer) const
{
    // With no holds set, the usual test avoids folding the name; next() and turnOf() ask this for
    // entry after entry.
    return !held_.isEmpty() && held_.contains(searchKey(singer));
}

// The pointer leads into entries_, so it is good until the list next changes.
const QueueEntry *SongQueue::next() const
{
    for (const QueueEntry &e : entries_)
        if (!isHeld(e.singer))
            return &e;
    return nullptr;
}

void SongQueue::keepKey(const QString &singer, const QString &folder, const QString &entry, int key)
{
    const QString singerKey = searchKey(singer);
    if (singerKey.isEmpty())
        return;
    // The time is kept so that load() can drop the key once the night is over.
    keptKeys_.insert(keptKeyOf(singerKey, songPath(folder, entry)), {clampedKey(key), clock_()});
    if (!history_.isEmpty()) {
        // The newest history song takes the key without a comparison of paths, so call this for
        // the song that started last, before another one joins the history.
        history_.last().key = clampedKey(key);
        // The stored line holds the key as text, so it has to be made again whenever the song's
        // key changes, or the file would keep the old one.
        historyRecords_.last() = historyRecord(history_.last());
        ++historyVersion_;
    }
    changed();
}

void SongQueue::noteSung(const QString &path)
{
    // With no singer named, the song raises nobody's count and is passed over when add() looks for
    // a spelling, but its path still counts for the repeat guard.
    addHistory({clock_(), QString(), path, 0});
    changed();
}

void SongQueue::setLastSungKey(int key)
{
    if (history_.isEmpty() || history_.last().key == clampedKey(key))
        return;
    history_.last().key = clampedKey(key);
    historyRecords_.last() = historyRecord(history_.last());
    ++historyVersion_;
    changed();
}

// history_ and historyRecords_ go in step: the same index means the same song in both, so they are
// trimmed and extended together.
void SongQueue::addHistory(SungSong song)
{
    if (history_.size() >= kMaxHistory) {
        history_.removeFirst();
        historyRecords_.removeFirst();
    }
    // The line is made first, because the move below empties the song's strings.
    historyRecords_.append(historyRecord(song));
    history_.append(std::move(song));
    ++historyVersion_;
}

QStringList SongQueue::waitingSingers() const
{
    QStringList keys;
    for (const QueueEntry &e : entries_)
        if (const QString key = searchKey(e.singer); !keys.contains(key))
            keys << key;
    return keys;
}

// Waiting requests, holds and the id counter stay. A singer with two songs sung and rounds 3 and 4
// waiting goes back to rounds 1 and 2.
void SongQueue::newNight()
{
    sung_.clear();
    history_.clear();
    historyRecords_.clear();
    ++historyVersion_;
    keptKeys_.clear();
    // waitingSingers returns a list of its own, so renumber can take entries out and put them back
    // while this loop runs.
    for (const QString &key : waitingSingers())
        renumber(key);
    changed();
}

void SongQueue::renumber(const QString &key)
{
    // Their songs on top stand for the rounds after those sung.
    int round = sung_.value(key).count;
    // The singer's entries are taken out in the order they stand, so if the host has swapped two
    // of them, the one now in front gets the earlier round whatever its id.
    QVector<QueueEntry> theirs;
    for (qsizetype i = 0; i < entries_.size();) {
        if (searchKey(entries_[i].singer) != key) {
            ++i;
        } else if (entries_[i].round == 0) {
            ++round;
            ++i;
        } else {
            // i stays put, because takeAt brings the next entry to this index.
            theirs.append(entries_.takeAt(i));
        }
    }
    for (QueueEntry &e : theirs) {
        // With one song sung and one on top, round stands at 2 here, so the singer's other
        // requests get 3 and 4.
        e.round = std::min(++round, kMaxRound);
        // In its round by arrival.
        qsizetype at = entries_.size();
        while (at > 0
               && (entries_[at - 1].round > e.round || (entries_[at - 1].round == e.round && entries_[at - 1].id > e.id)))
            --at;
        // Ids rise with arrival, so stopping behind the last smaller id of the round restores the
        // order of arrival there.
        entries_.insert(at, std::move(e));
    }
}

std::optional<QueueEntry> SongQueue::takeFirst()
{
    const QueueEntry *first = next();
    if (!first)
        return std::nullopt;
    // Just the id is passed on, as takeSung removes the entry that first points to.
    return takeSung(first->id);
}

std::optional<QueueEntry> SongQueue::takeSung(quint64 id)
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    QueueEntry taken = entries_.takeAt(i);
    // The first song of the night creates the singer's record with a count of 0. The reference
    // stays valid to the end, as nothing below inserts into sung_.
    Sung &sung = sung_[searchKey(taken.singer)];
    sung.count = std::min(sung.count + 1, kMaxRound);
    sung.last = clock_();
    addHistory({sung.last, taken.singer, songPath(taken.folder, taken.entry), taken.key});
    changed();
    return taken;
}

int SongQueue::turnOf(quint64 id) const
{
    // With A held, then B and C waiting, B is 1 and C is 2; A also gets 1, the turn it would have
    // if released.
    int turn = 0;
    for (const QueueEntry &e : entries_) {
        if (e.id == id)
            return turn + 1;
        if (!isHeld(e.singer))
            ++turn;
    }
    return 0;
}

qsizetype SongQueue::indexOf(quint64 id) const
{
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id)
            return i;
    return -1;
}

QByteArray SongQueue::serialize() const
{
    QByteArray out = QByteArray(kQueueFileHeader) + '\n';
    for (const QueueEntry &e : entries_) {
        // Seven fields with the kind, the number load() asks for. Entries are written in list
        // order, which is how the host's moves are kept.
        out += "pedido\t" + QByteArray::number(e.id) + '\t' + QByteArray::number(e.round) + '\t'
               + e.secretHash + '\t' + encoded(e.singer.toUtf8()) + '\t'
               + encoded(encodeFileName(spelling_.written ? spelling_.written(e.folder) : e.folder)) + '\t' + encoded(encodeFileName(e.entry))
               + '\n';
    }
    // Hash tables have no fixed order; sorting makes the same state give the same text.
    QStringList singers = sung_.keys();
    singers.sort();
    for (const QString &singer : singers)
        out += "cantado\t" + encoded(singer.toUtf8()) + '\t' + QByteArray::number(sung_[singer].count) + '\t'
               + QByteArray::number(sung_[singer].last) + '\n';
    out += "siguiente\t" + QByteArray::number(nextId_) + '\n';
    // Lines an older reader passes over: holds, keys and the history.
    QStringList held = held_.values();
    held.sort();
    for (const QString &singer : held)
        out += "espera\t" + encoded(singer.toUtf8()) + '\n';
    for (const QueueEntry &e : entries_)
        if (e.key != 0)
            out += "tono\t" + QByteArray::number(e.id) + '\t' + keyField(e.key) + '\n';
    QStringList kept = keptKeys_.keys();
    kept.sort();
    for (const QString &k : kept) {
        // The first line break ends the singer's key; any later one belongs to the path.
        const qsizetype cut = k.indexOf(QLatin1Char('\n'));
        out += "guardado\t" + QByteArray::number(keptKeys_[k].time) + '\t' + keyField(keptKeys_[k].key) + '\t'
               + encoded(k.left(cut).toUtf8()) + '\t' + encoded(encodeFileName(k.mid(cut + 1))) + '\n';
    }
    for (const QByteArray &record : historyRecords_)
        out += record;
    return out;
}

void SongQueue::load(const QByteArray &text,
                     const std::function<bool(const QString &, const QString &)> &keep)
{
    entries_.clear();
    sung_.clear();
    held_.clear();
    keptKeys_.clear();
    history_.clear();
    historyRecords_.clear();
    ++historyVersion_;
    nextId_ = 1;
    // The version rises here although onChange_ is not called, so readers that cache by version
    // notice the new queue even when the text is then refused.
    ++version_;
    if (text.size() > kMaxQueueFileBytes)
        return;
    const QList<QByteArray> lines = text.split('\n');
    // A file whose lines end in CR LF is read like one with LF alone.
    auto withoutCr = [](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    if (lines.isEmpty() || withoutCr(lines.first()) != kQueueFileHeader)
        return;

    const qint64 now = clock_();
    QSet<QString> nightOver;   // singers whose songs no longer count
    quint64 next = 1;
    QSet<quint64> ids;
    QHash<QString, int> waiting;
    QHash<quint64, int> keys;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = withoutCr(lines[i]).split('\t');
        // split() gives at least one field even for an empty line, so first() is valid; a line of
        // unknown kind or with another number of fields matches no branch and is passed over.
        const QByteArray &kind = fields.first();
        if (kind == "pedido" && fields.size() == 7) {
            // One below the limit, so that e.id + 1 still fits the range accepted for "siguiente".
            const auto id = plainDecimal(fields[1], 1, kMaxQueueId - 1);
            const auto round = plainDecimal(fields[2], 0, kMaxRound);
            if (!id || !round || ids.contains(*id) || !isHashText(fields[3])
                || entries_.size() >= kMaxQueue)
                continue;
            QueueEntry e;
            e.id = *id;
            e.round = int(*round);
            e.secretHash = fields[3];
            e.singer = cleanSingerName(decodedText(fields[4]), nullptr);
            e.folder = decodedPath(fields[5]);
            if (spelling_.read)
                e.folder = spelling_.read(e.folder);
            e.entry = decodedPath(fields[6]);
            if (e.singer.isEmpty() || e.entry.isEmpty())
                continue;
            // Counted by folded name, as in add(). The count rises after keep() has agreed, so
            // songs that are gone do not use up the singer's places.
            int &held = waiting[searchKey(e.singer)];
            if (held >= kMaxPerSinger || (keep && !keep(e.folder, e.entry)))
                continue;
            ++held;
            ids.insert(e.id);
            next = std::max(next, e.id + 1);
            // Appended in file order, without sorting by round, which would undo the host's moves.
            entries_.append(std::move(e));
        } else if (kind == "cantado" && fields.size() == 3) {
            // A count without its time comes from before nights ended: a
            // night long gone.
            nightOver.insert(decodedText(fields[1]));
        } else if (kind == "cantado" && fields.size() == 4) {
            const QString singer = decodedText(fields[1]);
            const auto count = plainDecimal(fields[2], 1, kMaxRound);
            const auto last = plainDecimal(fields[3], 0, kMaxEpochSeconds);
            // A key is a cleaned name case-folded: a few times its length at most.
            if (singer.isEmpty() || singer.size() > 4 * kMaxNameLength || !count || !last)
                continue;
            // One sung in the future (the clock was put back) counts from now.
            if (now - qint64(*last) > kNightSeconds)
                nightOver.insert(singer);
            else
                sung_.insert(singer, {int(*count), std::min(qint64(*last), now)});
        } else if (kind == "siguiente" && fields.size() == 2) {
            // The larger of this number and the highest id read plus one wins, so ids of requests
            // already gone are not given out again.
            if (const auto id = plainDecimal(fields[1], 1, kMaxQueueId))
                next = std::max(next, *id);
        } else if (kind == "espera" && fields.size() == 2) {
            const QString singer = decodedText(fields[1]);
            if (!singer.isEmpty() && singer.size() <= 4 * kMaxNameLength && held_.size() < kMaxQueue)
                held_.insert(singer);
        } else if (kind == "tono" && fields.size() == 3) {
            const auto id = plainDecimal(fields[1], 1, kMaxQueueId - 1);
            const auto key = keyOfField(fields[2]);
            if (id && key)
                keys.insert(*id, *key);
        } else if ((kind == "guardado" && fields.size() == 5) || (kind == "historia" && fields.size() == 5)) {
            const auto time = plainDecimal(fields[1], 0, kMaxEpochSeconds);
            const auto key = keyOfField(fields[2]);
            const QString singer = decodedText(fields[3]);
            const QString path = decodedPath(fields[4]);
            // Only tonight's: a key or a song of a night gone is forgotten.
            if (!time || !key || path.isEmpty() || singer.size() > 4 * kMaxNameLength
                || now - qint64(*time) > kNightSeconds)
                continue;
            // A time ahead of the clock becomes now, or the song would count as recent for longer
            // than the repeat time.
            const qint64 when = std::min(qint64(*time), now);
            if (kind == "historia") {
                addHistory({when, singer, path, *key});
            } else if (!singer.isEmpty() && keptKeys_.size() < kMaxHistory) {
                keptKeys_.insert(keptKeyOf(singer, path), {*key, when});
            }
        }
    }
    for (QueueEntry &e : entries_)
        e.key = keys.value(e.id, 0);
    nextId_ = next;
    // Their waiting requests come forward to the rounds of a new night.
    for (const QString &key : waitingSingers())
        if (nightOver.contains(key) && !sung_.contains(key))
            renumber(key);
}

void SongQueue::changed()
{
    // The version goes up before the callback, so a callback that reads it sees the new number. It
    // may also serialize the queue, so callers finish updating every member first.
    ++version_;
    if (onChange_)
        onChange_();
}

} // namespace lirana::requests
