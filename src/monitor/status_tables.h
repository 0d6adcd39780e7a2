#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The monitor's two lookup tables: the text of a status code and the picture
// of an image key. Both look keys up exactly as given ("04" is not "4").
namespace statustables {

// Number of codes that have a text.
inline constexpr int kStatusTextCount = 33;

// The text of a status code, or nothing when the code has none.
std::optional<QString> statusText(QStringView code);

enum class StatusPicture {
    CallConnected,
    Antenna0,
    Antenna1,
    Antenna2,
    Antenna3,
    Antenna4,
    AntennaUnregistered,
};

// "IMG4" and "IMG12": the call-connected picture; "IMG25" + level digit 0..4:
// the antenna of that level; "IMG24": the unregistered antenna.
std::optional<StatusPicture> statusImage(QStringView key);

} // namespace statustables
