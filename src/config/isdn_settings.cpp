/*
 * Keeps the ISDN settings' code tables and the plain functions that turn the stored "A_ISD" fields
 * into selector positions (show) and the page's controls into a "C_ISD" line (composeWrite). The
 * dispatcher handlers write answers and echoes into the gateway model's ISDN texts, and stored
 * copies them out for both functions. IsdnSettings drives the page: pageShown either shows memory
 * or reads "R_ISD" and "R_SYS", write validates, confirms and queues the line, and setTime asks
 * about the clock change before queuing a clock line. Each clock answer is kept with the computer
 * time it came at, so gatewayNow can carry the gateway's clock forward.
 */
#include "isdn_settings.h"

#include "clock_command.h"
#include "config/editor_actions.h"
#include "config/editor_fields.h"
#include "config/gateway_clock.h"
#include "config/system_info.h"
#include "config_lines.h"
#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/gateway_prompts.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"

#include <algorithm>

namespace isdn {

namespace {

const QString kPalvex = QStringLiteral("Palvex message");

// Returns the code at a selector position, or an empty text for -1 or any position outside the
// table; the callers that check refuse the empty code.
QString selected(const CodeTable& table, int position) {
    return position >= 0 && position < int(table.size()) ? table[std::size_t(position)].first : QString();
}

// The positions of the numbering plan's codes: position i sends kPlanCodes[i].
constexpr int kPlanCodes[] = {0, 1, 2, 3, 4, 6, 9, 12, 14, 15};

} // namespace

// Each table pairs the code sent on the line with its selector text. A selector's position is the
// index in its table, so the entries' order must match the order of texts(table).
const CodeTable& networkAccessTable() {
    static const CodeTable table{{"8", "NT"}, {"4", "TE"}};
    return table;
}

const CodeTable& connectionModeTable() {
    static const CodeTable table{{"1", "Point To Point"}, {"2", "Point To Multipoint"}};
    return table;
}

const CodeTable& incomingCallsTable() {
    static const CodeTable table{{"26", "In block"}, {"130", "Overlap"}};
    return table;
}

const CodeTable& countryTable() {
    static const CodeTable table{{"1", "USA and Canada"}, {"49", "Germany"},   {"1000", "Euro-ISND"},
                                 {"33", "France"},        {"61", "Australia"}, {"81", "Japan"},
                                 {"82", "Korea"},         {"852", "Hong Kong"}};
    return table;
}

const CodeTable& isdnVersionTable() {
    static const CodeTable table{{"11", "EuroISDN"},  {"3", "VN6"},    {"4", "1TR6"}, {"15", "AU1"},
                                 {"16", "QSIG"},      {"8", "DMS100"}, {"20", "NT2"}, {"23", "5E10"},
                                 {"24", "AT&T 4ESS"}, {"9", "NTT"},    {"10", "KDD"}, {"17", "HKT"},
                                 {"25", "KOR"}};
    return table;
}

// Gives the selector texts in table order, so selector position i stands for table entry i.
QStringList texts(const CodeTable& table) {
    QStringList list;
    for (const auto& [code, text] : table)
        list << text;
    return list;
}

const QStringList& typeOfNumberTexts() {
    static const QStringList list{"Unknown",
                                  "International Number",
                                  "National Number",
                                  "Network Specific Number",
                                  "Subscriber Number",
                                  "Reseved",
                                  "Abbreviated Number",
                                  "Reserved for Extension"};
    return list;
}

const QStringList& numberingPlanTexts() {
    static const QStringList list{"Unkown",
                                  QStringLiteral("ISDN/telephony numbering plan") + QLatin1Char('\t'),
                                  "Reserved ",
                                  "Data numbering plan",
                                  "Telex numbering plan",
                                  "Land mobile numbering plan",
                                  "Private numbering plan",
                                  "Permanently Reserved",
                                  "Alphanumric Internet Address",
                                  "Reserved for extension"};
    return list;
}

// Linear search that returns the first exact match; codes are compared as text, so "08" does not
// match "8".
int positionOfCode(const CodeTable& table, const QString& code) {
    for (int i = 0; i < int(table.size()); ++i)
        if (table[std::size_t(i)].first == code)
            return i;
    return -1;
}

// The inverse of kPlanCodes: code 6 gives position 5, and code 5 gives -1.
int numberingPlanPosition(long long code) {
    for (int i = 0; i < int(std::size(kPlanCodes)); ++i)
        if (kPlanCodes[i] == code)
            return i;
    return -1;
}

QString numberingPlanCode(int position) {
    // Nothing selected (-1) is written as the position itself, as the first
    // five positions are.
    if (position < 0)
        return QStringLiteral("-1");
    // Position 10 or beyond has no code and sends an empty field; position 5 sends "6".
    if (position >= int(std::size(kPlanCodes)))
        return {};
    return QString::number(kPlanCodes[position]);
}

// Starts from the current controls, so a selector the stored texts cannot place keeps what the
// page shows. stored.value gives an empty text for a missing index.
Controls show(const QStringList& stored, const QString& systemVersion, const Controls& current) {
    Controls c = current;
    const auto value = [&stored](Field f) { return stored.value(f); };
    c.systemVersion = systemVersion;
    c.ismVersion = value(IsmVersion);
    // The type-of-number code is used as the position itself. A code outside 0 to 7, the eight
    // texts, keeps the current position.
    const long long type = leadingNumber(value(TypeOfNumber));
    if (type >= 0 && type < typeOfNumberTexts().size())
        c.typeOfNumber = int(type);
    if (const int plan = numberingPlanPosition(leadingNumber(value(NumberingPlan))); plan >= 0)
        c.numberingPlan = plan;
    // pick moves a position only when the stored code is in the table: stored "4" for network
    // access moves it to 1, "TE", while an unknown code leaves it.
    const auto pick = [&value](int& position, const CodeTable& table, Field f) {
        if (const int found = positionOfCode(table, value(f)); found >= 0)
            position = found;
    };
    pick(c.networkAccess, networkAccessTable(), NetworkAccess);
    pick(c.connectionMode, connectionModeTable(), ConnectionMode);
    pick(c.incomingCalls, incomingCallsTable(), IncomingCalls);
    // These two are set unconditionally: a stored country of "44" is not in countryTable, so
    // country becomes -1.
    c.country = positionOfCode(countryTable(), value(Country));
    c.isdnVersion = positionOfCode(isdnVersionTable(), value(IsdnVersion));
    c.minCalledDigits = value(MinCalledDigits);
    c.localAddress = value(LocalAddress);
    c.localSubAddress = value(LocalSubAddress);
    return c;
}

// Checks run in field order and stop at the first refusal, whose field names the control to point
// at. The line is composed only after every check passes.
Composed composeWrite(const Controls& c, const QStringList& stored) {
    const QString access = selected(networkAccessTable(), c.networkAccess);
    if (access.isEmpty())
        return Composed::failed(QStringLiteral("Error"), QStringLiteral("Error: Network Access"),
                                QStringLiteral("CmbNetworkAccess"));
    const QString mode = selected(connectionModeTable(), c.connectionMode);
    const QString incoming = selected(incomingCallsTable(), c.incomingCalls);
    if (incoming.isEmpty())
        return Composed::failed(kPalvex, QStringLiteral("Error: Type of incoming calls."),
                                QStringLiteral("CmbIncomingCalls"));
    // Shown read-only: what the gateway reported goes back unchanged, known or not.
    QString country = stored.value(Country);
    // The selector's position supplies the code only when nothing was received; if neither has
    // one, the field goes out empty.
    if (country.isEmpty())
        country = selected(countryTable(), c.country);
    QString version = stored.value(IsdnVersion);
    if (version.isEmpty())
        version = selected(isdnVersionTable(), c.isdnVersion);
    const auto digits = editorfields::wholeNumber(c.minCalledDigits);
    // The trimmed comparison refuses surrounding spaces, which wholeNumber alone accepts, because
    // the text is sent as typed: " 12" fails, "12" passes, and "100" fails as over 99.
    if (!digits || *digits > 99 || c.minCalledDigits.trimmed() != c.minCalledDigits)
        return Composed::failed(
            kPalvex,
            QStringLiteral("The min number of called number digit have to be number between 0 to 99 "),
            QStringLiteral("txtMinCalledNum"));
    const auto allDigits = [](const QString& text) {
        return std::all_of(text.begin(), text.end(),
                           [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); });
    };
    // Lengths count characters, and allDigits accepts only ASCII 0 to 9, so "12a" and an empty
    // text are refused.
    if (c.localAddress.isEmpty() || c.localAddress.size() > 16 || !allDigits(c.localAddress))
        return Composed::failed(kPalvex,
                                QStringLiteral("The local address have to be between 1 to 16 digits"),
                                QStringLiteral("txtLocalAddress"));
    if (c.localSubAddress.isEmpty() || c.localSubAddress.size() > 4 || !allDigits(c.localSubAddress))
        return Composed::failed(kPalvex,
                                QStringLiteral("The local sub adderss have to be between 1 to 4 digits"),
                                QStringLiteral("TxtLocalSubAddress"));
    // Any position below 0 becomes -1; any other position is sent as the code itself, so position
    // 2 sends "2".
    const QString type = QString::number(c.typeOfNumber < 0 ? -1 : c.typeOfNumber);
    // The ten fields follow the A_ISD order after the ISM version. An empty result from compose is
    // reported below as a value that cannot be sent.
    const auto line = configlines::compose(
        QStringLiteral("C_ISD"), {access, mode, incoming, country, version, c.minCalledDigits, c.localAddress,
                                  c.localSubAddress, type, numberingPlanCode(c.numberingPlan)});
    if (!line)
        return Composed::failed(QStringLiteral("Error"),
                                QStringLiteral("The ISDN settings hold a value that cannot be sent."));
    // The message is empty, so ok() is true.
    return {*line, {}, {}, {}};
}

