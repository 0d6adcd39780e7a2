#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <vector>

// Plays short tones: 16-bit signed little-endian mono PCM at a given sample
// rate. play() queues the tone and returns at once; queued tones play one
// after another. Without an audio device the tones are dropped silently.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;
    virtual void play(const QByteArray& pcm, int sampleRate) = 0;
    // Drops what is queued and stops the tone that plays.
    virtual void stop() = 0;
};

// Tones for tests: nothing is heard, every tone is recorded.
class RecordingTonePlayer final : public TonePlayer {
public:
    struct Tone {
        QByteArray pcm;
        int sampleRate = 0;
    };
    void play(const QByteArray& pcm, int sampleRate) override { m_played.push_back({pcm, sampleRate}); }
    void stop() override { ++m_stops; }

    const std::vector<Tone>& played() const { return m_played; }
    int stops() const { return m_stops; }
    void clear() { m_played.clear(); }

private:
    std::vector<Tone> m_played;
    int m_stops = 0;
};

// The platform's default audio output (Qt Multimedia). Plays nothing when the
// machine has no audio device or the device refuses the format.
std::unique_ptr<TonePlayer> createAudioTonePlayer();
