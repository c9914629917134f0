// The singers' queue: fair turns, its limits, the names it takes, the
// phones' withdrawals and its file, read back whatever state it is in.

#include "requests/songqueue.h"

#include "core/fsname.h"
#include "requests/requestsconstants.h"
#include "fixtures.h"

#include <QCryptographicHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using namespace lirana::requests;

namespace {

// Checks the singers' queue by itself, with no window, network or disk. Requests go in through
// added() or refusal(), depending on whether the test expects them to be taken, and order()
// reduces the queue to its song names so that a whole night compares as one string. The turns rest
// on rounds: a singer's first song of the night is round 1 and the next round 2, songs already
// sung included, and lower rounds go first, by arrival within each. The file tests hand
// serialize() to the load() of another queue, and tests that depend on time replace the clock with
// setClock() before anything is added or loaded.
const QString kFolder = QStringLiteral("/música/Karaoke");

// For requests that must be taken. A refusal is recorded as a failure with its text, and an empty
// Added is returned so that the test goes on; std::get on the wrong alternative would throw
// instead.
Added added(SongQueue &queue, const QString &singer, const QString &entry)
{
    auto result = queue.add(singer, kFolder, entry);
    if (const QString *error = std::get_if<QString>(&result)) {
        ADD_FAILURE() << "refused: " << error->toStdString();
        return Added();
    }
    return std::get<Added>(result);
}

// An empty result means that the song was taken, and then it stays in the queue. A test that asks
// for the same song again has to allow for that, because a song waiting is refused.
QString refusal(SongQueue &queue, const QString &singer, const QString &entry = "x.mp4")
{
    auto result = queue.add(singer, kFolder, entry);
    const QString *error = std::get_if<QString>(&result);
    return error ? *error : QString();
}

// Lists the requests in the order they stand in, including those of singers on hold.
QString order(const SongQueue &queue)
{
    QStringList entries;
    for (const QueueEntry &e : queue.entries())
        entries << e.entry;
    return entries.join(QLatin1Char(' '));
}

// Steps of a night: "Ana a1" (Ana asks for song a1), "sing" (the first
// entry is sung), "top a3" (the host moves a3 to the top).
struct TurnCase {
    const char *what;
    std::vector<const char *> steps;
    // The songs still waiting at the end; those taken by "sing" are no longer there.
    const char *expected;
};

class FairTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(FairTurns, OrdersTheQueue)
{
    SongQueue queue;
    for (const char *step : GetParam().steps) {
        const QStringList words = QString::fromUtf8(step).split(QLatin1Char(' '));
        // Everything before the last word is the singer. In "Ána  María a1" the split leaves an
        // empty word between the two spaces and the join puts both back, so the name reaches the
        // queue exactly as typed.
        const QString singer = words.mid(0, words.size() - 1).join(QLatin1Char(' '));
        if (words[0] == "sing") {
            ASSERT_TRUE(queue.takeFirst());
        } else if (words[0] == "top") {
            quint64 id = 0;
            // Requests are moved by id, so the song's name is looked up first. If it is not
            // waiting, id stays 0 and the assertion below names the step.
            for (const QueueEntry &e : queue.entries())
                if (e.entry == words[1])
                    id = e.id;
            ASSERT_TRUE(queue.moveToTop(id)) << step;
        } else {
            // A singer's request, where the checks below run after every addition and not just on
            // the final order.
            const Added a = added(queue, singer, words.last());
            // The turn told to the phone is the place the song took.
            EXPECT_EQ(a.turn, queue.turnOf(a.id)) << step;
            // Turns start at 1, hence the "- 1". Turn and place agree here because nobody is on
            // hold.
            EXPECT_EQ(queue.entries()[a.turn - 1].entry, words.last()) << step;
        }
    }
    EXPECT_EQ(order(queue), QString::fromUtf8(GetParam().expected)) << GetParam().what;
}

// In the first case a1, b1 and c1 are round 1, a2 is 2 and a3 is 3, which gives the order
// directly. A move to the top swaps rounds within one singer: in "Ana a1, Bob b1, Bob b2, top b2,
// Carla c1" b2 takes round 1 and b1 falls back to round 2. Carla's c1 then joins the end of round
// 1, after a1 and before b1: "b2 a1 c1 b1". So a move brings a song forward without giving its
// singer an extra turn.
INSTANTIATE_TEST_SUITE_P(
    Nights, FairTurns,
    ::testing::Values(
        TurnCase{"one singer's three songs wait behind the others' first",
                 {"Ana a1", "Ana a2", "Ana a3", "Bob b1", "Carla c1"},
                 "a1 b1 c1 a2 a3"},
        TurnCase{"within a round, by arrival",
                 {"Ana a1", "Bob b1", "Bob b2", "Ana a2", "Carla c1"},
                 "a1 b1 c1 b2 a2"},
        TurnCase{"a song sung tonight counts",
                 {"Ana a1", "sing", "Bob b1", "Ana a2", "Carla c1"},
                 "b1 c1 a2"},
        TurnCase{"a new singer after everyone has sung goes before their second songs",
                 {"Ana a1", "Bob b1", "sing", "sing", "Ana a2", "Bob b2", "Dora d1"},
                 "d1 a2 b2"},
        TurnCase{"one singer whatever the case, accents and spaces of the name",
                 {"Ána  María a1", "ana maria a2", "Bob b1"},
                 "a1 b1 a2"},
        TurnCase{"the host's move to the top stays there, as the singer's song of the round",
                 {"Ana a1", "Bob b1", "Bob b2", "top b2", "Carla c1"},
                 "b2 a1 c1 b1"},
        TurnCase{"a song moved to the top gives no second turn before the others' first",
                 {"Ana a1", "Carla c1", "Ana a2", "top a2", "sing"},
                 "c1 a1"},
        TurnCase{"the singer's other songs each go back a round",
                 {"Ana a1", "Ana a2", "Ana a3", "Bob b1", "Bob b2", "top a2", "Carla c1"},
                 "a2 b1 c1 a1 b2 a3"},
        TurnCase{"moving the song on top again changes no round",
                 {"Ana a1", "Ana a2", "Bob b1", "top a1", "top a1", "Carla c1"},
                 "a1 b1 c1 a2"},
        TurnCase{"even when every waiting song is of a later round",
                 {"Ana a1", "sing", "Ana a2", "sing", "Ana a3", "Bob b1", "top a3", "Carla c1"},
                 "a3 b1 c1"},
        TurnCase{"two moves: the last one moved sings first",
                 {"Ana a1", "Bob b1", "Carla c1", "top b1", "top c1", "Dora d1"},
                 "c1 b1 a1 d1"}));

TEST(SongQueueLimits, ThreeWaitingPerSinger)
{
    SongQueue queue;
    // Each song gets its own name, as a repeated one would be refused for another reason than the
    // limit.
    for (int i = 0; i < kMaxPerSinger; ++i)
        added(queue, "Ana", QString("a%1").arg(i));
    EXPECT_EQ(refusal(queue, "Ana"), QString::fromUtf8("Ya tienes 3 canciones en la cola."));
    // Spaces, case and accents do not make a new singer, so they are no way round the limit.
    EXPECT_EQ(refusal(queue, " ANÁ "), QString::fromUtf8("Ya tienes 3 canciones en la cola."));
    added(queue, "Bob", "b1");
    // Once one is sung she may ask again.
    ASSERT_TRUE(queue.takeFirst());
    added(queue, "Ana", "a3");
    // Ana's a0 was first and has been sung. That leaves her a1 and a2, Bob's b1 and the new a3;
    // only waiting songs count towards the three.
    EXPECT_EQ(queue.entries().size(), 4);
}

TEST(SongQueueLimits, ASongSungLeavesWhereverItStandsAndCountsOnlyThen)
{
    SongQueue queue;
    added(queue, "Ana", "a1");
    added(queue, "Bob", "b1");
    added(queue, "Ana", "a2");
    // The order is a1, b1, a2, so this is a request in the middle, which takeFirst() would not
    // reach.
    const quint64 bob = queue.entries().at(1).id;
    // An id that is not waiting gives an empty result and takes nothing off.
    EXPECT_FALSE(queue.takeSung(999));
    const auto sung = queue.takeSung(bob);
    ASSERT_TRUE(sung);
    EXPECT_EQ(sung->singer, "Bob");
    EXPECT_EQ(queue.entries().size(), 2);
    // Bob has sung once: his next request waits behind Ana's second.
    added(queue, "Bob", "b2");
    // Bob has sung once, so b2 is round 2, like Ana's a2, and goes after it by arrival.
    EXPECT_EQ(queue.entries().last().entry, "b2");
    // A request taken off unsung counts nothing.
    ASSERT_TRUE(queue.remove(queue.entries().first().id));
    added(queue, "Carla", "c1");
    // The first request, a1, was removed and not sung, so Bob alone has a record.
    EXPECT_TRUE(queue.serialize().contains("cantado\tbob\t1\t"));
    EXPECT_FALSE(queue.serialize().contains("cantado\tana"));
}

TEST(SongQueueLimits, ThreeHundredInAll)
{
    SongQueue queue;
    // A hundred singers with three songs each reach the total without any of them going over their
    // own limit.
    for (int singer = 0; singer < kMaxQueue / kMaxPerSinger; ++singer)
        for (int song = 0; song < kMaxPerSinger; ++song)
            added(queue, QString("Cantante %1").arg(singer), QString("t%1-%2").arg(singer).arg(song));
    ASSERT_EQ(queue.entries().size(), 300);
    // Zoe has nothing waiting, so it is the total that stops her. Removing one request is enough
    // to let her in.
    EXPECT_EQ(refusal(queue, "Zoe"), QString::fromUtf8("La cola está llena: 300 canciones."));
    ASSERT_TRUE(queue.remove(queue.entries().last().id));
    added(queue, "Zoe", "z1");
}

TEST(SongQueueLimits, RefusalsChangeNothing)
{
    SongQueue queue;
    int changes = 0;
    // Two ways of noticing a change are watched: the callback and the version number. Neither may
    // move for a call that did nothing.
    queue.setOnChange([&] { ++changes; });
    const quint64 version = queue.version();
    // A blank name, an id that does not exist and an empty queue are all turned down before
    // anything is altered.
    EXPECT_FALSE(refusal(queue, " ").isEmpty());
    EXPECT_FALSE(queue.remove(7));
    EXPECT_FALSE(queue.moveToTop(7));
    EXPECT_FALSE(queue.withdraw(7, "00"));
    EXPECT_FALSE(queue.takeFirst());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(queue.version(), version);
    added(queue, "Ana", "a1");
    // One change makes one call, not several.
    EXPECT_EQ(changes, 1);
    EXPECT_GT(queue.version(), version);
}

struct NameCase {
    const char *what;
    QString typed;
    QString expected;   // empty: refused
};

class SingerNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SingerNames, AreCleanedOrRefused)
{
    // Filled beforehand so that a good name must clear the text. An error left as it was would
    // otherwise go unnoticed.
    QString error = "before";
    const QString name = cleanSingerName(GetParam().typed, &error);
    EXPECT_EQ(name, GetParam().expected) << GetParam().what;
    EXPECT_EQ(error, GetParam().expected.isEmpty()
                         ? QString::fromUtf8("Escribe tu nombre: de 1 a 30 caracteres.")
                         : QString())
        << GetParam().what;
}

