/*
 * Runs the cell-information view of one port. open sends R_CLM and waits on the shared progress
 * bar for the serving cell. If one arrived, onBarEnd sends R_CLN and waits again for the
 * neighbours, then leaves the view shown. Phases go from Serving to Neighbours to Shown, driven by
 * the bar's end signal, or to Closed when the serving answer never came. Meanwhile showCells fills
 * the place table from the A_CLM and A_CLN real-time replies. selectCell and automatic send a
 * C_CLM line, carrying either a neighbour's BCCH or 0, and then close the view.
 */
#include "cell_info.h"

#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_prompts.h"
#include "monitor/monitor_commands.h"
#include "progress/queue_progress_clock.h"
#include "seams/prompter.h"

CellInfo::CellInfo(CSpooling& spool, QueueProgressClock& bar, Prompter& prompter, QObject* parent)
    : QObject(parent), m_spool(spool), m_bar(bar), m_prompter(prompter) {
    // Every end signal of the bar arrives here; onBarEnd ignores those that belong to other modes.
    connect(&m_bar, &QueueProgressClock::progressTimeEnd, this, &CellInfo::onBarEnd);
}

const std::array<QString, CellInfo::kFields>& CellInfo::fieldNames() {
    static const std::array<QString, kFields> names{QStringLiteral("MCC"),  QStringLiteral("LAC"),
                                                    QStringLiteral("CI"),   QStringLiteral("BSIC"),
                                                    QStringLiteral("BCCH"), QStringLiteral("RX")};
    return names;
}

void CellInfo::registerCodes(ReplyDispatcher& dispatcher) {
    for (const char16_t* code : {u"A_CLM", u"A_CLN"}) {
        // mid(2) drops the "A_", so the real-time keys are "CLM" and "CLN", and showCells tells
        // the two apart by that key.
        const QString key = QString::fromUtf16(code).mid(2);
        dispatcher.registerCode(code, [&dispatcher, key](const Message& message) {
            dispatcher.RealTimeUpdate(key, message.fields());
        });
        dispatcher.addRealTimeListener(key, [this, key](const Fields& fields) { showCells(fields, key); });
    }
}

bool CellInfo::clickable(int index) const {
    // Only neighbour places that hold a BCCH value can be chosen; the serving place, at
    // kServingPlace, is outside the range.
    return index >= 0 && index < kServingPlace && !m_places.at(std::size_t(index))[kBchField].isEmpty();
}

QString CellInfo::rxText(const QString& rx) {
    // Empty, 99 and 0 mean no reading. Otherwise the leading number, capped at 31, maps to 2n -
    // 113: 20 gives -73, and 31 or above gives -51.
    if (rx.isEmpty() || rx == u"99" || rx == u"0")
        return {};
    const long long value = std::min<long long>(leadingNumber(rx), 31);
    return QString::number(2 * value - 113);
}

void CellInfo::open(const QString& portKey) {
    if (!m_spool.isConnected()) {
        m_prompter.ask(gatewayprompts::notConnected());
        return;
    }
    const QString line = monitorcommands::line(u"R_CLM", portKey);
    // When no line can be built for this port key, nothing is sent and the view stays as it was.
    if (line.isEmpty())
        return;
    // Every opening starts clean: no places, no answers counted.
    m_places = {};
    m_servingReceived = false;
    m_neighboursReceived = false;
    m_portKey = portKey;
    m_spool.SendCommand(line);
    startPhase(Phase::Serving);
    emit changed();
}

void CellInfo::startPhase(Phase phase) {
    m_bar.setText(QString());
    m_bar.setVisible(true);
    // Each phase gets its own budget on the bar, and the bar's end moves the view on in onBarEnd.
    m_bar.StartProgress(kBarMode, kPhaseBudgetMs, 1);
    setPhase(phase);
}

void CellInfo::selectCell(int place) {
    if (!isOpen() || !clickable(place))
        return;
    // The chosen neighbour's BCCH goes into the C_CLM line, and the view closes whether or not a
    // line was built.
    sendLine(monitorcommands::line(u"C_CLM", m_portKey, m_places.at(std::size_t(place))[kBchField]));
    close();
}

