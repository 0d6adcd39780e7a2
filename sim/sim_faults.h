#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace gwsim {

// Switches that make the simulated gateway misbehave on purpose, so the
// console's time-outs, retries and framing can be tried and tested.
struct Faults {
    bool answerWithVerOnly = false; // R_ESN is answered with A_VER instead of A_ESN
    bool neverAnswerClock = false;  // R_CLK gets no answer
    bool silent = false;            // nothing is answered at all (indications still flow)
    bool refuseConnections = false; // a TCP client is accepted and closed at once
    int dropAfterLines = 0;         // close the TCP client on its N-th line, unanswered; 0 = never
    int answerDelayMs = 0;          // answers wait this long (timer-source time)
    bool chunkAtRandom = false;     // sent data goes out in 1-8 byte pieces, one per ms of timer time
    quint32 chunkSeed = 1;          // seed of those sizes (and of the garbage text)
    int garbageEvery = 0;           // a garbage line after every N-th answer line; 0 = never
    bool errorAll = false;          // every C_ command is refused with ERROR
    QString errorOnLine;            // this exact received line is refused with ERROR
    bool alarmAcks = false;         // acknowledge with I_ALR<address>,OK / ,ERROR
    QSet<QString> noAnswerTo;       // five-character codes never answered, e.g. "R_MOD"
    QSet<QString> noFirstAnswerTo;  // codes whose every distinct line goes unanswered the first time only
    bool nulAfterCr = true;         // every sent line ends with CR NUL instead of CR alone
    bool strict = false;            // malformed C_MOD / C_SIM lines are refused with ERROR (strict_checks.h)
    QStringList refuseStartingWith; // lines starting with one of these are refused with ERROR, e.g. "C_MOD12"
    QHash<QString, int> delayStartingWith; // answers to lines starting with the key wait its ms
    bool answerOtherPort = false;          // statistics and cell answers name the other port
    bool incompleteNeighbours = false;     // the neighbour answer ends in the middle of a group
};

} // namespace gwsim
