#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <utility>
#include <vector>

#include "link/message_grammar.h"

class GatewayModel;
class Message;
class ReplyDispatcher;

// The ISDN settings of the gateway: the code tables of its selectors, the
// "A_ISD" answers and "C_ISD" echoes kept in the gateway model, and the
// composition of the "C_ISD" command from what the page shows.
namespace isdn {

// Field positions in the model's ISDN texts, as in the "A_ISD" answer.
enum Field {
    IsmVersion,
    NetworkAccess,
    ConnectionMode,
    IncomingCalls,
    Country,
    IsdnVersion,
    MinCalledDigits,
    LocalAddress,
    LocalSubAddress,
    TypeOfNumber,
    NumberingPlan,
    FieldCount
};

using CodeTable = std::vector<std::pair<QString, QString>>; // code, selector text

const CodeTable& networkAccessTable();
const CodeTable& connectionModeTable();
const CodeTable& incomingCallsTable();
const CodeTable& countryTable();
const CodeTable& isdnVersionTable();
QStringList texts(const CodeTable& table);
const QStringList& typeOfNumberTexts();
const QStringList& numberingPlanTexts();

// Position of a code in its table, -1 when the table does not hold it.
int positionOfCode(const CodeTable& table, const QString& code);
// Numbering plan: selector position of a code value, -1 for a code outside the table.
int numberingPlanPosition(long long code);
// Numbering plan: code of a selector position, "-1" for no selection.
QString numberingPlanCode(int position);

// What the ISDN frame shows: selector positions (-1 = nothing chosen) and texts.
struct Controls {
    int networkAccess = -1;
    int connectionMode = -1;
    int incomingCalls = -1;
    int country = -1;
    int isdnVersion = -1;
    int typeOfNumber = -1;
    int numberingPlan = -1;
    QString minCalledDigits;
    QString localAddress;
    QString localSubAddress;
    QString systemVersion;
    QString ismVersion;
    bool operator==(const Controls&) const = default;
};

// The controls after showing the settings held in memory. A selector whose
// code is outside its table keeps its position, except country and ISDN
// version: they only show what the gateway reported, so an unknown code shows
// nothing there (the write carries the code back all the same).
Controls show(const QStringList& stored, const QString& systemVersion, const Controls& current);

// The outcome of composing a command: the line, or the message to show.
struct Composed {
    QString line;
    QString title;
    QString message;
    QString field; // object name of the control whose value was refused
    bool ok() const { return message.isEmpty(); }
    static Composed failed(const QString& title, const QString& message, const QString& field = {}) {
        return {{}, title, message, field};
    }
};

// "C_ISD" from the controls. Country and ISDN version are read-only: they
// carry back the codes last received (stored), whatever they are. Every text
// is checked against its caption first: minimum called digits a number 0 to
// 99, local address 1 to 16 digits, sub-address 1 to 4 digits.
Composed composeWrite(const Controls& controls, const QStringList& stored);

// The texts of the model's ISDN settings, FieldCount of them.
QStringList stored(GatewayModel& model);

// "A_ISD" stores the eleven fields; the "C_ISD" echo the ten after the ISM
// version, empty ones included.
void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model);

} // namespace isdn

class CSpooling;
class GatewayClock;
class Prompter;
class RequestQueue;
class StatusProgress;
class SystemInfo;
class TimerSource;
class WriteQueue;

// The "System" page's operations: reading the ISDN settings and the system
// version, writing the ISDN settings and setting the gateway's clock.
class IsdnSettings : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CSpooling& spool;
        RequestQueue& requests;
        WriteQueue& writes;
        StatusProgress& progress;
        Prompter& prompter;
        GatewayModel& model;
        SystemInfo& systemInfo;
        GatewayClock& clock;
        TimerSource& timers;
    };
    // An ISDN write waits ten seconds for the gateway's answer.
    static constexpr int kIsdnWriteBudgetMs = 10000;

    explicit IsdnSettings(Parts parts, QObject* parent = nullptr);

    // The controls after showing what memory holds.
    isdn::Controls show(const isdn::Controls& current);
    // True when the ISDN version code has been received.
    bool holdsData() const;

    // Page shown: from memory when held, otherwise a refresh when connected.
    void pageShown();
    void refresh();
    void write(const isdn::Controls& controls);
    // Asks once, showing the date and time to be set and how far that moves
    // the gateway's clock, then writes it. With followsComputerClock (the
    // pickers show the computer's clock, not a time the operator chose) the
    // line carries the computer's time when it is sent, not when asked.
    void setTime(const QDate& date, const QTime& time, bool followsComputerClock = false);

    // The computer's clock, which the pickers follow.
    QDateTime computerNow() const;
    // The gateway's clock now: its last clock answer plus the time elapsed
    // since; invalid until a clock answer came on this connection.
    QDateTime gatewayNow() const;
    TimerSource& timers() { return m_parts.timers; }

signals:
    // The page should show the settings from memory.
    void showRequested();
    // A new connection emptied the settings: show the page empty.
    void cleared();
    // A write refused the value of this control.
    void fieldRefused(const QString& name);
    // "Set System Time" sent its line: the pickers follow the computer's clock again.
    void timeWritten();

private:
    bool checkConnected();
    void send(const QString& line, const QString& caption, int budgetMs);
    void onClockAnswer(const Fields& fields);

    Parts m_parts;
    QDateTime m_clockAnswer; // the gateway's time in its last clock answer
    QDateTime m_answeredAt;  // the computer's clock when it came
};
