/*
 * Turns the operator's port-menu and checkbox actions into single gateway command lines sent
 * straight through the spooler. openMenu builds the menu for one port and stores it, and the later
 * menu actions (toggle, refresh, reset ports, statistics) all act on that stored port, so openMenu
 * must run first. Menu actions check the block flag and the link, telling the operator when the
 * gateway is not connected; checkbox handlers check the link quietly and are refused by send while
 * blocked. Both resets ask a yes/no question and send only on Yes with the link still up.
 */
#include "port_actions.h"

#include "link/c_spooling.h"
#include "model/gateway_prompts.h"
#include "monitor/monitor_commands.h"
#include "seams/prompter.h"

PortActions::PortActions(CSpooling& spool, Prompter& prompter, PortKeys portKeys, QObject* parent)
    : QObject(parent), m_spool(spool), m_prompter(prompter), m_portKeys(std::move(portKeys)) {}

QString PortActions::portKey(int port) const {
    // Keys are listed from port 1, so port 1 reads index 0; QStringList::value gives an empty
    // string for an index out of range, and an empty list is used when no key provider was given.
    return (m_portKeys ? m_portKeys() : QStringList()).value(port - 1);
}

PortActions::Menu PortActions::openMenu(int port, bool enableChecked, const QString& bcchText) {
    Menu menu;
    menu.port = port;
    menu.enableText = enableChecked ? QStringLiteral("Disable Port") : QStringLiteral("Enable Port");
    menu.cellInfoEnabled = bcchText != u"CDMA";
    const QString key = portKey(port);
    // A two-character key keeps its first character and gets '1' when its second is '1' or '2',
    // else '3': "A2" gives "A1", "A4" gives "A3". Keys of any other length leave resetTarget
    // empty.
    if (key.size() == 2)
        menu.resetTarget =
            key.left(1) +
            (key[1] == QLatin1Char('1') || key[1] == QLatin1Char('2') ? QLatin1Char('1') : QLatin1Char('3'));
    // Ports pair odd with even: port 5 and port 6 both give "Reset Ports 5,6".
    const int first = port % 2 == 1 ? port : port - 1;
    menu.resetText = QStringLiteral("Reset Ports %1,%2").arg(first).arg(first + 1);
    m_menu = menu;
    return menu;
}

bool PortActions::linkUp() {
    if (m_spool.isConnected())
        return true;
    // Only tells the operator; no answer is awaited.
    m_prompter.ask(gatewayprompts::notConnected());
    return false;
}

bool PortActions::send(const QString& line) {
    // An empty line is never handed to the spooler.
    if (m_blocked || line.isEmpty())
        return false;
    // False also when the write journal could not note the line: the gateway never got it.
    return m_spool.SendCommand(line);
}

bool PortActions::toggleMenuPort(bool checkedNow) {
    if (m_blocked || !linkUp())
        return false;
    // checkedNow is the box's state before the click, so the line asks for the opposite: "0" for a
    // ticked port, "1" for a cleared one.
    return send(monitorcommands::line(u"C_STP", portKey(m_menu.port),
                                      checkedNow ? QStringLiteral("0") : QStringLiteral("1")));
}

bool PortActions::portBoxClicked(int port, bool checked) {
    // A line the link would drop is not sent: the box shows only what went out.
    if (!m_spool.isConnected())
        return false;
    return send(
        monitorcommands::line(u"C_STP", portKey(port), checked ? QStringLiteral("1") : QStringLiteral("0")));
}

bool PortActions::bChannelBoxClicked(int n, bool checked) {
    if (!m_spool.isConnected() || n < 1 || n > 99)
        return false;
    // The channel is written with two digits, 7 as "07"; numbers outside 1..99 send nothing.
    return send(monitorcommands::line(u"C_STB", QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')),
                                      checked ? QStringLiteral("1") : QStringLiteral("0")));
}

void PortActions::refreshPort() {
    if (m_blocked || !linkUp())
        return;
    send(monitorcommands::line(u"R_STS", portKey(m_menu.port)));
}

void PortActions::resetPorts() {
    if (m_blocked || !linkUp())
        return;
    const QString line = monitorcommands::line(u"C_RST", m_menu.resetTarget);
    if (line.isEmpty())
        return;
    // The pair is taken back from the menu caption: "Reset Ports 5,6" gives "5,6" for the
    // question.
    const QString pair = m_menu.resetText.mid(QStringLiteral("Reset Ports ").size());
    m_prompter.ask(Prompt::yesNo(QStringLiteral("Reset Ports"),
                                 QStringLiteral("Are you sure you want to reset ports %1 ?").arg(pair)),
                   [this, line](Prompt::Button answer) {
                       // The answer may come later, so the link is checked again and nothing is
                       // sent after a disconnect.
                       if (answer == Prompt::Button::Yes && m_spool.isConnected())
                           send(line);
                   });
}

void PortActions::readStatistics(int sim) {
    if (m_blocked || !linkUp())
        return;
    // The menu's port and the SIM number, with the trailing comma the statistics commands take.
    send(monitorcommands::lineWithTrailingComma(u"R_STR", portKey(m_menu.port), {QString::number(sim)}));
}

void PortActions::resetStatistics(int sim) {
    if (m_blocked || !linkUp())
        return;
    const QString line =
        monitorcommands::lineWithTrailingComma(u"C_STR", portKey(m_menu.port), {QString::number(sim)});
    if (line.isEmpty())
        return;
    Prompt question = Prompt::yesNo(QStringLiteral("Reset sim"),
                                    QStringLiteral("Are you sure you want to reset the sim statistics ?"),
                                    Prompt::Icon::Information);
    m_prompter.ask(question, [this, line](Prompt::Button answer) {
        // As for the port reset: sent only on Yes and only if the link is still up when the answer
        // comes.
        if (answer == Prompt::Button::Yes && m_spool.isConnected())
            send(line);
    });
}

void PortActions::setBlocked(bool blocked) {
    // blockedChanged is emitted only on an actual change.
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    emit blockedChanged(blocked);
}
