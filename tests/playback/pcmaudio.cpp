/*
 * Makes tones with ffmpeg, plays media through a libmpv core that writes its sound to a WAV file,
 * and reads that file back as samples to measure. A test calls load, waits for the end, then calls
 * finish before readWav, because the file is complete only once the core is gone. Pitch and level
 * come from the Pcm that readWav returns, whole or cut by part.
 */
#include "pcmaudio.h"

#include "fixtures.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <mpv/client.h>

namespace lirana::test {

void makeTone(const QString &path, double hz, int seconds, double gainDb)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds),
                  QStringLiteral("-af"), QStringLiteral("volume=%1dB").arg(gainDb),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    ffmpeg.waitForFinished(120000);
    if (ffmpeg.exitCode() != 0 || !QFile::exists(path))
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
}

Pcm Pcm::part(double from, double to) const
{
    Pcm p;
    p.rate = rate;
    // Both fractions must lie in 0 to 1 with from not above to. For 8 samples, 0.25 to 0.75 copies
    // indexes 2 to 5.
    const auto a = std::size_t(samples.size() * from);
    const auto b = std::size_t(samples.size() * to);
    p.samples.assign(samples.begin() + a, samples.begin() + b);
    return p;
}

double Pcm::frequency() const
{
    int crossings = 0;
    // A tone changes sign twice per period, hence the halving: 1760 crossings in 2 seconds give
    // 440 Hz. Zero counts as positive.
    for (std::size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    return seconds() > 0 ? crossings / 2.0 / seconds() : 0;
}

double Pcm::rmsDb() const
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    // The tiny addend keeps the logarithm finite, so pure silence gives -200, the same as no
    // samples. A full-scale sine gives about -3.
    return samples.empty() ? -200 : 10 * std::log10(sum / samples.size() + 1e-20);
}

Pcm readWav(const QString &path, int channel)
{
    Pcm pcm;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no sound written to " << path.toStdString();
        return pcm;
    }
    const QByteArray bytes = f.readAll();
    const qsizetype fmt = bytes.indexOf("fmt ");
    const qsizetype data = bytes.indexOf("data");
    if (fmt < 0 || data < 0 || fmt + 24 > bytes.size()) {
        ADD_FAILURE() << "not a WAV file: " << path.toStdString();
        return pcm;
    }
    const int channels = qFromLittleEndian<quint16>(bytes.constData() + fmt + 10);
    if (channel >= channels) {
        ADD_FAILURE() << "no channel " << channel << " in " << path.toStdString();
        return pcm;
    }
    pcm.rate = int(qFromLittleEndian<quint32>(bytes.constData() + fmt + 12));
    // The size field may not be final; the samples run to the end of the file.
    const char *p = bytes.constData() + data + 8;
    // Two bytes per sample and channel; the division drops an incomplete last frame.
    const qsizetype frames = (bytes.size() - data - 8) / (2 * qMax(1, channels));
    pcm.samples.reserve(std::size_t(frames));
    for (qsizetype i = 0; i < frames; ++i)
        pcm.samples.push_back(qFromLittleEndian<qint16>(p + 2 * (channels * i + channel)) / 32768.0f);
    return pcm;
}

PcmCore::PcmCore(bool stereo)
{
    // The s16 format is what readWav decodes. With idle the core outlives each file, and without
    // keep-open a finished file raises the end event that is counted here.
    core_ = std::make_unique<MpvCore>(
        std::initializer_list<MpvCore::Option>{
            {"vid", "no"}, {"vo", "null"}, {"ao", "pcm"}, {"audio-format", "s16"},
            {"audio-channels", stereo ? "stereo" : "mono"}, {"idle", "yes"}, {"terminal", "no"},
            {"config", "no"}, {"keep-open", "no"}},
        this, [this](const mpv_event &e) {
            if (e.event_id == MPV_EVENT_END_FILE)
                ++ended_;
        });
}

void PcmCore::load(const QString &media, const QString &wavPath, bool paused)
{
    const QByteArray wav = wavPath.toUtf8();
    // The file name and the pause state must be set before loadfile, which opens the output and
    // starts playing.
    mpv_set_property_string(core_->handle(), "ao-pcm-file", wav.constData());
    core_->setFlag("pause", paused);
    const QByteArray m = media.toUtf8();
    core_->command({"loadfile", m.constData(), "replace"});
    ++endsWanted_;
}

bool PcmCore::waitForEnd()
{
    // Counts are compared, not a flag, so after two loads both files must have ended.
    return QTest::qWaitFor([this] { return ended_ >= endsWanted_; }, 60000);
}

bool PcmCore::waitForAudio()
{
    return QTest::qWaitFor([this] { return !core_->text("audio-out-params/format").isEmpty(); },
                           60000);
}

} // namespace lirana::test