// Appends whole strings, so a character made of two UTF-16 units is never split.
QString repeated(const QString &s, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Length counts characters and not UTF-16 units: 30 microphones take 60 units and are accepted, 31
// are refused. Control characters, line separators, direction overrides and half surrogate pairs
// are refused anywhere in the name, not removed. A name also needs something visible: zero-width
// spaces alone are refused, but around an "A" they are kept as typed. Only blanks at the ends are
// cut. Markup is neither refused nor escaped here.
INSTANTIATE_TEST_SUITE_P(
    Typed, SingerNames,
    ::testing::Values(
        NameCase{"trimmed", QString::fromUtf8("  Ana María \t"), QString::fromUtf8("Ana María")},
        NameCase{"empty", "", ""},
        NameCase{"only blanks", QString::fromUtf8(" \t\u00a0 "), ""},
        NameCase{"30 characters", repeated("a", 30), repeated("a", 30)},
        NameCase{"31 characters", repeated("a", 31), ""},
        NameCase{"30 characters with accents", repeated(QString::fromUtf8("ñ"), 30),
                 repeated(QString::fromUtf8("ñ"), 30)},
        NameCase{"30 characters outside the first plane",
                 repeated(QString::fromUtf8("🎤"), 30), repeated(QString::fromUtf8("🎤"), 30)},
        NameCase{"31 characters outside the first plane", repeated(QString::fromUtf8("🎤"), 31), ""},
        NameCase{"a tab inside", "Ana\tBob", ""},
        NameCase{"a line break inside", "Ana\nBob", ""},
        NameCase{"a delete character", QString("Ana") + QChar(0x7f), ""},
        NameCase{"a line separator", QString("Ana") + QChar(0x2028) + "Bob", ""},
        NameCase{"a right-to-left override", QString(QChar(0x202e)) + "anA", ""},
        NameCase{"half a surrogate pair", QString("Ana") + QChar(0xd83c), ""},
        NameCase{"markup kept as text", "<b>Ana</b> & \"Bob\"", "<b>Ana</b> & \"Bob\""},
        NameCase{"zero-width spaces only", QStringLiteral("\u200B\u200B"), ""},
        NameCase{"byte-order marks and joiners only", QStringLiteral("\uFEFF\u2060\u200D"), ""},
        NameCase{"a Hangul filler", QStringLiteral("\u3164"), ""},
        NameCase{"combining marks on nothing", QStringLiteral("\u0301\u0303"), ""},
        NameCase{"one letter among invisible ones", QStringLiteral("\u200BA\u200B"),
                 QStringLiteral("\u200BA\u200B")},
        NameCase{"an emoji alone", QString::fromUtf8("🎤"), QString::fromUtf8("🎤")},
        NameCase{"a dot alone", ".", "."}));

TEST(SongTitles, AreFileNamesWithoutExtension)
{
    // Folders inside the song folder are dropped, and only the last extension goes: "Ana feat.
    // Bob.mp4" has two dots and loses just ".mp4".
    EXPECT_EQ(songTitle("Disco 1/Tema.cdg"), "Tema");
    EXPECT_EQ(songTitle("Ana feat. Bob.mp4"), "Ana feat. Bob");
    EXPECT_EQ(songTitle(QString::fromUtf8("Canción.zip")), QString::fromUtf8("Canción"));
    // Bytes that are not UTF-8 show as the replacement character.
    EXPECT_EQ(songTitle(lirana::decodeFileName("Caf\xe9.mp4")), QString::fromUtf8("Caf\uFFFD"));
}

TEST(Withdrawals, NeedTheRequestsOwnSecret)
{
    SongQueue queue;
    const Added ana = added(queue, "Ana", "a1");
    const Added bob = added(queue, "Bob", "b1");
    // Thirty-two hexadecimal digits are 16 bytes, or 128 bits.
    EXPECT_EQ(ana.secret.size(), 32);
    // fromHex() skips what is not a digit and toHex() writes lower case, so getting the same text
    // back proves that there is nothing else in it.
    EXPECT_EQ(QByteArray::fromHex(ana.secret).toHex(), ana.secret);
    EXPECT_NE(ana.secret, bob.secret);
    // Only the secret's hash is kept.
    EXPECT_EQ(queue.entries()[0].secretHash,
              QCryptographicHash::hash(ana.secret, QCryptographicHash::Sha256).toHex());

    // Each of these is close to right: the secret of another request, both ways round, then the
    // right one in capitals, one character short, and empty.
    EXPECT_FALSE(queue.withdraw(ana.id, bob.secret));
    EXPECT_FALSE(queue.withdraw(bob.id, ana.secret));
    EXPECT_FALSE(queue.withdraw(ana.id, ana.secret.toUpper()));
    EXPECT_FALSE(queue.withdraw(ana.id, ana.secret.left(31)));
    EXPECT_FALSE(queue.withdraw(ana.id, QByteArray()));
    // None of the refused attempts took anything off.
    EXPECT_EQ(order(queue), "a1 b1");

    EXPECT_TRUE(queue.withdraw(ana.id, ana.secret));
    EXPECT_EQ(order(queue), "b1");
    EXPECT_EQ(queue.turnOf(bob.id), 1);
    // Turn 0 means that the request is not waiting. Bob moved up to 1 when Ana's left.
    EXPECT_EQ(queue.turnOf(ana.id), 0);
    // A secret works once, as its request is no longer there to be found.
    EXPECT_FALSE(queue.withdraw(ana.id, ana.secret));
    // A withdrawn song does not count as sung, and its id is never given again.
    const Added again = added(queue, "Ana", "a2");
    // Round 1 again, since a song withdrawn uses up no turn.
    EXPECT_EQ(queue.entries().last().round, 1);
    // An id given again could let an old phone page point at somebody else's request.
    EXPECT_GT(again.id, bob.id);
}

// Only the answers are checked here, not the time taken. Texts of different length are unequal
// even when one begins the other.
TEST(ConstantTimeComparison, IsEquality)
{
    EXPECT_TRUE(equalInConstantTime("", ""));
    EXPECT_TRUE(equalInConstantTime("abc", "abc"));
    EXPECT_FALSE(equalInConstantTime("abc", "abd"));
    EXPECT_FALSE(equalInConstantTime("abc", "ab"));
    // The lengths are given because a zero byte would end the literals early. The comparison must
    // go on past it to find the difference.
    EXPECT_FALSE(equalInConstantTime(QByteArray("a\0b", 3), QByteArray("a\0c", 3)));
}

// The queue's file.

bool keepAll(const QString &, const QString &) { return true; }

// The sizes are asserted first because the loop reads both lists by the same index. The fields are
// compared one by one to name the one that differs; the texts at the end also cover what the
// entries do not hold, such as the songs sung.
void expectSameQueue(const SongQueue &a, const SongQueue &b)
{
    ASSERT_EQ(a.entries().size(), b.entries().size());
    for (int i = 0; i < a.entries().size(); ++i) {
        const QueueEntry &x = a.entries()[i], &y = b.entries()[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.singer, y.singer);
        EXPECT_EQ(x.folder, y.folder);
        EXPECT_EQ(x.entry, y.entry);
        EXPECT_EQ(x.round, y.round);
        EXPECT_EQ(x.secretHash, y.secretHash);
    }
    EXPECT_EQ(a.serialize(), b.serialize());
}

TEST(QueueFile, ReadsBackWhatItWrote)
{
    SongQueue queue;
    // A tab and a line break are what the file separates with, and "%41" looks like an encoded
    // "A". All three must come back as they were.
    const QString oddFolder = QString::fromUtf8("/home/kara\toke\nñ %41");
    const QString oddEntry =
        QString::fromUtf8("Disco\t1/Línea\ndos %2F 歌.mp4");
    const QString latin1Entry = lirana::decodeFileName("Caf\xe9 viejo.mp4");
    added(queue, QString::fromUtf8("José Ñandú"), "j1.mp4");
    added(queue, "<b>Bob</b> & 100%", latin1Entry);
    const Added ana = added(queue, "Ana", "a1.mp4");
    // Added directly, because added() puts every song in kFolder. It is José's second request, so
    // it is round 2.
    queue.add(QString::fromUtf8("José Ñandú"), oddFolder, oddEntry);
    ASSERT_TRUE(queue.takeFirst());   // José sang once
    ASSERT_TRUE(queue.moveToTop(ana.id));

    const QByteArray text = queue.serialize();
    ASSERT_TRUE(text.startsWith("lirana-cola 1\n")) << text.constData();
    // Decoding bytes that are not UTF-8 would replace them and change the text. This holds even
    // with the Latin-1 file name in the queue, so that name must have been written in encoded
    // form.
    EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text);   // UTF-8 text
    // Each record on one line, its fields between tabs.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    // The header, three requests waiting, José's count, one song in the history and the next id:
    // seven lines.
    ASSERT_EQ(lines.size(), 1 + 3 + 1 + 1 + 1);
    for (const QByteArray &line : lines.mid(1)) {
        // The odd names contain tabs, so a count that fits shows that they were encoded.
        const QList<QByteArray> fields = line.split('\t');
        // Seven fields for a request, four for a count, five for a song in the history, and two
        // for the other records.
        const int expected = fields[0] == "pedido"    ? 7
                              : fields[0] == "cantado"  ? 4
                              : fields[0] == "historia" ? 5
                                                        : 2;
        EXPECT_EQ(fields.size(), expected) << line.constData();
    }

    SongQueue read;
    read.load(text, keepAll);
    expectSameQueue(queue, read);
    // Ana was moved to the top, so Bob's request is at 1 and José's odd one at 2.
    EXPECT_EQ(read.entries()[1].entry, latin1Entry);
    EXPECT_EQ(read.entries()[2].folder, oddFolder);
    EXPECT_EQ(read.entries()[2].entry, oddEntry);
    // The secret still withdraws, José's sung song still counts, and ids go on.
    EXPECT_TRUE(read.withdraw(ana.id, ana.secret));
    const Added next = added(read, QString::fromUtf8("jose ñandu"), "j3.mp4");
    // The ids went out in order: Ana's is the third and José's second request the fourth, so a new
    // one must be above ana.id + 1.
    EXPECT_GT(next.id, ana.id + 1);
    // José has one song sung and one waiting, so his third is round 3, although the name is typed
    // here without capitals and with one accent less.
    EXPECT_EQ(read.entries().last().round, 3);
}

