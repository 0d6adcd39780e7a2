/*
 * Answers the gateway's configuration reads and applies its configuration commands against a
 * GatewayState, and builds sample and bulk DELA tables. answerConfigRead turns a five-character
 * read code and its argument into answer lines, and applyConfigCommand checks every field of a
 * command before it changes anything, so a refused command leaves the state as it was. Both return
 * an empty optional for a code they do not own, which lets the caller try other handlers in turn.
 * Port enable flags, port B-channel numbers and B-channel enable flags live in GatewayState
 * itself, so both functions read or write state.ports and state.bchEnabled as well as
 * state.config.
 */
#include "config_tables.h"
#include "sim_text.h"

#include "gateway_state.h"

#include <algorithm>
#include <tuple>

namespace gwsim {

namespace {

// Lets an optional field, such as a cleared number or an unused prefix, be empty, while a
// non-empty one must still pass isDigits with the same limit.
bool isDigitsOrEmpty(QStringView text, int maxLength) {
    return text.isEmpty() || isDigits(text, maxLength);
}

// The match is exact text, so "01" is not taken for "1" and " 1" is refused.
bool isOneOf(const QString& text, std::initializer_list<const char*> values) {
    for (const char* v : values)
        if (text == QLatin1String(v))
            return true;
    return false;
}

} // namespace

// Two limited and two unlimited entries, alternating, so listings and selective erases have both
// kinds to work on.
ConfigTables ConfigTables::sample() {
    ConfigTables t;
    t.dela = {{"30", "1234567", "201"},
              {"255", "7654321", "202"},
              {"60", "5550001", "203"},
              {"255", "5550002", "204"}};
    return t;
}

// Each pass adds one limited and one unlimited entry, so count 3 gives six entries. For i = 5 they
// are ("15", "4000005", "105") and ("255", "8000005", "105"); limited numbers start with 4 and
// unlimited ones with 8, so the two kinds never share a number. The capacity is raised to count
// but never drops below the default.
void ConfigTables::fillDela(int count) {
    dela.clear();
    delaCapacity = std::max(kDefaultDelaCapacity, count);
    for (int i = 0; i < count; ++i) {
        dela.push_back({QString::number(10 + i % 200), QStringLiteral("4%1").arg(i, 6, 10, QLatin1Char('0')),
                        QString::number(100 + i % 900)});
        dela.push_back({QStringLiteral("255"), QStringLiteral("8%1").arg(i, 6, 10, QLatin1Char('0')),
                        QString::number(100 + i % 900)});
    }
}

// An entry is unlimited only when its waiting time is exactly "255"; every other entry counts as
// limited.
int ConfigTables::delaCount(bool unlimited) const {
    int count = 0;
    for (const DelaEntry& e : dela)
        if ((e.waitingTime == u"255") == unlimited)
            ++count;
    return count;
}

bool isdnFieldsValid(const QStringList& f) {
    if (f.size() != 10)
        return false;
    // Field 5 must pass isDigits with a limit of 2 and also read as at most 99.
    const long long digits = f[5].toLongLong();
    return isOneOf(f[0], {"8", "4"}) && isOneOf(f[1], {"1", "2"}) && isOneOf(f[2], {"26", "130"}) &&
           isDigits(f[3], 4) && isDigits(f[4], 4) && isDigits(f[5], 2) && digits <= 99 &&
           isDigits(f[6], 16) && isDigits(f[7], 4) &&
           isOneOf(f[8], {"0", "1", "2", "3", "4", "5", "6", "7"}) &&
           isOneOf(f[9], {"0", "1", "2", "3", "4", "6", "9", "12", "14", "15"});
}

std::optional<QStringList> answerConfigRead(const GatewayState& state, const QString& code,
                                            const QString& argument) {
    const ConfigTables& t = state.config;
    const QString error = QStringLiteral("ERROR");
    if (code == u"R_SEL")
        return QStringList{QStringLiteral("A_SEL") + t.allocationMode};
    if (code == u"R_WTP")
        return QStringList{QStringLiteral("A_WTP") + t.waitingTime};
    if (code == u"R_BCH") {
        // A non-digit argument becomes -1 so the range check refuses it; the size check also
        // refuses a one-digit "5", while "05" reads channel 5 and answers its enable flag as 1 or
        // 0 and its stored number.
        const int n = isDigits(argument, 2) ? argument.toInt() : -1;
        if (argument.size() != 2 || n < 1 || n > GatewayState::kBChannels)
            return QStringList{error};
        return QStringList{QStringLiteral("A_BCH%1,%2,%3")
                               .arg(two(n))
                               .arg(state.bchEnabled[std::size_t(n - 1)] ? 1 : 0)
                               .arg(t.bchNumbers[std::size_t(n - 1)])};
    }
    if (code == u"R_PRT") {
        if (argument != u"11" && argument != u"12")
            return QStringList{error};
        // Port "11" is index 0 and "12" is index 1, the same mapping C_PRT uses.
        const int i = argument == u"11" ? 0 : 1;
        const GatewayPort& p = state.ports[std::size_t(i)];
        // A two-digit B-channel number goes out through two(); anything else, such as an empty
        // number, is echoed as stored.
        const QString bch = isDigits(p.bchNumber, 2) ? two(p.bchNumber.toInt()) : p.bchNumber;
        return QStringList{QStringLiteral("A_PRT%1,%2,%3,%4")
                               .arg(argument)
                               .arg(p.enabled ? 1 : 0)
                               .arg(bch, t.portGroups[std::size_t(i)])};
    }
    if (code == u"R_PRF") {
        if (argument != u"1" && argument != u"2")
            return QStringList{error};
        const int k = argument.toInt();
        // The set's prefixes follow a comma after its number; empty ones keep their commas, so the
        // default set 2 answers "A_PRF2,077,,,".
        return QStringList{QStringLiteral("A_PRF%1,").arg(k) +
                           t.prefixes[std::size_t(k - 1)].join(QLatin1Char(','))};
    }
    if (code == u"R_EDN") {
        if (!argument.isEmpty())
            return QStringList{error};
        QStringList lines;
        // Always eight lines, one per modification slot as "ignored,added"; the default slot 1
        // answers "A_EDN1,1,972".
        for (int n = 1; n <= 8; ++n) {
            const auto& [ignored, added] = t.numberModification[std::size_t(n - 1)];
            lines << QStringLiteral("A_EDN%1,%2,%3").arg(n).arg(ignored, added);
        }
        return lines;
    }
    if (code == u"R_DST")
        return QStringList{QStringLiteral("A_DST%1,%2").arg(t.delaEnabled, t.delaFunction)};
    if (code == u"R_DAC") {
        QStringList lines;
        // Every entry, limited and unlimited, in stored order; an empty table gives an empty list,
        // which is still an answer and not an unknown code.
        for (const auto& e : t.dela)
            lines << QStringLiteral("A_DAC%1,%2,%3").arg(e.waitingTime, e.number, e.extension);
        return lines;
    }
    return std::nullopt;
}

std::optional<bool> applyConfigCommand(GatewayState& state, const QString& code, const QStringList& f) {
    ConfigTables& t = state.config;
    if (code == u"C_SEL") {
        if (f.size() != 1 || !isOneOf(f[0], {"0", "1", "2", "5", "6"}))
            return false;
        t.allocationMode = f[0];
        return true;
    }
    if (code == u"C_WTP") {
        if (f.size() != 1 || !isDigits(f[0], 3) || f[0].toInt() > 250)
            return false;
        // Stored through toInt, so leading zeros go: "030" is stored and later read back as "30".
        t.waitingTime = QString::number(f[0].toInt());
        return true;
    }
    if (code == u"C_BCH") {
        // The channel must be exactly two characters; the number may be empty, which clears the
        // channel's number.
        if (f.size() != 3 || f[0].size() != 2 || !isDigits(f[0], 2) || !isOneOf(f[1], {"0", "1"}) ||
            !isDigitsOrEmpty(f[2], 16))
            return false;
        const int n = f[0].toInt();
        if (n < 1 || n > GatewayState::kBChannels)
            return false;
        state.bchEnabled[std::size_t(n - 1)] = f[1] == u"1";
        t.bchNumbers[std::size_t(n - 1)] = f[2];
        return true;
    }
    if (code == u"C_PRT") {
        if (f.size() != 4 || (f[0] != u"11" && f[0] != u"12") || !isOneOf(f[1], {"0", "1"}) ||
            f[2].size() != 2 || !isDigits(f[2], 2))
            return false;
        const int b = f[2].toInt();
        // Besides the real channel range, 0, 31 and 32 are taken; the value is stored as sent, so
        // "07" stays "07".
        if (b != 0 && b != 31 && b != 32 && (b < 1 || b > GatewayState::kBChannels))
            return false;
        const int i = f[0] == u"11" ? 0 : 1;
        // A group outside 0-2 is taken back only as the gateway holds it (one set on the command line).
        if (!isOneOf(f[3], {"0", "1", "2"}) && f[3] != t.portGroups[std::size_t(i)])
            return false;
        state.ports[std::size_t(i)].enabled = f[1] == u"1";
        state.ports[std::size_t(i)].bchNumber = f[2];
        t.portGroups[std::size_t(i)] = f[3];
        return true;
    }
    if (code == u"C_PRF") {
        if (f.size() != 5 || (f[0] != u"1" && f[0] != u"2"))
            return false;
        // All four prefixes are checked before the set is replaced, so one bad prefix keeps the
        // whole old set.
        for (int p = 1; p <= 4; ++p)
            if (!isDigitsOrEmpty(f[p], 8))
                return false;
        t.prefixes[std::size_t(f[0].toInt() - 1)] = f.mid(1);
        return true;
    }
    if (code == u"C_EDN") {
        // The slot is a single digit from 1 to 8; either half may be empty to clear it.
        if (f.size() != 3 || !isDigits(f[0], 1) || f[0].toInt() < 1 || f[0].toInt() > 8 ||
            !isDigitsOrEmpty(f[1], 4) || !isDigitsOrEmpty(f[2], 4))
            return false;
        t.numberModification[std::size_t(f[0].toInt() - 1)] = {f[1], f[2]};
        return true;
    }
    if (code == u"C_RBT") {
        // C_RBT carries no argument: it must split into exactly one empty field, and it only
        // counts the reboot.
        if (!(f.size() == 1 && f[0].isEmpty()))
            return false;
        ++t.bchReboots;
        return true;
    }
    if (code == u"C_DST") {
        if (f.size() != 2 || !isOneOf(f[0], {"0", "1"}) || !isDigits(f[1], 4))
            return false;
        t.delaEnabled = f[0];
        t.delaFunction = f[1];
        return true;
    }
    if (code == u"C_DSC") {
        // Only unlimited entries are added here: "C_DSC255,number,extension".
        if (f.size() != 3 || f[0] != u"255" || !isDigits(f[1], 50) || !isDigits(f[2], 50))
            return false;
        // An unlimited entry with the same number only gets its extension replaced; this needs no
        // new slot, so it is accepted even at full capacity.
        for (auto& e : t.dela) {
            if (e.waitingTime == u"255" && e.number == f[1]) {
                e.extension = f[2];
                return true;
            }
        }
        // Capacity is checked against unlimited entries only, the only kind this command adds.
        if (t.delaCount(true) >= t.delaCapacity)
            return false;
        t.dela.push_back({f[0], f[1], f[2]});
        return true;
    }
    if (code == u"C_DCC") {
        if (f.size() != 1 || !isDigits(f[0], 50))
            return false;
        // Only the first unlimited entry with the number is removed; limited entries with the same
        // number stay.
        const auto it = std::find_if(t.dela.begin(), t.dela.end(), [&](const auto& e) {
            return e.waitingTime == u"255" && e.number == f[0];
        });
        if (it == t.dela.end())
            return false;
        t.dela.erase(it);
        return true;
    }
    // One row per erase code: C_DLC clears limited entries, C_DUC unlimited ones, C_DAC both; each
    // takes one empty field like C_RBT.
    for (const auto& [erase, limited, unlimited] :
         {std::tuple{u"C_DLC", true, false}, std::tuple{u"C_DUC", false, true},
          std::tuple{u"C_DAC", true, true}}) {
        if (code != erase)
            continue;
        if (!(f.size() == 1 && f[0].isEmpty()))
            return false;
        // Each entry's kind picks which of the row's two flags decides its removal.
        std::erase_if(t.dela, [&](const auto& e) { return (e.waitingTime == u"255") ? unlimited : limited; });
        return true;
    }
    return std::nullopt;
}

} // namespace gwsim
