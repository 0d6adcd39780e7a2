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

// The prefix-group field keeps "0", "1" or "2"; any other key gives "0".
QString prefixGroupKey(const QString& typed);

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
};
// The seventeen lines of "Write Data", ending with "C_RBT".
Batch composeWrite(const Controls& controls, const NumberModification& numbers);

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
    // Writes the page; when its reads were never all answered, asks first.
    void write(const Controls& controls);

signals:
    // An answer changed what the page shows.
    void modeChanged(const ModeSelectors& selectors);
    void waitingTimeChanged(const QString& text);
    void portChanged(int row, const Controls::Port& port);
    void bChannelChanged(int row, const Controls::BChannel& channel);
    void prefixesChanged(int line, const QStringList& prefixes);
    // The request queue ended a read of this page: show the tables.
    void showRequested();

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
