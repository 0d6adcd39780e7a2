/*
 * Maps status codes to their texts and image keys to their pictures. On first use, the texts are
 * copied into an array indexed by code number, so each text lookup is a parse and an index. Image
 * keys are found by a linear search over eight entries.
 */
#include "status_tables.h"

#include <array>
#include <utility>

namespace statustables {

namespace {

using Entry = std::pair<QStringView, QStringView>;

// The gateway's own texts, misspellings and all.
constexpr std::array<Entry, kStatusTextCount> kStatusTexts{{
    {u"1", u"RING MS"},
    {u"2", u"DIAL ISDN"},
    {u"3", u"CONNECTING"},
    {u"4", u"MS CONNECTED"},
    {u"5", u"CLEAR ISDN"},
    {u"6", u"DISCONNECTED MS"},
    {u"7", u"BUSY MS"},
    {u"8", u"BUSY ISDN"},
    {u"9", u"DIAL ISDN"},
    {u"10", u"REJECTED-OUT OF SERVICE"},
    {u"11", u"EMERGENCY CALLS ONLY"},
    {u"12", u"ISDN CONNECTED"},
    {u"13", u"ERROR GSM"},
    {u"16", u"ALERTING"},
    {u"21", u"Network ID"},
    {u"22", u"REGISTRATION"},
    {u"23", u"REGISTERED"},
    {u"24", u"UNREGISTERED"},
    {u"26", u"SIM ABSENCE"},
    {u"27", u"PIN RIGHT"},
    {u"28", u"PIN2 RIGHT"},
    {u"29", u"Required PIN CODE"},
    {u"30", u"Required PIN2 CODE"},
    {u"31", u"Required PUK CODE"},
    {u"32", u"Required PUK2 CODE"},
    {u"33", u"PIN CODE absent"},
    {u"34", u"PIN2 CODE absent"},
    {u"35", u"PIN CODE wrong"},
    {u"36", u"PIN2 CODE wrong"},
    {u"37", u"SIM LOCK is required"},
    {u"38", u"NETWORK PERSONALIZATION is required"},
    {u"39", u"SIM failure"},
    {u"40", u"SIM ready"},
}};

constexpr std::array<std::pair<QStringView, StatusPicture>, 8> kImages{{
    {u"IMG4", StatusPicture::CallConnected},
    {u"IMG12", StatusPicture::CallConnected},
    {u"IMG250", StatusPicture::Antenna0},
    {u"IMG251", StatusPicture::Antenna1},
    {u"IMG252", StatusPicture::Antenna2},
    {u"IMG253", StatusPicture::Antenna3},
    {u"IMG254", StatusPicture::Antenna4},
    {u"IMG24", StatusPicture::AntennaUnregistered},
}};

// Every code with a text is a decimal number from 1 to 40 written without a leading zero, so the
// texts are kept by that number; any other spelling of a code has no text.
constexpr int kHighestCode = 40;

// Accepts only "1" to "40" with no leading zero; "04", "0", "41", "4a" and an empty view all give
// -1. For example, "23" gives 2 * 10 + 3 = 23.
int codeNumber(QStringView code) {
    if (code.isEmpty() || code.size() > 2 || code[0] < u'1' || code[0] > u'9')
        return -1;
    int number = code[0].unicode() - '0';
    if (code.size() == 2) {
        if (code[1] < u'0' || code[1] > u'9')
            return -1;
        number = number * 10 + (code[1].unicode() - '0');
    }
    return number <= kHighestCode ? number : -1;
}

// The table's texts as strings that share the table's own characters (copies allocate nothing).
const std::array<QString, kHighestCode + 1>& textsByCode() {
    // Built once, on the first call. Numbers without an entry (14, 15, 17 to 20 and 25) stay null
    // strings, and statusText reads a null string as no text.
    static const auto texts = [] {
        std::array<QString, kHighestCode + 1> byCode;
        // Every key in the table parses, so codeNumber never returns -1 here.
        for (const auto& [key, text] : kStatusTexts)
            byCode[std::size_t(codeNumber(key))] =
                QString::fromRawData(reinterpret_cast<const QChar*>(text.utf16()), text.size());
        return byCode;
    }();
    return texts;
}

} // namespace

std::optional<QString> statusText(QStringView code) {
    const int number = codeNumber(code);
    // A number without an entry holds a null string, not an empty one, so isNull separates the
    // two.
    if (number < 0 || textsByCode()[std::size_t(number)].isNull())
        return std::nullopt;
    return textsByCode()[std::size_t(number)];
}

std::optional<StatusPicture> statusImage(QStringView key) {
    // Keys must match exactly, so "IMG255" or "img24" find nothing.
    for (const auto& [name, picture] : kImages) {
        if (name == key)
            return picture;
    }
    return std::nullopt;
}

} // namespace statustables
