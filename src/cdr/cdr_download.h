#pragma once

#include "cdr/cdr_record.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CdrStore;
class CSpooling;
class Message;
class Prompter;
class QueueProgressClock;
class ReplyDispatcher;
class Timer;
class TimerSource;

// Fetches the call records the gateway holds, one request at a time on the CDR
// bar's clock: a count batch, then record batches of up to 50 requests, each
// record written to the store's pending table before the gateway is told to
// delete it, and moved into CDR when the gateway confirms with "OK#". Also the
// one-minute countdown of the automatic download.
class CdrDownload : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 17;
    static constexpr int kBarMode = 3;
    static constexpr int kSlotBudgetMs = 1000;
    static constexpr int kMinuteMs = 60000;
    static constexpr int kQuickMs = 2;
    static constexpr int kBatchLimit = 50;
    // Record batches in a row that store nothing before the download gives up.
    static constexpr int kIdleBatches = 3;

    struct Slot {
        int state = 0;      // 1: acknowledgement sent, 2: record stored
        int remaining = -1; // records the gateway reports; -1 until counted
        QString recordId;
        CdrRecord record;
        QString awaitedId;   // the ID whose acknowledgement waits for "OK#"
        int unconfirmed = 0; // acknowledgements without "OK#" in this download
    };

    struct Parts {
        CSpooling& spool;
        QueueProgressClock& bar;
        TimerSource& timers;
        Prompter& prompter;
        CdrStore& store;
    };

    explicit CdrDownload(Parts parts, QObject* parent = nullptr);
    ~CdrDownload() override;

    // "A_CDR" and the "OK#" acknowledgements.
    void registerCodes(ReplyDispatcher& dispatcher);

    void setDownLimit(const QString& minutes);
    void setDateFormat(const QString& dateFormat) { m_dayFirst = dateFormat.trimmed().toLongLong() != 0; }
    // Whether the records' times are written day first.
    bool dayFirst() const { return m_dayFirst; }
    // txtCDRTest: records per MCU left on the gateway, read at each start.
    void setKeepCountText(const QString& text) { m_keepCountText = text; }
    // Whether the link is up; the countdown counts only while it is.
    void setConnectedProbe(std::function<bool()> probe) { m_connected = std::move(probe); }

    void Start();
    void Stop();
    void Finish();
    void ArmCountdown();
    // The link closed under a running download: it ends at once (the countdown
    // stops, as Finish stops it) and the bar keeps the short form of its outcome
    // ("Stopped: 12 stored, none lost"; "..., 1 kept" while records wait for the next download) until the
    // next start or countdown; the link's troubles are not reported, the outcome says all. cause: "the lost
    // connection", "the disconnect". Returns the outcome as one line ("CDR download
    // stopped by the lost connection: 12 records stored; none lost."); empty when no download ran.
    QString interrupt(const QString& cause);
    // Ends the download without leaving a record half-way: no further request goes out and no
    // further record is acknowledged; the download finishes once the acknowledgement that is out
    // has been confirmed, or at the second slot end without a confirmation (the record is then
    // settled by its ID on the next download).
    void finishInFlight();
    bool isFinishing() const { return m_finishing; }
    // An acknowledgement is out and its confirmation has not come yet.
    bool awaitingConfirmation() const;

    bool isActive() const { return m_active; }
    int downloaded() const { return m_downloaded; }
    int expectedTotal() const { return m_expected; }
    int percent() const { return m_percent; }
    int keepCount() const { return m_keep; }
    int minuteCounter() const { return m_minutes; }
    const Slot& slot(int index) const { return m_slots[std::size_t(index)]; }
    // 1 while the count batch runs (the bar's alternate look), 0 otherwise.
    int skin() const { return m_skin; }
    Timer& tmrCDRLimit() { return *m_countdown; }
    // Lines of the current batch, for tests.
    QStringList batchLines() const;

    // SHA-1 of a record answer's fields from the type byte on.
    static QString digestOf(const Message& message);

signals:
    void skinChanged(int skin);
    void activeChanged(bool active);

private:
    struct Request {
        QString line, label;
    };
    enum class Phase { Count, Records };
    struct Troubles {
        int unreadable = 0, cut = 0, unconfirmed = 0, unasked = 0, offeredAgain = 0;
        bool overcounted = false, uncounted = false;
        void clear() { *this = {}; }
        bool any() const {
            return unreadable || cut || unconfirmed || unasked || offeredAgain || overcounted || uncounted;
        }
    };

    void onAnswer(const Message& message);
    void onCount(int index, const Message& message);
    void onRecord(int index, const Message& message);
    void onAcknowledgement(const QString& line);
    void onSlotEnd(int code);
    void onBatchEnd(int code);
    void onMinute();
    void sendCurrent();
    void setText(const QString& text);
    void setSkin(int skin);
    // Moves the pending records of an MCU other than keepId into CDR: the
    // gateway no longer holds them, so they were deleted after our acknowledgement.
    bool settleGone(const QString& mcu, const QString& keepId = QString());
    // Takes the gateway's lock in the store for this download; false (having said why) when another
    // program holds it or the store cannot be locked.
    bool takeGatewayLock();
    bool stored(const CdrRecord& record);
    void storeFailed();
    void noteUnconfirmed(Slot& slot);
    void reportTroubles();
    void updatePercent();

    Parts m_parts;
    std::unique_ptr<Timer> m_countdown;
    std::function<bool()> m_connected;
    std::array<Slot, kSlots> m_slots;
    std::vector<Request> m_requests;
    int m_current = 0;
    Phase m_phase = Phase::Count;
    bool m_active = false;
    int m_downloaded = 0;
    int m_expected = 0;
    int m_percent = 0;
    int m_keep = 0;
    QString m_keepCountText = QStringLiteral("0");
    int m_downLimit = 0;
    QString m_downLimitText = QStringLiteral("0");
    int m_minutes = 0;
    bool m_dayFirst = false;
    int m_skin = 0;
    int m_storedThisBatch = 0;
    int m_idleBatches = 0;
    bool m_finishing = false;
    int m_run = 0; // counts the downloads, so a late store answer never acts on a later one
    int m_finishingSlotEnds = 0;
    bool m_releaseLock = false; // this download took the gateway's lock
    Troubles m_troubles;
    // The bar shows an interrupted download's outcome: Finish leaves it standing.
    bool m_outcomeShown = false;
};