TEST(QueueFile, DropsSongsThatAreGone)
{
    SongQueue queue;
    added(queue, "Ana", "a1");
    added(queue, "Bob", "gone");
    added(queue, "Carla", "c1");
    SongQueue read;
    std::vector<QString> asked;
    // load() asks the caller about each song, so the queue itself needs no access to the folder.
    read.load(queue.serialize(), [&](const QString &folder, const QString &entry) {
        EXPECT_EQ(folder, kFolder);
        asked.push_back(entry);
        return entry != "gone";
    });
    EXPECT_EQ(order(read), "a1 c1");
    // One question for each request, including the one dropped.
    EXPECT_EQ(asked.size(), 3u);
}

// Nights: what a singer sang counts until twelve hours after their last
// song when the queue is read, or until the host starts a new night.
struct NightCase {
    const char *what;
    // Negative when the clock was put back between the two moments.
    qint64 later;        // seconds from Ana's song to the reading
    bool withoutTime;    // a count written before counts had their time
    const char *expected;
};

class NightEnds : public ::testing::TestWithParam<NightCase> {};

TEST_P(NightEnds, WhenReadTwelveHoursAfterTheLastSong)
{
    const qint64 sungAt = 1'800'000'000;
    SongQueue queue;
    // Each queue has its own clock, so the time between writing and reading is just the difference
    // of two numbers.
    queue.setClock([&] { return sungAt; });
    added(queue, "Ana", "a1");
    ASSERT_TRUE(queue.takeFirst());
    added(queue, "Ana", "a2");
    QByteArray text = queue.serialize();
    // The count's time is the last field of its line, so removing it together with its tab leaves
    // the shorter, older form of the record.
    if (GetParam().withoutTime)
        text.replace("\t" + QByteArray::number(sungAt) + "\n", "\n");

    SongQueue read;
    read.setClock([&] { return sungAt + GetParam().later; });
    read.load(text, keepAll);
    added(read, "Bob", "b1");
    // Bob's song tells whether Ana's count survived. If it did, a2 is round 2 and the order is "b1
    // a2"; if not, a2 is round 1 and came first, which gives "a2 b1".
    EXPECT_EQ(order(read), QString::fromUtf8(GetParam().expected)) << GetParam().what;
}

