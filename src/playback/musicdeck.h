#pragma once
// The order the music plays in: the folder's files shuffled, each once
// before any plays again, then shuffled anew.

#include <QString>
#include <QStringList>

#include <functional>
#include <random>

namespace lirana {

// The music files directly in the folder (extensions of music::kMusicExtensions,
// any letter case; hidden names left out), at most music::kMaxMusicFiles of
// them, as full paths with their bytes kept (fsname.h). Empty when the folder
// cannot be read.
QStringList listMusicFiles(const QString &folder);

class MusicDeck {
public:
    // list reads what the folder holds now; it is asked again whenever the
    // deck runs out, so files added meanwhile join the next round.
    explicit MusicDeck(std::function<QStringList()> list, unsigned seed = std::random_device{}());

    // The next file, or an empty text when the folder holds none.
    QString next();
    // Files left in this round.
    int left() const { return int(order_.size()); }
    // Files in this round, played ones included.
    int roundSize() const { return roundSize_; }

private:
    std::function<QStringList()> list_;
    QStringList order_;
    QString last_;
    int roundSize_ = 0;
    std::mt19937 random_;
};

} // namespace lirana
