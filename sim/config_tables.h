#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace gwsim {

struct GatewayState;

// The gateway's allocation, prefix, number-modification and DELA tables.
struct ConfigTables {
    static constexpr int kDefaultDelaCapacity = 259;

    QString allocationMode = QStringLiteral("1"); // 0 static, 1 cyclic, 2 random, 5/6 by prefixes
    QString waitingTime = QStringLiteral("30");   // tenths of a second, 0..250
    std::array<QString, 2> portGroups{QStringLiteral("1"), QStringLiteral("0")};
    std::array<QString, 2> bchNumbers{QStringLiteral("100"), QStringLiteral("101")};
    std::array<QStringList, 2> prefixes{QStringList{"050", "052", "054", "058"},
                                        QStringList{"077", "", "", ""}};
    std::array<std::pair<QString, QString>, 8> numberModification{
        {{"1", "972"}, {"", ""}, {"2", "0"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}}};
    QString delaEnabled = QStringLiteral("1");
    QString delaFunction = QStringLiteral("12");

    struct DelaEntry {
        QString waitingTime; // "255" = unlimited
        QString number;
        QString extension;
    };
    std::vector<DelaEntry> dela; // limited and unlimited in the order they were added
    // Entries each kind holds at most; an add beyond it is refused.
    int delaCapacity = kDefaultDelaCapacity;
    int bchReboots = 0;

    // A few limited and unlimited entries, interleaved.
    static ConfigTables sample();
    // Fills both kinds with generated entries up to count each (interleaved).
    void fillDela(int count);
    int delaCount(bool unlimited) const;
};

// Answers for the reads of these tables; nothing when the code is not one of them.
std::optional<QStringList> answerConfigRead(const GatewayState& state, const QString& code,
                                            const QString& argument);
// Applies a command of these tables; nothing when the code is not one of them,
// otherwise whether the gateway accepts it (malformed commands are refused).
std::optional<bool> applyConfigCommand(GatewayState& state, const QString& code, const QStringList& fields);
// Strict check of a "C_ISD" command's ten fields.
bool isdnFieldsValid(const QStringList& fields);

} // namespace gwsim
