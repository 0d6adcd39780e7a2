#pragma once

#include "number_modification.h"

#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class CSpooling;
class GatewayModel;
class Prompter;
class ReplyDispatcher;
class RequestQueue;
class StatusProgress;
class WriteQueue;

// The "B-Ch / Port" page's logic: allocation mode, waiting time, the port and
// B-channel tables, the prefixes and the number-modification table; their
// answers, the page's nine reads and its one write batch.
namespace allocation {

// What the allocation-mode selectors show for a mode code.
struct ModeSelectors {
    int option = -1; // optTSLMode: 0 "Static", 1 "Cyclic", 2 "Random"
    bool byPrefixes = false;
    bool staticEnabled = true;
    bool operator==(const ModeSelectors&) const = default;
};
// Nothing for a code outside "0", "1", "2", "5", "6".
std::optional<ModeSelectors> selectorsForCode(const QString& code);
// "C_SEL"'s code: the option's position; with "By Prefixes" 1 becomes 5 and 2 becomes 6.
QString codeForSelectors(int option, bool byPrefixes);

// The B-channel label's caption for its tag: "B-ch #" + tag, "RESERVED1" for
// 31, "RESERVED2" for 32, empty for an empty tag or "00".
QString bChannelCaption(const QString& tag);

// The page's controls, read by the view before a write and set by the logic.
struct Controls {
    struct Port {
        bool enabled = false;
        QString bchTag; // the B-channel label's tag; empty when the label is empty
        QString group;  // txtTSLPRF
        QString stockTag;
        bool operator==(const Port&) const = default;
    };
    struct BChannel {
        bool enabled = false;
        QString number;
        bool operator==(const BChannel&) const = default;
    };
    ModeSelectors mode;
    QString waitingTime;
    std::array<Port, 2> ports;
    std::array<BChannel, 2> bChannels;
    std::array<QString, 8> prefixes; // txtTSLGPR 1..8
    bool operator==(const Controls&) const = default;
};

// Moving B-channels between the port labels and the stock labels. Each drop
// moves a caption only onto an empty label; false when nothing moved.
enum class Slot { PortLabel, Stock };
bool dropBChannel(Controls& controls, Slot fromSlot, int fromRow, Slot toSlot, int toRow);

// How often a local number appears in the B-channel rows (empty numbers never count).
int countNumber(const Controls& controls, const QString& number);
QString duplicateText(int count);

struct Batch {
    std::vector<std::pair<QString, QString>> lines; // command, caption
    QString title;
    QString message; // set when a value cannot be sent
    // The control holding that value (its object name; for a grid cell also
    // its row and column), so the page can put the focus on it and mark it.
    QString field;
    int row = -1;
    int column = -1;
};
// The seventeen lines of "Write Data", ending with "C_RBT". Every value is
// checked first against what its caption promises (the waiting time 0-250,
// the prefix groups 0-2, the lengths of the local numbers, prefixes and
// number-modification cells): one refused value and no line goes out.
// A prefix group the gateway itself reported (reportedGroups, as shown) and the operator left as it
// was is written back as received, even outside 0-2.
Batch composeWrite(const Controls& controls, const NumberModification& numbers,
                   const std::array<QString, 2>& reportedGroups = {});

class AllocationSettings : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CSpooling& spool;
        RequestQueue& requests;
        WriteQueue& writes;
        StatusProgress& progress;
        Prompter& prompter;
        GatewayModel& model;
    };
    // The page's nine reads, in their order.
    enum Read { Sel, Wtp, Bch1, Bch2, Prt1, Prt2, Prf1, Prf2, Edn, ReadCount };

    explicit AllocationSettings(Parts parts, QObject* parent = nullptr);

    NumberModification& numberModification() { return m_numbers; }
    QString modeCode() const { return m_modeCode; }
    QString waitingTime() const { return m_waitingTime; }
    bool allRead() const { return m_answered.size() == ReadCount && !m_answered.contains(false); }

    void registerCodes(ReplyDispatcher& dispatcher);

    // The controls after showing the tables held in memory.
    Controls show(const Controls& current) const;
    // True when the first B-channel and the first port hold data.
    bool holdsData() const;

    // Page shown: from memory when held, otherwise a refresh when connected.
    void pageShown();
    void refresh();
    // Writes the page after one question: the batch ends by rebooting the
    // B-channels, and the values may not all have been read in this connection.
    void write(const Controls& controls);
    // What the reboot at the end of the batch does, as the question says it.
    static QString rebootEffect();

signals:
    // An answer changed what the page shows.
    void modeChanged(const ModeSelectors& selectors);
    void waitingTimeChanged(const QString& text);
    void portChanged(int row, const Controls::Port& port);
    void bChannelChanged(int row, const Controls::BChannel& channel);
    void prefixesChanged(int line, const QStringList& prefixes);
    // The request queue ended a read of this page: show the tables.
    void showRequested();
    // A new connection emptied the page's memory: show it empty.
    void cleared();
    // A write refused the value of this control (grid cells: row and column too).
    void fieldRefused(const QString& name, int row, int column);

private:
    void sendBatch(const Batch& batch);
    void reset();
    void mark(Read read);

    Parts m_parts;
    NumberModification m_numbers;
    QString m_modeCode;
    QString m_waitingTime;
    QList<bool> m_answered = QList<bool>(ReadCount, false);
};

} // namespace allocation