// The limit itself still belongs to the night, and one second more ends it. A clock put back makes
// the last song lie in the future, which keeps the count. A count with no time cannot be placed in
// any night and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Counts, NightEnds,
    ::testing::Values(NightCase{"read at once: Ana has sung", 0, false, "b1 a2"},
                      NightCase{"twelve hours on: still tonight", kNightSeconds, false, "b1 a2"},
                      NightCase{"a second more: a new night", kNightSeconds + 1, false, "a2 b1"},
                      NightCase{"a week on", 7 * 24 * 3600, false, "a2 b1"},
                      NightCase{"the clock put back", -3600, false, "b1 a2"},
                      NightCase{"a count of an older file, without its time", 0, true, "a2 b1"}));

TEST(NightEnds, WhenTheHostStartsANewOne)
{
    SongQueue queue;
    added(queue, "Ana", "a1");
    ASSERT_TRUE(queue.takeFirst());
    added(queue, "Ana", "a2");
    added(queue, "Bob", "b1");
    int changes = 0;
    queue.setOnChange([&] { ++changes; });
    // Before this call the order was b1, a2, because Ana had sung once. It must recount the
    // requests already waiting, not just those still to come.
    queue.newNight();
    // Counts and rounds change together, but the owner is told once.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(queue.serialize().contains("cantado"));
    // Ana's waiting song is her first of the new night, by arrival among the others.
    added(queue, "Carla", "c1");
    // All three are round 1 now, so arrival decides.
    EXPECT_EQ(order(queue), "a2 b1 c1");
}