void CellInfo::automatic() {
    if (!isOpen())
        return;
    // 0 takes the place of a BCCH.
    sendLine(monitorcommands::line(u"C_CLM", m_portKey, QStringLiteral("0")));
    close();
}

bool CellInfo::sendLine(const QString& line) {
    if (line.isEmpty())
        return false;
    m_spool.SendCommand(line);
    return true;
}

void CellInfo::close() {
    if (m_phase == Phase::Closed)
        return;
    hideBar();
    setPhase(Phase::Closed);
}

void CellInfo::hideBar() {
    // The bar may already serve a refresh; only this view's use of it ends.
    if (m_bar.mode() == kBarMode) {
        m_bar.EndProgress(kBarMode);
        m_bar.setVisible(false);
    }
}

void CellInfo::setPhase(Phase phase) {
    const bool wasOpen = isOpen();
    m_phase = phase;
    // openChanged fires only when isOpen changes, not on every phase change.
    if (wasOpen != isOpen())
        emit openChanged(isOpen());
}

void CellInfo::onBarEnd(int code) {
    if (code != kBarMode)
        return;
    if (m_phase == Phase::Serving) {
        // If no serving cell arrived within the budget, the view closes without asking for
        // neighbours.
        if (!m_servingReceived) {
            close();
            return;
        }
        m_spool.SendCommand(monitorcommands::line(u"R_CLN", m_portKey));
        startPhase(Phase::Neighbours);
        return;
    }
    if (m_phase == Phase::Neighbours) {
        // With or without the neighbours the view stays; the wait ends here.
        hideBar();
        setPhase(Phase::Shown);
        return;
    }
    // An end of this mode outside the two waiting phases only ends the bar's use.
    m_bar.EndProgress(kBarMode);
}

void CellInfo::showCells(const Fields& arrData, const QString& sKey) {
    const bool serving = sKey == u"CLM";
    // Answers are taken only during their own phase, so a late serving answer that arrives during
    // the neighbour wait is dropped.
    if (m_phase != (serving ? Phase::Serving : Phase::Neighbours))
        return;
    // The first field must start with this view's port key, and a first field that is the end
    // marker carries no cell.
    if (QStringView(arrData[0]).left(2) != m_portKey || arrData[0] == kEndMarker)
        return;
    // Only the first answer of each kind is used.
    if (serving ? m_servingReceived : m_neighboursReceived)
        return;
    // The bar's pace changes once an answer is in; its end still drives the next phase.
    m_bar.setProgressSpeed(kBarMode, kAnswerTickMs);
    if (serving) {
        m_servingReceived = true;
        Place& place = m_places[kServingPlace];
        // Reply fields 1 to kFields fill the serving place. An end marker stops the loop early and
        // leaves the later fields as open cleared them.
        for (int i = 1; i <= kFields; ++i) {
            const QString& value = arrData.at(std::size_t(i));
            if (value == kEndMarker)
                break;
            if (i - 1 == kRxField) {
                const QString rx = rxText(value);
                // The serving RX gets "db" with no space, while the neighbours get " db" with one.
                place[std::size_t(i - 1)] = rx.isEmpty() ? rx : rx + QStringLiteral("db");
            } else {
                place[std::size_t(i - 1)] = value;
            }
        }
    } else {
        m_neighboursReceived = true;
        // Neighbours arrive packed kFields per cell, with place g reading fields kFields*(g-1)+1
        // to kFields*g; with 6 fields, the second place reads fields 7 to 12.
        bool ended = false;
        for (int g = 1; g <= kServingPlace; ++g) {
            Place& place = m_places.at(std::size_t(g - 1));
            for (int i = 1; i <= kFields; ++i) {
                const QString& value = arrData.at(std::size_t(kFields * (g - 1) + i));
                // Once an end marker is seen, that field and every later field, across all
                // remaining places, are blanked.
                if (value == kEndMarker)
                    ended = true;
                const QString shown = ended ? QString() : value;
                if (i - 1 == kRxField) {
                    const QString rx = rxText(shown);
                    place[std::size_t(i - 1)] = rx.isEmpty() ? rx : rx + QStringLiteral(" db");
                } else {
                    place[std::size_t(i - 1)] = shown;
                }
            }
        }
    }
    emit changed();
}