// Copies the model's ISDN texts in Field order, so indexes match the enum.
QStringList stored(GatewayModel& model) {
    QStringList list;
    for (int i = 0; i < FieldCount; ++i)
        list << model.isdn()[std::size_t(i)];
    return list;
}

void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model) {
    // The answer starts with the ISM version, so answer field i goes to model position i.
    dispatcher.registerCode(u"A_ISD", [&model](const Message& message) {
        for (int i = 0; i < FieldCount; ++i)
            model.isdn()[std::size_t(i)] = configlines::field(message.fields(), i);
    });
    // Model field i takes echo field i - 1, and the ISM version held in the model stays as it was.
    dispatcher.registerCode(u"C_ISD", [&model](const Message& message) {
        // The echo has no ISM version: its field 0 is the network access. A
        // field the write left empty is empty in the image too.
        for (int i = NetworkAccess; i < FieldCount; ++i)
            model.isdn()[std::size_t(i)] = configlines::field(message.fields(), i - 1);
    });
}

} // namespace isdn

// A model reset forgets the last clock answer, so gatewayNow stays invalid until an answer comes
// on the new connection.
IsdnSettings::IsdnSettings(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    connect(&m_parts.requests, &RequestQueue::showIsdnRequested, this, &IsdnSettings::showRequested);
    connect(&m_parts.clock, &GatewayClock::clockAnswered, this, &IsdnSettings::onClockAnswer);
    connect(&m_parts.model, &GatewayModel::modelReset, this, [this] {
        m_clockAnswer = {};
        m_answeredAt = {};
        emit cleared();
    });
}

