#include "allocation_settings.h"

#include "config_lines.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "model/gateway_prompts.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"

namespace allocation {

namespace {

const QString kPalvex = QStringLiteral("Palvex message");

QString enableText(bool enabled) {
    return enabled ? QStringLiteral("1") : QStringLiteral("0");
}

bool bit0(const QString& text) {
    return (leadingNumber(text) & 1) != 0;
}

QString numberText(const QString& text) {
    return QString::number(leadingNumber(text));
}

} // namespace

std::optional<ModeSelectors> selectorsForCode(const QString& code) {
    if (code == u"0" || code == u"1" || code == u"2")
        return ModeSelectors{int(code.toInt()), false, true};
    if (code == u"5")
        return ModeSelectors{1, true, false};
    if (code == u"6")
        return ModeSelectors{2, true, false};
    return std::nullopt;
}

QString codeForSelectors(int option, bool byPrefixes) {
    if (option < 0 || option > 2)
        return {};
    if (byPrefixes && option == 1)
        return QStringLiteral("5");
    if (byPrefixes && option == 2)
        return QStringLiteral("6");
    return QString::number(option);
}

QString bChannelCaption(const QString& tag) {
    if (tag.isEmpty() || tag == u"00")
        return {};
    if (tag == u"31")
        return QStringLiteral("RESERVED1");
    if (tag == u"32")
        return QStringLiteral("RESERVED2");
    return QStringLiteral("B-ch #") + tag;
}

QString prefixGroupKey(const QString& typed) {
    if (typed == u"0" || typed == u"1" || typed == u"2")
        return typed;
    return QStringLiteral("0");
}

bool dropBChannel(Controls& controls, Slot fromSlot, int fromRow, Slot toSlot, int toRow) {
    if (fromRow < 0 || fromRow > 1 || toRow < 0 || toRow > 1 || (fromSlot == toSlot && fromRow == toRow))
        return false;
    auto tagOf = [&controls](Slot slot, int row) -> QString& {
        auto& port = controls.ports[std::size_t(row)];
        return slot == Slot::PortLabel ? port.bchTag : port.stockTag;
    };
    QString& from = tagOf(fromSlot, fromRow);
    QString& to = tagOf(toSlot, toRow);
    if (bChannelCaption(from).isEmpty() || !bChannelCaption(to).isEmpty())
        return false;
    to = from;
    from.clear();
    return true;
}

int countNumber(const Controls& controls, const QString& number) {
    if (number.isEmpty())
        return 0;
    int count = 0;
    for (const auto& channel : controls.bChannels)
        if (!channel.number.isEmpty() && channel.number == number)
            ++count;
    return count;
}

QString duplicateText(int count) {
    return QStringLiteral("    This number appear  ") + QString::number(count) +
           QStringLiteral("  times       ");
}

Batch composeWrite(const Controls& c, const NumberModification& numbers) {
    Batch batch;
    const auto add = [&batch](const QString& code, const QStringList& fields, const QString& caption,
                              const QString& what) {
        if (!batch.message.isEmpty())
            return;
        const auto line = configlines::compose(code, fields);
        if (!line) {
            batch.title = kPalvex;
            batch.message = what + QStringLiteral(" may not hold a comma or a control character");
            return;
        }
        batch.lines.emplace_back(*line, caption);
    };
    add(QStringLiteral("C_SEL"), {codeForSelectors(c.mode.option, c.mode.byPrefixes)},
        QStringLiteral("Allocation Mode"), QStringLiteral("The allocation mode"));
    add(QStringLiteral("C_WTP"), {c.waitingTime}, QStringLiteral("Waiting time of free port"),
        QStringLiteral("The waiting time of free port"));
    for (int n = 1; n <= 2; ++n) {
        const Controls::Port& port = c.ports[std::size_t(n - 1)];
        const QString tag =
            port.bchTag.isEmpty() ? QStringLiteral("00") : port.bchTag.rightJustified(2, u'0');
        add(QStringLiteral("C_PRT1%1,").arg(n), {enableText(port.enabled), tag, port.group},
            QStringLiteral("Port %1").arg(n), QStringLiteral("The prefix group of port %1").arg(n));
    }
    for (int n = 1; n <= 2; ++n) {
        const Controls::BChannel& channel = c.bChannels[std::size_t(n - 1)];
        add(QStringLiteral("C_BCH%1,").arg(n, 2, 10, QLatin1Char('0')),
            {enableText(channel.enabled), channel.number.trimmed()}, QStringLiteral("B-CH %1").arg(n),
            QStringLiteral("The local number of B-Ch #%1").arg(n));
    }
    for (int k = 1; k <= 2; ++k) {
        QStringList prefixes;
        for (int p = 1; p <= 4; ++p)
            prefixes << c.prefixes[std::size_t((k - 1) * 4 + p - 1)];
        add(QStringLiteral("C_PRF%1,").arg(k), prefixes, QStringLiteral("Prefixes Line: %1").arg(k),
            QStringLiteral("The prefixes of line %1").arg(k));
    }
    for (int n = 1; n <= NumberModification::kLines; ++n)
        add(QStringLiteral("C_EDN%1,").arg(n),
            {numbers.cell(n, NumberModification::Ignored), numbers.cell(n, NumberModification::Added)},
            QStringLiteral("Number Modification Line: %1").arg(n),
            QStringLiteral("Number modification line %1").arg(n));
    add(QStringLiteral("C_RBT"), {}, QStringLiteral("Reboot b-ch command"), QString());
    if (!batch.message.isEmpty())
        batch.lines.clear();
    return batch;
}

AllocationSettings::AllocationSettings(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    connect(&m_parts.model, &GatewayModel::modelReset, this, &AllocationSettings::reset);
    connect(&m_parts.requests, &RequestQueue::showAllocationRequested, this,
            &AllocationSettings::showRequested);
}

void AllocationSettings::reset() {
    // The prefix boxes keep their texts; the memory and the grid are emptied.
    m_numbers.clear();
    m_modeCode.clear();
    m_waitingTime.clear();
    m_answered.fill(false);
}

void AllocationSettings::mark(Read read) {
    m_answered[read] = true;
}

void AllocationSettings::registerCodes(ReplyDispatcher& dispatcher) {
    for (const char16_t* code : {u"A_SEL", u"C_SEL"}) {
        const bool answer = code[0] == u'A';
        dispatcher.registerCode(code, [this, answer, &dispatcher](const Message& message) {
            const QString data = message.fieldText().toString();
            if (!answer && data.isEmpty())
                return;
            m_modeCode = data;
            if (answer)
                mark(Sel);
            if (const auto selectors = selectorsForCode(data))
                emit modeChanged(*selectors);
            Fields fields;
            fields[0] = data;
            dispatcher.RealTimeUpdate(QStringLiteral("SEL"), fields);
        });
    }
    dispatcher.registerCode(u"A_WTP", [this](const Message& message) {
        m_waitingTime = numberText(message.field(0));
        mark(Wtp);
        emit waitingTimeChanged(m_waitingTime);
    });
    for (const char16_t* code : {u"A_BCH", u"C_BCH"}) {
        const bool answer = code[0] == u'A';
        dispatcher.registerCode(code, [this, answer, &dispatcher](const Message& message) {
            const Fields& f = message.fields();
            const long long n = leadingNumber(f[0]);
            if (n < 1 || n > GatewayModel::kBChannels)
                return;
            auto& entry = m_parts.model.bChannels()[std::size_t(n - 1)];
            const QString enable = configlines::field(f, 1);
            const QString number = configlines::field(f, 2);
            if (answer || !enable.isEmpty())
                entry[0] = numberText(enable);
            if (answer || !number.isEmpty())
                entry[1] = number;
            if (answer && n <= 2)
                mark(n == 1 ? Bch1 : Bch2);
            if (n <= 2)
                emit bChannelChanged(int(n - 1), {bit0(entry[0]), entry[1].trimmed()});
            dispatcher.RealTimeUpdate(QStringLiteral("BCH"), f);
        });
    }
    for (const char16_t* code : {u"A_PRT", u"C_PRT"}) {
        const bool answer = code[0] == u'A';
        dispatcher.registerCode(code, [this, answer, &dispatcher](const Message& message) {
            const Fields& f = message.fields();
            const QString address = f[0];
            if (address.size() != 2 || address[0] != u'1' || (address[1] != u'1' && address[1] != u'2'))
                return;
            const int row = address[1] == u'1' ? 0 : 1;
            auto& entry = m_parts.model.portAllocation()[std::size_t(row)];
            const QString values[] = {configlines::field(f, 1), configlines::field(f, 2),
                                      configlines::field(f, 3)};
            if (answer || !values[0].isEmpty())
                entry[0] = numberText(values[0]);
            if (answer || !values[1].isEmpty())
                entry[1] = values[1];
            if (answer || !values[2].isEmpty())
                entry[2] = values[2];
            if (answer)
                mark(row == 0 ? Prt1 : Prt2);
            emit portChanged(row, {bit0(entry[0]), entry[1], numberText(entry[2]), {}});
            dispatcher.RealTimeUpdate(QStringLiteral("PRT"), f);
        });
    }
    for (const char16_t* code : {u"A_PRF", u"C_PRF"}) {
        const bool answer = code[0] == u'A';
        dispatcher.registerCode(code, [this, answer](const Message& message) {
            const Fields& f = message.fields();
            const long long k = leadingNumber(f[0]);
            if (k != 1 && k != 2)
                return;
            QStringList prefixes;
            for (int p = 1; p <= 4; ++p) {
                const QString value = configlines::field(f, p);
                m_parts.model.prefixes()[std::size_t((k - 1) * 4 + p - 1)] = value;
                prefixes << value;
            }
            if (answer)
                mark(k == 1 ? Prf1 : Prf2);
            emit prefixesChanged(int(k), prefixes);
        });
    }
    dispatcher.registerCode(u"A_EDN", [this](const Message& message) {
        const Fields& f = message.fields();
        const long long row = leadingNumber(f[0]);
        if (row < 1 || row > NumberModification::kLines)
            return;
        m_numbers.setLine(int(row), configlines::field(f, 1), configlines::field(f, 2));
        mark(Edn);
    });
}

bool AllocationSettings::holdsData() const {
    return !m_parts.model.bChannels()[0][0].isEmpty() && !m_parts.model.portAllocation()[0][0].isEmpty();
}

Controls AllocationSettings::show(const Controls& current) const {
    Controls c = current;
    for (int row = 0; row < 2; ++row) {
        const auto& port = m_parts.model.portAllocation()[std::size_t(row)];
        Controls::Port& p = c.ports[std::size_t(row)];
        p.bchTag = port[1];
        p.enabled = bit0(port[0]);
        p.stockTag.clear();
        const auto& channel = m_parts.model.bChannels()[std::size_t(row)];
        c.bChannels[std::size_t(row)] = {bit0(channel[0]), channel[1].trimmed()};
    }
    if (const auto selectors = selectorsForCode(m_modeCode))
        c.mode = *selectors;
    return c;
}

void AllocationSettings::pageShown() {
    if (holdsData()) {
        emit showRequested();
        return;
    }
    if (m_parts.spool.isConnected())
        refresh();
}

void AllocationSettings::refresh() {
    if (!m_parts.spool.isConnected()) {
        m_parts.prompter.ask(gatewayprompts::notConnected());
        return;
    }
    m_numbers.setCurrentRow(1);
    std::vector<RequestQueue::Entry> entries{
        {QStringLiteral("R_SEL"), QStringLiteral("Allocation Mode")},
        {QStringLiteral("R_WTP"), QStringLiteral("Waiting time of free port")},
        {QStringLiteral("R_BCH01"), QStringLiteral("BCCH 1")},
        {QStringLiteral("R_BCH02"), QStringLiteral("BCCH 2")},
        {QStringLiteral("R_PRT11"), QStringLiteral("Port 1")},
        {QStringLiteral("R_PRT12"), QStringLiteral("Port 2")},
        {QStringLiteral("R_PRF1"), QStringLiteral("Prefix group 1")},
        {QStringLiteral("R_PRF2"), QStringLiteral("Prefix group 2")},
        {QStringLiteral("R_EDN"), QStringLiteral("Number Modification")}};
    m_parts.requests.start(std::move(entries), RequestQueue::kAutomaticBudgetMs);
}

void AllocationSettings::write(const Controls& controls) {
    if (!m_parts.spool.isConnected()) {
        m_parts.prompter.ask(gatewayprompts::notConnected());
        return;
    }
    const Batch batch = composeWrite(controls, m_numbers);
    if (!batch.message.isEmpty()) {
        m_parts.prompter.ask(Prompt::info(batch.title, batch.message));
        return;
    }
    if (allRead()) {
        sendBatch(batch);
        return;
    }
    // The batch ends by rebooting the B-channels: make sure the operator
    // means to send values that never came from this gateway.
    Prompt question = Prompt::yesNo(
        QStringLiteral("Warning"),
        QStringLiteral("Not every value of this page has been read from the gateway.") + QLatin1Char('\n') +
            QStringLiteral("Writing sends the page as shown and reboots the B-channels. Write anyway?"),
        Prompt::Icon::Warning);
    question.defaultButton = Prompt::Button::No;
    m_parts.prompter.ask(question, [this, batch](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes && m_parts.spool.isConnected())
            sendBatch(batch);
    });
}

void AllocationSettings::sendBatch(const Batch& batch) {
    std::vector<WriteQueue::Entry> entries;
    for (const auto& [command, caption] : batch.lines)
        entries.push_back({command, caption});
    m_parts.writes.start(std::move(entries));
    m_parts.progress.setPanelText(QStringLiteral("send data : Allocation Mode"));
}

} // namespace allocation
