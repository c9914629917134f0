#pragma once
// Sound a test can hear: tones made by ffmpeg, played by a real libmpv core
// into a PCM file, and measured from that file.

#include "playback/mpvcore.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace lirana::test {

// A tone of one frequency as an AAC file, gain in dB from full scale.
void makeTone(const QString &path, double hz, int seconds, double gainDb);

struct Pcm {
    std::vector<float> samples;  // mono, -1 to 1
    int rate = 0;
    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    // The part from fraction `from` to `to` of the whole.
    Pcm part(double from, double to) const;
    // Frequency from the zero crossings, in Hz.
    double frequency() const;
    double rmsDb() const;
};

// Reads the 16-bit PCM of a WAV file as ao=pcm writes it: one channel of it.
Pcm readWav(const QString &path, int channel = 0);

// A libmpv core that plays sound only, into a WAV file, as fast as it can.
class PcmCore : public QObject {
public:
    // Mixed down to mono, or both channels kept.
    explicit PcmCore(bool stereo = false);
    MpvCore &core() { return *core_; }
    // Loads the file with its sound going to wavPath; paused if asked.
    void load(const QString &media, const QString &wavPath, bool paused = false);
    // Waits until the file has played to its end; false when it does not.
    bool waitForEnd();
    // Waits until the sound chain runs (a paused file included).
    bool waitForAudio();
    // Ends the core, so that every PCM file is complete on disk.
    void finish() { core_.reset(); }

private:
    std::unique_ptr<MpvCore> core_;
    int ended_ = 0;
    int endsWanted_ = 0;
};

} // namespace lirana::test
