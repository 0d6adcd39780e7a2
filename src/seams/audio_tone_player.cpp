/*
 * Plays queued PCM tones through the default audio output. The player opens one sink on the first
 * tone and fixes its format then. It resamples every tone to that format's rate and appends it to
 * a pull device that the sink reads from. When the queue runs dry the device returns nothing and
 * the sink goes idle; the next play restarts it.
 */
#include "tone_player.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QtEndian>
#include <deque>

namespace {

// Feeds the audio sink from the queue of tones; reads nothing when the queue
// is empty, which lets the sink go idle until the next tone.
class ToneQueueDevice final : public QIODevice {
public:
    explicit ToneQueueDevice(QObject* parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }

    void append(const QByteArray& pcm) { m_pending.append(pcm); }
    void clear() { m_pending.clear(); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }

protected:
    // Returns 0 once the queue is empty; that short read is what idles the sink.
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_pending.size());
        memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

// Repeats samples so a tone made at its own rate plays at the device's rate.
QByteArray resampled(const QByteArray& pcm, int fromRate, int toRate) {
    if (fromRate == toRate || fromRate <= 0 || toRate <= 0)
        return pcm;
    const qint64 samples = pcm.size() / 2;
    // Takes the nearest earlier sample. For example, 800 samples at 8000 Hz going to 48000 Hz give
    // 4800 samples, and output i takes input i/6, so each sample repeats six times. Going to a
    // lower rate drops samples instead, and an odd trailing byte is ignored.
    const qint64 outSamples = samples * toRate / fromRate;
    QByteArray out(int(outSamples * 2), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const qint16*>(pcm.constData());
    auto* dst = reinterpret_cast<qint16*>(out.data());
    for (qint64 i = 0; i < outSamples; ++i)
        dst[i] = in[std::min(samples - 1, i * fromRate / toRate)];
    return out;
}

class AudioTonePlayer final : public QObject, public TonePlayer {
public:
    explicit AudioTonePlayer(QObject* parent) : QObject(parent) {}

    void play(const QByteArray& pcm, int sampleRate) override {
        if (!ensureSink(sampleRate))
            return;
        m_device->append(resampled(pcm, sampleRate, m_format.sampleRate()));
        // Only a sink that is not active is started; an active one keeps pulling from the same
        // device, which already holds the new tone.
        if (m_sink->state() != QAudio::ActiveState)
            m_sink->start(m_device);
    }

    void stop() override {
        if (m_device)
            m_device->clear();
        if (m_sink)
            m_sink->stop();
    }

private:
    bool ensureSink(int sampleRate) {
        if (m_sink)
            return true;
        // Remembers a failed setup, so later tones return at once without probing the device
        // again.
        if (m_unavailable)
            return false;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            m_unavailable = true;
            return false;
        }
        m_format.setSampleRate(sampleRate);
        m_format.setChannelCount(1);
        m_format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(m_format)) {
            // Falls back to the device's preferred rate; every later tone is resampled to whatever
            // rate m_format ends up with.
            m_format.setSampleRate(device.preferredFormat().sampleRate());
            if (!device.isFormatSupported(m_format)) {
                m_unavailable = true;
                return false;
            }
        }
        m_sink = new QAudioSink(device, m_format, this);
        m_device = new ToneQueueDevice(this);
        return true;
    }

    QAudioFormat m_format;
    QAudioSink* m_sink = nullptr;
    ToneQueueDevice* m_device = nullptr;
    bool m_unavailable = false;
};

} // namespace

std::unique_ptr<TonePlayer> createAudioTonePlayer() {
    return std::make_unique<AudioTonePlayer>(nullptr);
}
