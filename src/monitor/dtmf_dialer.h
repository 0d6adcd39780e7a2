#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CSpooling;
class Prompter;
class ReplyDispatcher;
class Timer;
class TimerSource;
class TonePlayer;

// The DTMF dialer: sends touch-tone digits into a port's call, from the keypad,
// the dial box or one of four stored numbers, where "P" is a one-second pause.
// Each segment of digits waits for the gateway's "END#" (logged) or "ERROR#" /
// no answer within about 16 s ("Error send number!!"); then a pause may follow
// and the next segment. The keypad and the send buttons stay disabled until
// the whole sequence has ended, so two sequences never overlap. Key tones are
// queued on the tone player and never hold the dialer up.
class DtmfDialer : public QObject {
    Q_OBJECT
public:
    static constexpr int kPortCount = 32;
    static constexpr int kSlots = 31;
    static constexpr int kMaxDigits = 16;
    static constexpr int kStoredNumbers = 4;
    static constexpr int kTickMs = 160;
    static constexpr int kFastTickMs = 1;
    static constexpr int kFastStep = 10;
    static constexpr int kPauseMs = 1000;

    struct Segment {
        bool pause = false;
        QString text; // the digits, or the pause count in seconds
        bool operator==(const Segment&) const = default;
    };
    using PortKeys = std::function<QStringList()>;

    DtmfDialer(CSpooling& spool, TimerSource& timers, Prompter& prompter, TonePlayer& tones,
               QString settingsPath, PortKeys portKeys, QObject* parent = nullptr);
    ~DtmfDialer() override;

    // The confirmations "END#" and "ERROR#" while digits are pending.
    void registerCodes(ReplyDispatcher& dispatcher);

    // The panel: shown reads the stored numbers again; Exit stops everything.
    void show();
    void Exit();
    bool isShown() const { return m_shown; }

    QStringList portList() const;
    int portIndex() const { return m_portIndex; }
    void setPortIndex(int index);
    // A port number as text ("2") selects list entry number - 1.
    void SelectPort(const QString& number);

    QString storedNumber(int i) const { return m_stored.at(std::size_t(i)); }
    // Stores field i in the settings; false when the text is not a dial string
    // (the operator is told why) or the file could not be written.
    bool Store(int i, const QString& text);

    // A keypad key ("0".."9", "*", "#", "A".."D").
    void pressKey(QChar key);
    // "Send" of the dial box or a stored field: the whole sequence. A text that
    // is not a dial string is refused with a message, never cut or cleaned.
    bool send(const QString& text);
    // Sends one segment of digits; true when it was not empty.
    bool Dial(const QString& digits);

    // Only "0"-"9", "*", "#", "A"-"D" and "P", at most 16 characters.
    static bool isDialString(QStringView text);
    // The text with every other character dropped, cut to 16 characters.
    static QString dialStringOf(QStringView text);
    static std::vector<Segment> parseSegments(QStringView text);

    int percent() const { return m_percent; }
    bool formEnabled() const { return m_formEnabled; }
    bool isSending() const { return m_sending; }
    bool isPausing() const;
    QString log() const { return m_log; }
    int tickInterval() const;

    void setTonePlayer(TonePlayer& tones) { m_tones = &tones; }

    // While a read or write queue runs nothing is sent.
    void setBlocked(bool blocked);
    bool isBlocked() const { return m_blocked; }

signals:
    void changed();
    void storedNumbersChanged();
    void exitRequested();
    // The keypad key of the character that plays now (for its focus).
    void keyPlaying(QChar key);

private:
    void StartProgress();
    void EndProgress();
    void onTick();
    void onPause();
    void segmentEnded();
    void nextAfter();
    void endSequence();
    void DisableForm(bool enable);
    void readStoredNumbers();
    // Tells the operator why a text cannot be sent or stored as a dial string.
    void refuseDialString(const QString& text, const QString& what);
    QString portKey() const;
    void playTone(QChar key);
    void fail();

    CSpooling& m_spool;
    Prompter& m_prompter;
    TonePlayer* m_tones;
    QString m_settingsPath;
    PortKeys m_portKeys;
    std::unique_ptr<Timer> m_tick;
    std::unique_ptr<Timer> m_pause;
    std::array<QString, kStoredNumbers> m_stored;
    int m_portIndex = 0;
    bool m_shown = false;
    bool m_blocked = false;
    bool m_formEnabled = true;
    bool m_sending = false; // a sequence runs (from the first digits to its end)
    int m_percent = 0;
    int m_step = 1;
    std::vector<Segment> m_segments;
    int m_position = 0;
    QString m_lastSent;
    bool m_pending = false;
    bool m_endSeen = false;
    bool m_errorSeen = false;
    QString m_log;
};