// The folder as the file names it: what the setting says when relative,
// else relative to the program folder when in it, else in full.
struct FolderTextCase {
    const char *folder;
    // The text the host's setting has for the folder, which may itself be relative.
    const char *setting;
    const char *expected;
};

class QueueFolders : public ::testing::TestWithParam<FolderTextCase> {};

TEST_P(QueueFolders, GoWithTheProgramFolder)
{
    const FolderTextCase &c = GetParam();
    // The program folder is fixed for the whole table, so each row differs only in the folder and
    // the setting.
    EXPECT_EQ(queueFolderText(QString::fromUtf8(c.folder), QString::fromUtf8(c.setting), "/usb/Karaoke/"),
              QString::fromUtf8(c.expected));
}

// A relative setting is kept to the letter, its final slash included. A full one is shortened when
// it lies inside the program folder: "/usb/Karaoke/Música/Éxitos" becomes "Música/Éxitos", and the
// program folder itself becomes ".". "/usb/Karaoke2/LMUSIC" begins with the same letters but is
// another folder, so the comparison has to respect whole folder names.
INSTANTIATE_TEST_SUITE_P(
    Settings, QueueFolders,
    ::testing::Values(FolderTextCase{"/usb/Karaoke/LMUSIC", "LMUSIC/", "LMUSIC/"},
                      FolderTextCase{"/usb/Canciones", "../Canciones", "../Canciones"},
                      FolderTextCase{"/usb/Karaoke/LMUSIC", "/usb/Karaoke/LMUSIC", "LMUSIC"},
                      FolderTextCase{"/usb/Karaoke/Música/Éxitos", "/usb/Karaoke/Música/Éxitos", "Música/Éxitos"},
                      FolderTextCase{"/usb/Karaoke", "/usb/Karaoke", "."},
                      FolderTextCase{"/usb/Karaoke2/LMUSIC", "/usb/Karaoke2/LMUSIC", "/usb/Karaoke2/LMUSIC"},
                      FolderTextCase{"/home/ana/Karaoke", "/home/ana/Karaoke", "/home/ana/Karaoke"}));

TEST(QueueFile, ReadsFoldersBackAsTheOwnerSpellsThem)
{
    // Makes the pair of functions that a queue uses for one program folder: the first turns a
    // folder into the file's text, the second turns the text back. They hold their own copy of the
    // path, because they are kept in the queue after this call ends.
    const auto spelled = [](const QString &program) {
        return SongQueue::FolderSpelling{
            [program](const QString &folder) { return queueFolderText(folder, folder, program); },
            [program](const QString &text) { return lirana::absoluteFrom(text, program); }};
    };
    SongQueue queue;
    queue.setFolderSpelling(spelled("/usb/Karaoke/"));
    queue.add("Ana", "/usb/Karaoke/LMUSIC", "a1.mp4");
    queue.add("Bob", "/home/bob/Karaoke", "b1.mp4");
    SongQueue moved;
    // Set before load(), which needs it to turn the file's texts into folders.
    moved.setFolderSpelling(spelled("/media/otra/Karaoke/"));
    moved.load(queue.serialize(), keepAll);
    ASSERT_EQ(moved.entries().size(), 2);
    // The first song was inside the old program folder and follows it to the new one. Bob's was
    // outside, was written in full and stays where it was.
    EXPECT_EQ(moved.entries()[0].folder, "/media/otra/Karaoke/LMUSIC");
    EXPECT_EQ(moved.entries()[1].folder, "/home/bob/Karaoke");
}

// A line of the queue's file with a well-formed hash.
QByteArray pedido(const QByteArray &id, const QByteArray &round, const QByteArray &singer,
                  const QByteArray &entry)
{
    // The fields are the id, the round, the secret's hash, the singer, the folder "/m" in encoded
    // form and the song. They are put in as given, so a test can pass bad values or encoded text.
    return "pedido\t" + id + '\t' + round + '\t' + QByteArray(64, 'a') + "\t" + singer
           + "\t%2Fm\t" + entry + '\n';
}

struct GarbageCase {
    const char *what;
    QByteArray text;
    // Song names in order, with a space between them; empty when nothing could be used.
    const char *expected;   // the entries read
};

class DamagedQueueFiles : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(DamagedQueueFiles, GiveWhatCanBeRead)
{
    SongQueue queue;
    // Loading replaces what was there, so this request must be gone even when the file turns out
    // to be useless.
    added(queue, "Previo", "p1");
    queue.load(GetParam().text, keepAll);
    EXPECT_EQ(order(queue), QString::fromUtf8(GetParam().expected)) << GetParam().what;
    // Whatever was read is a queue that works and writes itself the same way.
    SongQueue again;
    again.load(queue.serialize(), keepAll);
    // Reading repairs the queue once. Writing and reading it again must then change nothing.
    EXPECT_EQ(again.serialize(), queue.serialize()) << GetParam().what;
    // Ids in a file may be in any order, so the highest is looked for instead of taking the last
    // one.
    quint64 largest = 0;
    for (const QueueEntry &e : queue.entries())
        largest = std::max(largest, e.id);
    auto result = queue.add("Nuevo", kFolder, "n1");
    // A damaged file must not leave behind a queue that takes no more requests.
    ASSERT_TRUE(std::holds_alternative<Added>(result)) << GetParam().what;
    EXPECT_GT(std::get<Added>(result).id, largest) << GetParam().what;
}

// The name and the version are both checked: with a 2 in place of the 1 nothing is read.
const QByteArray kHeader = "lirana-cola 1\n";

