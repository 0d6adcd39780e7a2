#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The dialer's key tones: the two-frequency pairs of the telephone keypad,
// made here as 16-bit signed little-endian mono PCM at 11025 Hz.
namespace dtmftones {

inline constexpr int kSampleRate = 11025;
inline constexpr int kToneMs = 80;
inline constexpr int kShortToneMs = 60; // "T4" and "T5"
inline constexpr int kGapMs = 80;       // silence after each tone

// "T0".."T9", "TSTAR" (also for "A" to "D" on the keypad) and "TPOUND"; empty
// for a character without a tone.
QString toneName(QChar key);
// Low and high frequency of a tone name; false for an unknown name.
bool frequencies(const QString& name, int& low, int& high);
// The samples of a tone followed by its gap; empty for an unknown name.
QByteArray tone(const QString& name);

} // namespace dtmftones
