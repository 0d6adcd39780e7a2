#include "allocation_settings.h"

#include "config_lines.h"
#include "editor_actions.h"
#include "editor_fields.h"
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

Batch composeWrite(const Controls& c, const NumberModification& numbers,
                   const std::array<QString, 2>& reportedGroups) {
    Batch batch;
    const auto refuse = [&batch](const QString& message, const QString& field, int row = -1,
                                 int column = -1) {
        if (!batch.message.isEmpty())
            return;
        batch.title = kPalvex;
        batch.message = message;
        batch.field = field;
        batch.row = row;
        batch.column = column;
    };
    const auto fits = [&refuse](const QString& text, int maxLength, const QString& what, const QString& field,
                                int row = -1, int column = -1) {
        if (text.size() > maxLength)
            refuse(what + QStringLiteral(" have to be at most %1 characters").arg(maxLength), field, row,
                   column);
    };
    // What every caption promises, before any line is composed.
    if (c.mode.option < 0 || c.mode.option > 2)
        refuse(QStringLiteral("Choose the allocation mode: Static, Cyclic or Random"),
               QStringLiteral("optTSLMode_0"));
    const auto waiting = editorfields::wholeNumber(c.waitingTime);
    if (!waiting || *waiting > 250)
        refuse(QStringLiteral("The waiting time of free port have to be a number between 0 and 250"),
               QStringLiteral("txtWTP"));
    for (int n = 1; n <= 2; ++n) {
        const QString group = c.ports[std::size_t(n - 1)].group;
        const bool asReported = !group.isEmpty() && group == reportedGroups[std::size_t(n - 1)];
        if (!asReported && group != u"0" && group != u"1" && group != u"2")
            refuse(QStringLiteral("The prefix of Port #%1 have to be 0, 1 or 2").arg(n),
                   QStringLiteral("txtTSLPRF_%1").arg(n - 1));
    }
    for (int n = 1; n <= 2; ++n)
        fits(c.bChannels[std::size_t(n - 1)].number.trimmed(), 16,
             QStringLiteral("The local number of B-Ch #%1").arg(n),
             QStringLiteral("txtTSLNumber_%1").arg(n - 1));
    for (int i = 1; i <= 8; ++i)
        fits(c.prefixes[std::size_t(i - 1)], 8,
             QStringLiteral("Prefix %1 of line %2").arg((i - 1) % 4 + 1).arg((i - 1) / 4 + 1),
             QStringLiteral("txtTSLGPR_%1").arg(i));
    for (int n = 1; n <= NumberModification::kLines; ++n) {
        fits(numbers.cell(n, NumberModification::Ignored), NumberModification::kMaxCellText,
             QStringLiteral("The ignored digits of number modification line %1").arg(n),
             QStringLiteral("ucTslNumModif"), n - 1, NumberModification::Ignored);
        fits(numbers.cell(n, NumberModification::Added), NumberModification::kMaxCellText,
             QStringLiteral("The added digits of number modification line %1").arg(n),
             QStringLiteral("ucTslNumModif"), n - 1, NumberModification::Added);
    }
    const auto add = [&batch, &refuse](const QString& code, const QStringList& fields, const QString& caption,
                                       const QString& what, const QString& field, int row = -1,
                                       int column = -1) {
        if (!batch.message.isEmpty())
            return;
        const auto line = configlines::compose(code, fields);
        if (!line) {
            refuse(what + QStringLiteral(" may not hold a comma or a control character"), field, row, column);
            return;
        }
        batch.lines.emplace_back(*line, caption);
    };
    add(QStringLiteral("C_SEL"), {codeForSelectors(c.mode.option, c.mode.byPrefixes)},
        QStringLiteral("Allocation Mode"), QStringLiteral("The allocation mode"),
        QStringLiteral("optTSLMode_0"));
    add(QStringLiteral("C_WTP"), {c.waitingTime}, QStringLiteral("Waiting time of free port"),
        QStringLiteral("The waiting time of free port"), QStringLiteral("txtWTP"));
    for (int n = 1; n <= 2; ++n) {
        const Controls::Port& port = c.ports[std::size_t(n - 1)];
        const QString tag =
            port.bchTag.isEmpty() ? QStringLiteral("00") : port.bchTag.rightJustified(2, u'0');
        add(QStringLiteral("C_PRT1%1,").arg(n), {enableText(port.enabled), tag, port.group},
            QStringLiteral("Port %1").arg(n), QStringLiteral("The prefix group of port %1").arg(n),
            QStringLiteral("txtTSLPRF_%1").arg(n - 1));
    }
    for (int n = 1; n <= 2; ++n) {
        const Controls::BChannel& channel = c.bChannels[std::size_t(n - 1)];
        add(QStringLiteral("C_BCH%1,").arg(n, 2, 10, QLatin1Char('0')),
            {enableText(channel.enabled), channel.number.trimmed()}, QStringLiteral("B-CH %1").arg(n),
            QStringLiteral("The local number of B-Ch #%1").arg(n),
            QStringLiteral("txtTSLNumber_%1").arg(n - 1));
    }
    for (int k = 1; k <= 2; ++k) {
        QStringList prefixes;
        QString field;
        for (int p = 1; p <= 4; ++p) {
            const QString& prefix = c.prefixes[std::size_t((k - 1) * 4 + p - 1)];
            prefixes << prefix;
            if (field.isEmpty() && !configlines::isFieldSafe(prefix))
                field = QStringLiteral("txtTSLGPR_%1").arg((k - 1) * 4 + p);
        }
        add(QStringLiteral("C_PRF%1,").arg(k), prefixes, QStringLiteral("Prefixes Line: %1").arg(k),
            QStringLiteral("The prefixes of line %1").arg(k), field);
    }
    for (int n = 1; n <= NumberModification::kLines; ++n) {
        const QString ignored = numbers.cell(n, NumberModification::Ignored);
        add(QStringLiteral("C_EDN%1,").arg(n), {ignored, numbers.cell(n, NumberModification::Added)},
            QStringLiteral("Number Modification Line: %1").arg(n),
            QStringLiteral("Number modification line %1").arg(n), QStringLiteral("ucTslNumModif"), n - 1,
            configlines::isFieldSafe(ignored) ? NumberModification::Added : NumberModification::Ignored);
    }
    add(QStringLiteral("C_RBT"), {}, QStringLiteral("Reboot b-ch command"), QString(), QString());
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
    // Everything the page showed belonged to the gateway before: the memory,
    // the grid and the page's boxes (the prefix boxes too) are emptied.
    m_numbers.clear();
    m_modeCode.clear();
    m_waitingTime.clear();
    m_answered.fill(false);
    emit cleared();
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

QString AllocationSettings::rebootEffect() {
    return QStringLiteral("reboots the B-channels at its end (C_RBT), which drops the calls in progress");
}

void AllocationSettings::write(const Controls& controls) {
    if (!m_parts.spool.isConnected()) {
        m_parts.prompter.ask(gatewayprompts::notConnected());
        return;
    }
    if (m_parts.writes.isRunning())
        return;
    std::array<QString, 2> reportedGroups;
    for (std::size_t row = 0; row < 2; ++row)
        reportedGroups[row] = numberText(m_parts.model.portAllocation()[row][2]);
    const Batch batch = composeWrite(controls, m_numbers, reportedGroups);
    if (!batch.message.isEmpty()) {
        m_parts.prompter.ask(Prompt::info(batch.title, batch.message));
        emit fieldRefused(batch.field, batch.row, batch.column);
        return;
    }
    // One question names the reboot that ends the batch, and says so when
    // the values shown were not all read from this gateway.
    editoractions::confirmWrite(m_parts.spool, m_parts.prompter, !allRead(), rebootEffect(),
                                [this, batch] { sendBatch(batch); });
}

void AllocationSettings::sendBatch(const Batch& batch) {
    std::vector<WriteQueue::Entry> entries;
    for (const auto& [command, caption] : batch.lines)
        entries.push_back({command, caption});
    m_parts.writes.start(std::move(entries));
    m_parts.progress.setPanelText(QStringLiteral("send data : Allocation Mode"));
}

} // namespace allocation