// A bad line costs only itself; a bad header costs the whole file. Among the mixed lines, ids that
// are not positive whole numbers or do not fit are dropped, and so are rounds like "-1" and "1e3",
// short hashes, missing fields and empty songs. Names meet the same rules as typed ones after
// decoding: "A%09na" holds a tab and is refused, while "%20%20Carla%20" is trimmed and kept. A
// song may contain a line break, so "d%0A15" is read.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedQueueFiles,
    ::testing::Values(
        GarbageCase{"empty", "", ""},
        GarbageCase{"not ours", "hola\n" + pedido("1", "1", "Ana", "a1"), ""},
        GarbageCase{"another version", "lirana-cola 2\n" + pedido("1", "1", "Ana", "a1"), ""},
        GarbageCase{"binary", QByteArray("\0\xff\t\n\r\x80", 6), ""},
        GarbageCase{"the header alone", kHeader, ""},
        GarbageCase{"line ends of another system",
                    "lirana-cola 1\r\n" + pedido("1", "1", "Ana", "a1").replace("\n", "\r\n"),
                    "a1"},
        GarbageCase{"bad lines among good ones",
                    kHeader + pedido("1", "1", "Ana", "a1") + pedido("x", "1", "Bob", "b1")
                        + pedido("0", "1", "Bob", "b2") + pedido("-3", "1", "Bob", "b3")
                        + pedido("4", "-1", "Bob", "b4") + pedido("5", "1e3", "Bob", "b5")
                        + "pedido\t6\t1\tabc\tBob\t%2Fm\tb6\n"
                        + pedido("7", "1", "Bob", "b7").replace("\t%2Fm", "")
                        + pedido("8", "1", "Bob", "b8") + "\t\n"
                        + pedido("9", "1", "", "b9") + pedido("10", "1", "Bob", "")
                        + pedido("11", "1", "A%09na", "b11")
                        + pedido("12", "1", QByteArray(31, 'x'), "b12")
                        + pedido("13", "1", "%20%20Carla%20", "c13")
                        + pedido("99999999999999999999", "1", "Bob", "b14")
                        + "cantado\tAna\n" + "siguiente\tmucho\n" + "pedido\n" + "\n\n"
                        + pedido("15", "1", "Dora", "d%0A15"),
                    "a1 b8 c13 d\n15"},
        GarbageCase{"a repeated id is read once",
                    kHeader + pedido("3", "1", "Ana", "a1") + pedido("3", "1", "Bob", "b1"),
                    "a1"},
        GarbageCase{"no more than three per singer",
                    kHeader + pedido("1", "1", "Ana", "a1") + pedido("2", "2", "ana", "a2")
                        + pedido("3", "3", "ANA", "a3") + pedido("4", "4", "Ana", "a4")
                        + pedido("5", "1", "Bob", "b1"),
                    "a1 a2 a3 b1"},
        GarbageCase{"the next id is above every id read",
                    kHeader + pedido("50", "1", "Ana", "a1") + "siguiente\t3\n", "a1"},
        GarbageCase{"a next id too large for the page is ignored",
                    kHeader + pedido("2", "1", "Ana", "a1") + "siguiente\t999999999999999\n",
                    "a1"}));

// Every line names the same song, so loading does not apply the refusal of repeated songs. Each
// singer has one request, which leaves the total as the only limit reached: the first 300 lines
// are kept and the rest left out.
TEST(QueueFile, HoldsThreeHundredAtMost)
{
    QByteArray text = kHeader;
    for (int i = 1; i <= 400; ++i)
        text += pedido(QByteArray::number(i), "1", "C" + QByteArray::number(i), "t");
    SongQueue queue;
    queue.load(text, keepAll);
    EXPECT_EQ(queue.entries().size(), 300);
    EXPECT_EQ(queue.entries().last().singer, "C300");
}

TEST(QueueFile, OverOneMebibyteIsNotRead)
{
    QByteArray text = kHeader + pedido("1", "1", "Ana", "a1");
    SongQueue queue;
    // Padded with line breaks, which are skipped as empty lines, up to exactly the limit.
    queue.load(text + QByteArray(kMaxQueueFileBytes - text.size(), '\n'), keepAll);
    EXPECT_EQ(order(queue), "a1");
    // One byte more and nothing is read, not even the part that would fit. The request from the
    // load before is gone too.
    queue.load(text + QByteArray(kMaxQueueFileBytes - text.size() + 1, '\n'), keepAll);
    EXPECT_EQ(order(queue), "");
}

TEST(QueueFile, LoadingTellsReadersButNotTheOwner)
{
    SongQueue queue;
    int changes = 0;
    queue.setOnChange([&] { ++changes; });
    const quint64 version = queue.version();
    queue.load(kHeader + pedido("1", "1", "Ana", "a1"), keepAll);
    // An owner that saves on every change would otherwise write the file again just for having
    // read it.
    EXPECT_EQ(changes, 0);
    // Whoever compares versions still has to learn that the queue is a different one.
    EXPECT_GT(queue.version(), version);
}

} // namespace

// The host's rotation: holds, moves, keys, guards against repeats and the
// night's history.

TEST(Holds, PassASingerOverAndGiveTheirPlaceBack)
{
    SongQueue queue;
    added(queue, "Ana", "a1");
    added(queue, "Bob", "b1");
    added(queue, "Carla", "c1");
    added(queue, "Bob", "b2");
    // The order is a1, b1, c1, b2, because Bob's second song is round 2.
    const quint64 carla = queue.entries()[2].id;
    // The name is compared as a singer's name is elsewhere, whatever its case and outer spaces.
    ASSERT_TRUE(queue.hold(" BOB ", true));
    EXPECT_FALSE(queue.hold("bob", true)) << "held already";
    EXPECT_TRUE(queue.isHeld("Bob"));
    // Their places stay; turns count only the singers not held.
    EXPECT_EQ(order(queue), "a1 b1 c1 b2");
    // Carla is third in the list but sings second, as Bob is skipped.
    EXPECT_EQ(queue.turnOf(carla), 2);
    EXPECT_EQ(queue.turnOf(queue.entries()[1].id), 2) << "where Bob sings once back";
    ASSERT_TRUE(queue.takeFirst());
    const auto second = queue.takeFirst();
    ASSERT_TRUE(second);
    // Ana's a1 was taken first. Bob's b1 was next in the list and was passed over for Carla's
    // song.
    EXPECT_EQ(second->entry, "c1");
    // Only Bob's songs wait: none to sing while he is out.
    EXPECT_EQ(queue.next(), nullptr);
    EXPECT_FALSE(queue.takeFirst());
    // Back: first in the queue, where he stood.
    ASSERT_TRUE(queue.hold("Bob", false));
    ASSERT_NE(queue.next(), nullptr);
    EXPECT_EQ(queue.next()->entry, "b1");
    // A new singer's first song still goes before Bob's second.
    added(queue, "Dora", "d1");
    // The hold did not cost Bob his round: b1 and Dora's d1 are round 1, and b2 stays in round 2.
    EXPECT_EQ(order(queue), "b1 d1 b2");
}

