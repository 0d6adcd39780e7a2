/*
 * Builds DTMF key tones as raw PCM. toneName maps a keypad character to a tone name, frequencies
 * looks up that name's row and column pair, and tone synthesises the two summed sines with a short
 * fade, followed by silence.
 */
#include "dtmf_tones.h"

#include <QHash>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace dtmftones {

QString toneName(QChar key) {
    if (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        return QStringLiteral("T") + key;
    // A to D share the star tone.
    if (key == QLatin1Char('*') || (key >= QLatin1Char('A') && key <= QLatin1Char('D')))
        return QStringLiteral("TSTAR");
    if (key == QLatin1Char('#'))
        return QStringLiteral("TPOUND");
    return {};
}

bool frequencies(const QString& name, int& low, int& high) {
    // Keypad rows 697, 770, 852, 941 Hz; columns 1209, 1336, 1477 Hz.
    static const QHash<QString, std::pair<int, int>> pairs{
        {QStringLiteral("T1"), {697, 1209}}, {QStringLiteral("T2"), {697, 1336}},
        {QStringLiteral("T3"), {697, 1477}}, {QStringLiteral("T4"), {770, 1209}},
        {QStringLiteral("T5"), {770, 1336}}, {QStringLiteral("T6"), {770, 1477}},
        {QStringLiteral("T7"), {852, 1209}}, {QStringLiteral("T8"), {852, 1336}},
        {QStringLiteral("T9"), {852, 1477}}, {QStringLiteral("TSTAR"), {941, 1209}},
        {QStringLiteral("T0"), {941, 1336}}, {QStringLiteral("TPOUND"), {941, 1477}},
    };
    const auto it = pairs.find(name);
    if (it == pairs.end())
        return false;
    low = it->first;
    high = it->second;
    return true;
}

QByteArray tone(const QString& name) {
    int low = 0;
    int high = 0;
    if (!frequencies(name, low, high))
        return {};
    // At 11025 Hz, an 80 ms tone is 882 samples and its gap another 882, giving 3528 bytes. The 60
    // ms tones of T4 and T5 have 661 samples, and the fade spans 33 samples at each end.
    const int ms = (name == u"T4" || name == u"T5") ? kShortToneMs : kToneMs;
    const int samples = kSampleRate * ms / 1000;
    const int gap = kSampleRate * kGapMs / 1000;
    const int ramp = kSampleRate * 3 / 1000; // a short fade keeps the tone free of clicks
    // The buffer starts zeroed, so the gap after the tone needs no writing.
    QByteArray pcm((samples + gap) * 2, '\0');
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    const double twoPi = 2 * std::numbers::pi;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / kSampleRate;
        double envelope = 1.0;
        if (i < ramp)
            envelope = double(i) / ramp;
        else if (samples - 1 - i < ramp)
            envelope = double(samples - 1 - i) / ramp;
        // Each sine peaks at 0.35, so the sum stays within ±0.7 and the scaled sample within about
        // ±22937, inside the 16-bit range.
        const double value = 0.35 * (std::sin(twoPi * low * t) + std::sin(twoPi * high * t)) * envelope;
        out[i] = qToLittleEndian(qint16(std::lround(value * 32767)));
    }
    return pcm;
}

} // namespace dtmftones