// Rebuilds the seven texts in the layout GatewayClock keeps, with second "00", for clockcommand.
// The computer's time at arrival anchors gatewayNow.
void IsdnSettings::onClockAnswer(const Fields& fields) {
    std::array<QString, 7> texts;
    for (int i = 0; i < 6; ++i)
        texts[std::size_t(i)] = fields[std::size_t(i)];
    texts[6] = QStringLiteral("00");
    m_clockAnswer = clockcommand::gatewayTime(texts);
    m_answeredAt = computerNow();
}

QDateTime IsdnSettings::computerNow() const {
    return m_parts.timers.currentDateTime();
}

QDateTime IsdnSettings::gatewayNow() const {
    if (!m_clockAnswer.isValid() || !m_answeredAt.isValid())
        return {};
    // Adds the computer time elapsed since the answer: an answer of 10:00:00 received 90 seconds
    // ago gives 10:01:30.
    return m_clockAnswer.addMSecs(m_answeredAt.msecsTo(computerNow()));
}

// A "C_ISD" echo also fills this field, so data counts as held after a write's echo as well as
// after a read.
bool IsdnSettings::holdsData() const {
    return !m_parts.model.isdn()[isdn::IsdnVersion].isEmpty();
}

isdn::Controls IsdnSettings::show(const isdn::Controls& current) {
    return isdn::show(isdn::stored(m_parts.model), m_parts.systemInfo.systemVersion(), current);
}