TEST(Moves, GoOnePlaceAndStayWithinTheList)
{
    SongQueue queue;
    added(queue, "Ana", "a1");
    added(queue, "Bob", "b1");
    added(queue, "Carla", "c1");
    const quint64 ana = queue.entries()[0].id, carla = queue.entries()[2].id;
    // The first cannot go up, the last cannot go down and an unknown id moves nothing. Each
    // returns false and does not wrap round.
    EXPECT_FALSE(queue.moveBy(ana, -1));
    EXPECT_FALSE(queue.moveBy(carla, +1));
    EXPECT_FALSE(queue.moveBy(999, +1));
    ASSERT_TRUE(queue.moveBy(carla, -1));
    EXPECT_EQ(order(queue), "a1 c1 b1");
    ASSERT_TRUE(queue.moveBy(ana, +1));
    // Each move swaps a request with its neighbour: a1 b1 c1, then a1 c1 b1, then c1 a1 b1.
    EXPECT_EQ(order(queue), "c1 a1 b1");
    // A singer arriving later still joins after the round's last.
    added(queue, "Dora", "d1");
    added(queue, "Ana", "a2");
    // The moves changed places but not rounds. Dora's first song goes to the end of round 1, and
    // Ana's second opens round 2 behind it.
    EXPECT_EQ(order(queue), "c1 a1 b1 d1 a2");
}

TEST(Guards, RefuseASongWaitingOrSungWithinTheHour)
{
    // The queue's clock reads this variable by reference, so adding to it is how time passes in
    // the test.
    qint64 now = 1'800'000'000;
    SongQueue queue;
    queue.setClock([&] { return now; });
    added(queue, "Ana", "tema.mp4");
    EXPECT_EQ(refusal(queue, "Bob", "tema.mp4"), QString::fromUtf8("Esa canción ya está en la cola."));
    ASSERT_TRUE(queue.takeFirst());
    now += 59 * 60;
    // After 59 minutes the song is still refused. The 60 seconds added further down make it
    // exactly an hour, which is enough.
    EXPECT_EQ(refusal(queue, "Bob", "tema.mp4"), QString::fromUtf8("Esa canción se cantó hace menos de una hora."));
    // Tells the refusals that the host may override from those nobody may, such as a singer's
    // limit.
    EXPECT_TRUE(isRepeatRefusal(refusal(queue, "Bob", "tema.mp4")));
    EXPECT_FALSE(isRepeatRefusal(QString::fromUtf8(kSingerFullText)));
    // A song not from the queue counts as well.
    queue.noteSung(kFolder + "/otro.mp4");
    EXPECT_EQ(refusal(queue, "Bob", "otro.mp4"), QString::fromUtf8("Esa canción se cantó hace menos de una hora."));
    now += 60;
    // This call also puts Bob's request in the queue, which is what the next step needs.
    EXPECT_EQ(refusal(queue, "Bob", "tema.mp4"), QString()) << "an hour on";
    // The host may override either.
    const quint64 before = queue.version();
    // Carla's song is already waiting for Bob, and Dora's was sung a minute ago, so the two forced
    // requests override one guard each.
    auto forced = queue.add("Carla", kFolder, "tema.mp4", Guards::NoRepeats);
    EXPECT_TRUE(std::holds_alternative<Added>(forced));
    forced = queue.add("Dora", kFolder, "otro.mp4", Guards::NoRepeats);
    EXPECT_TRUE(std::holds_alternative<Added>(forced));
    EXPECT_GT(queue.version(), before);
    // The other limits stand.
    EXPECT_EQ(std::get<QString>(queue.add(" ", kFolder, "z.mp4", Guards::NoRepeats)),
              QString::fromUtf8(kBadNameText));
}

TEST(Guards, RepeatTimeIsASettingAndZeroTurnsItOff)
{
    qint64 now = 1'800'000'000;
    SongQueue queue;
    queue.setClock([&] { return now; });
    added(queue, "Ana", "tema.mp4");
    ASSERT_TRUE(queue.takeFirst());
    now += 10 * 60;
    queue.setRepeatMinutes(5);
    // The song was sung ten minutes ago, so it is free with a limit of five minutes and refused
    // with one of fifteen.
    EXPECT_EQ(refusal(queue, "Bob", "tema.mp4"), QString());
    // Bob's request was taken just above. Left there, it would be refused as waiting and the next
    // check would pass for the wrong reason.
    queue.remove(queue.entries().last().id);
    queue.setRepeatMinutes(15);
    EXPECT_FALSE(refusal(queue, "Bob", "tema.mp4").isEmpty());
    queue.setRepeatMinutes(0);
    // With 0 even a song sung a moment ago would be accepted.
    EXPECT_EQ(refusal(queue, "Bob", "tema.mp4"), QString());
}

