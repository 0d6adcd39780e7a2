#include "dela_settings.h"

#include "config_lines.h"
#include "dela_csv.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "model/gateway_prompts.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"

#include <QFileInfo>

namespace {
const QString kNumberEmpty = QStringLiteral("the IN/OUT number is empty.");
const QString kExtensionEmpty = QStringLiteral("the extention number is empty.");
const QString kUnsafe =
    QStringLiteral("the DELA number or extention may not hold a comma or a control character.");
constexpr int kUnlimitedWait = 255;
} // namespace

DelaSettings::DelaSettings(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    connect(&m_parts.model, &GatewayModel::modelReset, this, &DelaSettings::reset);
}

void DelaSettings::reset() {
    m_limited.clear();
    m_unlimited.clear();
    m_enablePosition = -1;
    m_functionNumber.clear();
    emit functionChanged();
}

void DelaSettings::setEnablePosition(int position) {
    m_enablePosition = position == 0 || position == 1 ? position : -1;
}

void DelaSettings::registerCodes(ReplyDispatcher& dispatcher) {
    dispatcher.registerCode(u"A_DST", [this](const Message& message) {
        const long long position = leadingNumber(message.field(0)) ^ 1;
        if (position == 0 || position == 1)
            m_enablePosition = int(position);
        m_functionNumber = QString::number(leadingNumber(configlines::field(message.fields(), 1)));
        emit functionChanged();
    });
    dispatcher.registerCode(u"A_DAC", [this](const Message& message) {
        const Fields& f = message.fields();
        const QString wait = configlines::field(f, 0);
        DelaTable::Entry entry{configlines::field(f, 1), configlines::field(f, 2), {}};
        const bool unlimited = leadingNumber(wait) == kUnlimitedWait;
        DelaTable& table = unlimited ? m_unlimited : m_limited;
        if (!unlimited)
            entry.waitingTime = wait;
        // An entry already in the table (the same number read again) is
        // updated in place, so a second read never doubles the rows.
        const int existing = entry.number.trimmed().isEmpty() ? -1 : table.findNumber(entry.number);
        if (existing >= 0 && existing < table.fillRow()) {
            table.setEntry(existing, entry);
            return;
        }
        table.appendRead(entry);
    });
}

bool DelaSettings::checkConnected() {
    if (m_parts.spool.isConnected())
        return true;
    m_parts.prompter.ask(gatewayprompts::notConnected());
    return false;
}

void DelaSettings::info(const QString& text) {
    m_parts.prompter.ask(Prompt::info(QStringLiteral("info"), text));
}

void DelaSettings::pageShown() {
    if (m_parts.spool.isConnected() && m_enablePosition < 0)
        getData();
}

void DelaSettings::getData() {
    if (!checkConnected())
        return;
    m_limited.clear();
    m_unlimited.clear();
    m_limited.beginRead();
    m_unlimited.beginRead();
    m_parts.requests.start({{QStringLiteral("R_DST"), QStringLiteral("Direct extension line")},
                            {QStringLiteral("R_DAC"), QStringLiteral("ALL Direct extension line")}},
                           RequestQueue::kAutomaticBudgetMs);
}

void DelaSettings::writeOne(const QString& command, const QString& caption) {
    m_parts.writes.start({{command, caption}});
}

void DelaSettings::writeBatch(const std::vector<std::pair<QString, QString>>& lines,
                              const QString& panelText) {
    std::vector<WriteQueue::Entry> entries;
    for (const auto& [command, caption] : lines)
        entries.push_back({command, caption});
    m_parts.writes.start(std::move(entries));
    m_parts.progress.setPanelText(panelText);
}

void DelaSettings::add(const QString& number, const QString& extension) {
    if (!checkConnected())
        return;
    if (number.isEmpty()) {
        info(kNumberEmpty);
        return;
    }
    if (extension.isEmpty()) {
        info(kExtensionEmpty);
        return;
    }
    const auto line = configlines::compose(QStringLiteral("C_DSC255,"), {number, extension});
    if (!line || number.size() > DelaTable::kMaxCellText || extension.size() > DelaTable::kMaxCellText) {
        info(kUnsafe);
        return;
    }
    const int existing = m_unlimited.findNumber(number);
    if (existing < 0) {
        const int row = m_unlimited.firstEmptyRow();
        if (row >= DelaTable::kRows) {
            info(QStringLiteral("the unlimited DELA table is full."));
            return;
        }
        m_unlimited.setEntry(row, {number, extension, {}});
        writeOne(*line, QStringLiteral("Add unlimited DELA call"));
        return;
    }
    m_parts.prompter.ask(
        Prompt::yesNo(QStringLiteral("Warning"),
                      QStringLiteral("the number existing in the table, are you want to update this number?"),
                      Prompt::Icon::Warning),
        [this, existing, number, extension, line = *line](Prompt::Button answer) {
            if (answer != Prompt::Button::Yes)
                return;
            // The table may have changed while the question was open.
            if (m_unlimited.entry(existing).number.trimmed() != number.trimmed())
                return;
            DelaTable::Entry entry = m_unlimited.entry(existing);
            entry.extension = extension;
            m_unlimited.setEntry(existing, entry);
            writeOne(line, QStringLiteral("Update unlimited DELA call"));
        });
}