bool IsdnSettings::checkConnected() {
    if (m_parts.spool.isConnected())
        return true;
    m_parts.prompter.ask(gatewayprompts::notConnected());
    return false;
}

// With the link closed this returns without a message, unlike refresh, which tells the operator.
void IsdnSettings::pageShown() {
    if (!m_parts.spool.isConnected())
        return;
    if (holdsData())
        emit showRequested();
    else
        refresh();
}

void IsdnSettings::refresh() {
    if (!checkConnected())
        return;
    // Both reads go in one queued run with the automatic budget.
    m_parts.requests.start({{QStringLiteral("R_ISD"), QStringLiteral("ISDN")},
                            {QStringLiteral("R_SYS"), QStringLiteral("System version")}},
                           RequestQueue::kAutomaticBudgetMs);
}

void IsdnSettings::send(const QString& line, const QString& caption, int budgetMs) {
    m_parts.writes.start({{line, caption}}, budgetMs);
    m_parts.progress.setPanelText(QStringLiteral("send data : ") + caption);
}

void IsdnSettings::write(const isdn::Controls& controls) {
    if (!checkConnected())
        return;
    // A second write while one is running does nothing.
    if (m_parts.writes.isRunning())
        return;
    const isdn::Composed composed = isdn::composeWrite(controls, isdn::stored(m_parts.model));
    // On refusal, the message is shown and the refused control's name goes out through
    // fieldRefused.
    if (!composed.ok()) {
        m_parts.prompter.ask(Prompt::info(composed.title, composed.message));
        emit fieldRefused(composed.field);
        return;
    }
    // Without held data, the operator is asked first because the page's values were not read; with
    // data and no effect, the line is sent at once. The line is captured by value as composed
    // before any question.
    editoractions::confirmWrite(
        m_parts.spool, m_parts.prompter, !holdsData(), {},
        [this, line = composed.line] { send(line, QStringLiteral("ISDN"), kIsdnWriteBudgetMs); });
}

void IsdnSettings::setTime(const QDate& date, const QTime& time, bool followsComputerClock) {
    if (!checkConnected())
        return;
    if (m_parts.writes.isRunning())
        return;
    // The chosen date and time are checked first; a refusal shows its message and nothing is
    // asked.
    const isdn::Composed composed = clockcommand::compose(date, time);
    if (!composed.ok()) {
        m_parts.prompter.ask(Prompt::info(composed.title, composed.message));
        return;
    }
    // The question shows the wanted time to the minute, without seconds.
    const QDateTime wanted(date, QTime(time.hour(), time.minute()));
    m_parts.prompter.ask(clockcommand::setTimeQuestion(wanted, gatewayNow()),
                         [this, line = composed.line, followsComputerClock](Prompt::Button answer) {
                             if (answer != Prompt::Button::Yes || !m_parts.spool.isConnected())
                                 return;
                             // The question may have stood open past a minute's turn.
                             const QDateTime now = computerNow();
                             // With followsComputerClock, the line is composed again from the
                             // computer's time at the moment of the answer; otherwise the line
                             // composed before the question is sent.
                             send(followsComputerClock ? clockcommand::compose(now.date(), now.time()).line
                                                       : line,
                                  QStringLiteral("System Time"), WriteQueue::kDefaultBudgetMs);
                             emit timeWritten();
                         });
}
