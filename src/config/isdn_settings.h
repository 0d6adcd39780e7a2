#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <utility>
#include <vector>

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
    bool ok() const { return message.isEmpty(); }
    static Composed failed(const QString& title, const QString& message) { return {{}, title, message}; }
};

// "C_ISD" from the controls. Country and ISDN version are read-only: they
// carry back the codes last received (stored), whatever they are.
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
    void setTime(const QDate& date, const QTime& time);

signals:
    // The page should show the settings from memory.
    void showRequested();

private:
    bool checkConnected();
    void send(const QString& line, const QString& caption, int budgetMs);

    Parts m_parts;
};