TEST(History, HoldsEverySongNewestLastWithItsSingerAndKey)
{
    qint64 now = 1'800'000'000;
    SongQueue queue;
    queue.setClock([&] { return now; });
    added(queue, "Ana", "a1.mp4");
    ASSERT_TRUE(queue.setKey(queue.entries()[0].id, 9));
    // 9 is beyond the range and is brought down to the limit, 6, not refused. The history then
    // records 6 as well.
    EXPECT_EQ(queue.entries()[0].key, kMaxRequestKey);
    ASSERT_TRUE(queue.takeFirst());
    now += 240;
    // A song started outside the queue is recorded too, with an empty singer.
    queue.noteSung("/otra/suelta.mp4");
    // Changes the last record only; Ana's keeps its 6.
    queue.setLastSungKey(-2);
    ASSERT_EQ(queue.history().size(), 2);
    EXPECT_EQ(queue.history()[0].singer, "Ana");
    EXPECT_EQ(queue.history()[0].path, kFolder + "/a1.mp4");
    EXPECT_EQ(queue.history()[0].key, 6);
    EXPECT_EQ(queue.history()[0].time, 1'800'000'000);
    EXPECT_EQ(queue.history()[1].singer, "");
    EXPECT_EQ(queue.history()[1].key, -2);
    // A new night starts it afresh.
    queue.newNight();
    EXPECT_TRUE(queue.history().isEmpty());
}

TEST(History, KeepsTheLastThousand)
{
    SongQueue queue;
    // The "<=" makes one song more than fits, numbered from 0, so just song 0 falls out and song 1
    // becomes the oldest.
    for (int i = 0; i <= kMaxHistory; ++i)
        queue.noteSung(QString("/m/%1.mp4").arg(i));
    ASSERT_EQ(queue.history().size(), kMaxHistory);
    EXPECT_EQ(queue.history().first().path, "/m/1.mp4");
}

TEST(KeptKeys, StartTheSingersSameSongInTheirKeyTonight)
{
    SongQueue queue;
    added(queue, "Ana", "a1.mp4");
    const auto sung = queue.takeFirst();
    ASSERT_TRUE(sung);
    // The host raised it while she sang.
    queue.keepKey("Ana", sung->folder, sung->entry, 3);
    // Keeping a key also corrects the record of the song just sung, which had started at 0.
    EXPECT_EQ(queue.history().last().key, 3);
    // Ana has only just sung a1, and the guard against repeats would refuse it.
    queue.setRepeatMinutes(0);
    // Finds a waiting request by its id. The turn serves as an index only because nobody is on
    // hold in this test.
    const auto keyOf = [&](quint64 id) { return queue.entries()[queue.turnOf(id) - 1].key; };
    const Added again = added(queue, QString::fromUtf8("ANÁ"), "a1.mp4");
    // The same song is now waiting for Ana, so Bob needs the guard lifted.
    const auto bob = queue.add("Bob", kFolder, "a1.mp4", Guards::NoRepeats);
    const Added other = added(queue, "ana", "a2.mp4");
    // A kept key belongs to a singer and a song together: Ana's a1 gets 3, while Bob's a1 and
    // Ana's a2 start at 0.
    EXPECT_EQ(keyOf(again.id), 3);
    EXPECT_EQ(keyOf(std::get<Added>(bob).id), 0) << "another singer";
    EXPECT_EQ(keyOf(other.id), 0) << "another song";
    // A singer of the night keeps the spelling she came with.
    EXPECT_EQ(queue.entries()[queue.turnOf(again.id) - 1].singer, "Ana");
    EXPECT_EQ(queue.entries()[queue.turnOf(other.id) - 1].singer, "Ana");
    queue.newNight();
    // Ana's earlier request was made with key 3, so it is taken out and a fresh one shows what the
    // new night gives.
    queue.remove(again.id);
    // Bob's a1 is still waiting, since a new night does not empty the queue.
    const auto later = queue.add("Ana", kFolder, "a1.mp4", Guards::NoRepeats);
    EXPECT_EQ(keyOf(std::get<Added>(later).id), 0) << "a night on";
}

TEST(QueueFile, KeepsHoldsKeysAndHistory)
{
    qint64 now = 1'800'000'000;
    SongQueue queue;
    queue.setClock([&] { return now; });
    added(queue, "Ana", "a1.mp4");
    const auto sung = queue.takeFirst();
    queue.keepKey("Ana", sung->folder, sung->entry, -4);
    // A path with a byte that is not UTF-8 and a tab: the history has to encode its paths as the
    // requests do.
    queue.noteSung(lirana::decodeFileName("/m/Caf\xe9\tviejo.mp4"));
    added(queue, QString::fromUtf8("Bób"), "b1.mp4");
    added(queue, "Carla", "c1.mp4");
    queue.setKey(queue.entries()[1].id, 2);
    // Bob's name was given as "Bób"; the hold finds him without the accent and is found below in
    // capitals.
    queue.hold("bob", true);

    now += 600;
    SongQueue read;
    read.setClock([&] { return now; });
    // Ten minutes have passed, well within the night, so nothing may be lost.
    read.load(queue.serialize(), keepAll);
    EXPECT_EQ(read.serialize(), queue.serialize());
    EXPECT_TRUE(read.isHeld(QString::fromUtf8("BÓB")));
    ASSERT_EQ(read.entries().size(), 2);
    EXPECT_EQ(read.entries()[1].key, 2);
    ASSERT_EQ(read.history().size(), 2);
    EXPECT_EQ(read.history()[0].key, -4);
    EXPECT_EQ(read.history()[1].path, lirana::decodeFileName("/m/Caf\xe9\tviejo.mp4"));
    // Ana sang a1 ten minutes ago, so the guard is turned off before she asks for it again.
    read.setRepeatMinutes(0);
    added(read, "Ana", "a1.mp4");
    // Her new request goes last, as round 2, and starts in the key kept before the file was
    // written.
    EXPECT_EQ(read.entries().last().key, -4);

    // A night on, the history and the kept keys are gone; holds stay.
    now += kNightSeconds + 1;
    SongQueue later;
    later.setClock([&] { return now; });
    later.load(queue.serialize(), keepAll);
    EXPECT_TRUE(later.history().isEmpty());
    // A hold has no time of its own, so only the host ends it.
    EXPECT_TRUE(later.isHeld("Bob"));
}

TEST(QueueFile, OfAnOlderVersionReadsAsToday)
{
    // Written before holds, keys and the history.
    const QByteArray text = kHeader + pedido("1", "1", "Ana", "a1") + pedido("2", "1", "Bob", "b1")
                            + "siguiente\t3\n";
    SongQueue queue;
    queue.load(text, keepAll);
    EXPECT_EQ(order(queue), "a1 b1");
    EXPECT_FALSE(queue.isHeld("Ana"));
    // A request with no key of its own in the file is sung in the original key.
    EXPECT_EQ(queue.entries()[0].key, 0);
    EXPECT_TRUE(queue.history().isEmpty());
    // Bad new lines are passed over.
    queue.load(text + "tono\t1\t99\n" + "tono\t1\t-1\n" + "espera\t\n" + "historia\tx\t6\tAna\t%2Fm\n"
                   + "guardado\t1\t6\n",
               keepAll);
    // Neither of the two key lines is taken, so the key stays as it was. The requests before the
    // bad lines are read as usual.
    EXPECT_EQ(queue.entries()[0].key, 0);
    EXPECT_TRUE(queue.history().isEmpty());
    EXPECT_EQ(order(queue), "a1 b1");
}