void DelaSettings::deleteRow(int row) {
    if (!checkConnected())
        return;
    if (row < 0 || row >= DelaTable::kRows)
        return;
    const QString number = m_unlimited.entry(row).number;
    if (number.isEmpty()) {
        info(kNumberEmpty);
        return;
    }
    const auto line = configlines::compose(QStringLiteral("C_DCC"), {number});
    if (!line) {
        info(kUnsafe);
        return;
    }
    m_unlimited.removeRow(row);
    writeOne(*line, QStringLiteral("Delete unlimited DELA call"));
}

void DelaSettings::updateRow(int row) {
    if (!checkConnected())
        return;
    if (row < 0 || row >= DelaTable::kRows)
        return;
    const DelaTable::Entry& e = m_unlimited.entry(row);
    if (e.number.isEmpty()) {
        info(kNumberEmpty);
        return;
    }
    if (e.extension.isEmpty()) {
        info(kExtensionEmpty);
        return;
    }
    const auto line = configlines::compose(QStringLiteral("C_DSC255,"), {e.number, e.extension});
    if (!line) {
        info(kUnsafe);
        return;
    }
    writeOne(*line, QStringLiteral("Update unlimited DELA call"));
}

void DelaSettings::clearTable(int which) {
    if (which < 0 || which > 2 || !checkConnected())
        return;
    m_parts.prompter.ask(
        Prompt::yesNo(QStringLiteral("Warning"),
                      QStringLiteral("Are you sure you want to clear the DELA table?"),
                      Prompt::Icon::Warning),
        [this, which](Prompt::Button answer) {
            if (answer != Prompt::Button::Yes)
                return;
            if (which != 1)
                m_limited.clear();
            if (which != 0)
                m_unlimited.clear();
            static const char* commands[] = {"C_DLC", "C_DUC", "C_DAC"};
            static const char* captions[] = {"Erase all limited calls", "Erase all unlimited calls",
                                             "Erase all DELA calls"};
            writeOne(QString::fromLatin1(commands[which]), QString::fromLatin1(captions[which]));
        });
}

DelaSettings::Batch DelaSettings::composeWrite() const {
    Batch batch;
    // e: 1 for "Enable" (position 0), 0 for "Disable"; nothing chosen sends an empty field.
    const QString enable = m_enablePosition < 0 ? QString() : QString::number(m_enablePosition ^ 1);
    const auto state = configlines::compose(QStringLiteral("C_DST"), {enable, m_functionNumber});
    if (!state) {
        batch.message =
            QStringLiteral("the DELA function number may not hold a comma or a control character.");
        return batch;
    }
    batch.lines.emplace_back(*state, QStringLiteral("DELA function"));
    const auto entries = m_unlimited.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto line =
            configlines::compose(QStringLiteral("C_DSC255,"), {entries[i].number, entries[i].extension});
        if (!line) {
            batch.lines.clear();
            batch.message = kUnsafe;
            return batch;
        }
        batch.lines.emplace_back(*line, QStringLiteral("Unimited DELA calls row ") + QString::number(i + 1));
    }
    return batch;
}

void DelaSettings::write() {
    if (!checkConnected())
        return;
    const Batch batch = composeWrite();
    if (!batch.message.isEmpty()) {
        info(batch.message);
        return;
    }
    writeBatch(batch.lines, QStringLiteral("send data : DELA function"));
}

void DelaSettings::exportCsv(const QString& path) {
    if (path.isEmpty())
        return;
    if (!QFileInfo::exists(path)) {
        writeCsv(path);
        return;
    }
    Prompt question = Prompt::yesNo(QStringLiteral("Warning"),
                                    path + QStringLiteral("  already exists.") + QLatin1Char('\n') +
                                        QStringLiteral("Do you want to replace it?"),
                                    Prompt::Icon::Warning);
    question.defaultButton = Prompt::Button::No;
    m_parts.prompter.ask(question, [this, path](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes)
            writeCsv(path);
    });
}

void DelaSettings::writeCsv(const QString& path) {
    // The old file stays until the new one is complete.
    if (!delacsv::exportFile(path, m_unlimited.entries()))
        m_parts.prompter.ask(Prompt::error(QStringLiteral("err"), QStringLiteral("Error export file !")));
}

void DelaSettings::importCsv(const QString& path) {
    if (path.isEmpty())
        return;
    const delacsv::ImportResult result = delacsv::importFile(path);
    if (!result.ok) {
        m_parts.prompter.ask(Prompt::error(QStringLiteral("err"), QStringLiteral("Error Import file !")));
        return;
    }
    m_unlimited.replaceAll(result.entries);
    if (result.dropped > 0)
        info(QStringLiteral(
                 "The file holds more entries than the table: %1 lines past row %2 were not imported.")
                 .arg(result.dropped)
                 .arg(DelaTable::kRows));
}
