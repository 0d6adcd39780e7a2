/*
 * Keeps the DELA page's state in step with the gateway. getData clears both tables and requests
 * them, and the A_DST and A_DAC handlers fill the function switch, the tables and m_held as
 * answers arrive. Add, update, delete and clear only send lines through the write queue; the C_
 * handlers change m_held once a line is confirmed, and heldChanged copies m_held into the
 * unlimited table, or waits until the running write ends. Write judges every row first and sends
 * one batch, while import and export touch only the shown unlimited table and the file. A model
 * reset empties everything and marks the function unread.
 */
#include "dela_settings.h"

#include "config_lines.h"
#include "dela_csv.h"
#include "dela_fields.h"
#include "editor_actions.h"
#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/gateway_prompts.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {
// A waiting-time field whose leading number is this value files an entry in the unlimited table,
// both when it is read and when it is confirmed.
constexpr int kUnlimitedWait = 255;
// Index 0 is the number box and index 1 the extension box, as refuse picks them by the refused
// column.
const QString kAddControls[] = {QStringLiteral("txtDelaAdd_0"), QStringLiteral("txtDelaAdd_1")};
const QString kUnlimitedGrid = QStringLiteral("ucDELA_1");
} // namespace

DelaSettings::DelaSettings(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
    connect(&m_parts.model, &GatewayModel::modelReset, this, &DelaSettings::reset);
    // However a write ends (done, refused and given up, abandoned, the link
    // lost), the table shows what the gateway holds again.
    connect(&m_parts.progress, &StatusProgress::writeEnded, this, [this] {
        if (std::exchange(m_writing, false) || std::exchange(m_heldChanged, false))
            showHeld();
    });
}

void DelaSettings::reset() {
    // m_read goes false, so writeEffect falls back to its general wording and pageShown reads
    // again on the next connection, because m_enablePosition is back at -1.
    m_limited.clear();
    m_unlimited.clear();
    m_held.clear();
    m_heldChanged = false;
    m_enablePosition = -1;
    m_functionNumber.clear();
    m_read = false;
    emit functionChanged();
    emit cleared();
}

void DelaSettings::showHeld() {
    m_heldChanged = false;
    // Skipped when the rows already match, so a confirmation that changed nothing sends no
    // dataChanged over every row.
    if (m_unlimited.entries() != m_held)
        m_unlimited.replaceAll(m_held);
}

void DelaSettings::heldChanged() {
    m_heldChanged = true;
    // While any write is running, the shown rows stay as they are and the writeEnded handler
    // redraws them afterwards.
    if (!m_parts.writes.isRunning())
        showHeld();
}

void DelaSettings::setEnablePosition(int position) {
    // Any other value becomes -1, which composeWrite refuses as nothing chosen.
    m_enablePosition = position == 0 || position == 1 ? position : -1;
}

void DelaSettings::registerCodes(ReplyDispatcher& dispatcher) {
    dispatcher.registerCode(u"A_DST", [this](const Message& message) {
        // The gateway's flag is turned into a combo position by XOR: 1 gives 1^1 = 0 ("Enable"), 0
        // gives 1 ("Disable"). Any other value, such as 5 giving 4, leaves the position as it was.
        const long long position = leadingNumber(message.field(0)) ^ 1;
        if (position == 0 || position == 1)
            m_enablePosition = int(position);
        m_functionNumber = QString::number(leadingNumber(configlines::field(message.fields(), 1)));
        m_read = true;
        emit functionChanged();
    });
    dispatcher.registerCode(u"A_DAC", [this](const Message& message) {
        const Fields& f = message.fields();
        const QString wait = configlines::field(f, 0);
        // Fields: 0 the waiting time, 1 the number, 2 the extension.
        DelaTable::Entry entry{configlines::field(f, 1), configlines::field(f, 2), {}};
        const bool unlimited = leadingNumber(wait) == kUnlimitedWait;
        DelaTable& table = unlimited ? m_unlimited : m_limited;
        if (!unlimited)
            entry.waitingTime = wait;
        // An entry already in the table (the same number read again) is
        // updated in place, so a second read never doubles the rows.
        const int existing = entry.number.trimmed().isEmpty() ? -1 : table.findNumber(entry.number);
        // Only a row filled during this read counts as a match (below fillRow). Anything else is
        // appended at the read cursor, which drops it silently once the table is full.
        if (existing >= 0 && existing < table.fillRow())
            table.setEntry(existing, entry);
        else
            table.appendRead(entry);
        if (unlimited)
            m_held = m_unlimited.entries();
    });
    registerConfirmations(dispatcher);
}

void DelaSettings::registerConfirmations(ReplyDispatcher& dispatcher) {
    // The gateway does not answer these lines; the write queue analyses each
    // one it confirmed, and only then does the table change.
    dispatcher.registerCode(u"C_DSC", [this](const Message& message) {
        const Fields& f = message.fields();
        if (leadingNumber(configlines::field(f, 0)) != kUnlimitedWait)
            return;
        const DelaTable::Entry entry{configlines::field(f, 1), configlines::field(f, 2), {}};
        // Matches are by trimmed number. A known number takes the new extension; a new one is
        // appended only while m_held has fewer than kRows entries, otherwise it is dropped.
        if (entry.number.trimmed().isEmpty())
            return;
        const auto same = std::find_if(m_held.begin(), m_held.end(), [&entry](const DelaTable::Entry& e) {
            return e.number.trimmed() == entry.number.trimmed();
        });
        if (same != m_held.end())
            same->extension = entry.extension;
        else if (int(m_held.size()) < DelaTable::kRows)
            m_held.push_back(entry);
        heldChanged();
    });
    dispatcher.registerCode(u"C_DCC", [this](const Message& message) {
        // The whole field text is the number, trimmed; every held entry with that trimmed number
        // is removed.
        const QString number = message.fieldText().toString().trimmed();
        std::erase_if(m_held, [&number](const DelaTable::Entry& e) { return e.number.trimmed() == number; });
        heldChanged();
    });
    for (const char16_t* code : {u"C_DLC", u"C_DUC", u"C_DAC"}) {
        // code[3] is the letter after "C_D": "C_DLC" clears only the limited table, "C_DUC" only
        // the unlimited one, and "C_DAC" both (its 'A' differs from both 'U' and 'L').
        const bool limited = code[3] != u'U';
        const bool unlimited = code[3] != u'L';
        dispatcher.registerCode(code, [this, limited, unlimited](const Message&) {
            if (limited)
                m_limited.clear();
            if (unlimited) {
                m_held.clear();
                heldChanged();
            }
        });
    }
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
    // m_enablePosition below 0 stands for "not read yet", so showing the page again after a read
    // sends nothing.
    if (m_parts.spool.isConnected() && m_enablePosition < 0)
        getData();
}

void DelaSettings::getData() {
    if (!checkConnected())
        return;
    // The tables and m_held start empty, so stale rows never mix with the answers. The tables fill
    // again only through the A_DST and A_DAC handlers.
    m_limited.clear();
    m_unlimited.clear();
    m_held.clear();
    m_limited.beginRead();
    m_unlimited.beginRead();
    m_parts.requests.start({{QStringLiteral("R_DST"), QStringLiteral("Direct extension line")},
                            {QStringLiteral("R_DAC"), QStringLiteral("ALL Direct extension line")}},
                           RequestQueue::kAutomaticBudgetMs);
}

void DelaSettings::writeOne(const QString& command, const QString& caption) {
    // Marks the write as this page's, so the writeEnded handler puts the held entries back however
    // the write ends.
    m_writing = true;
    m_parts.writes.start({{command, caption}});
}

void DelaSettings::writeBatch(const std::vector<std::pair<QString, QString>>& lines,
                              const QString& panelText) {
    std::vector<WriteQueue::Entry> entries;
    for (const auto& [command, caption] : lines)
        entries.push_back({command, caption});
    m_writing = true;
    m_parts.writes.start(std::move(entries));
    // Set after start, so the panel shows this text for the batch that has just begun.
    m_parts.progress.setPanelText(panelText);
}

DelaSettings::EntryLine DelaSettings::entryLine(const QString& code, const QString& number,
                                                const QString* extension) const {
    using delafields::Field;
    EntryLine result;
    const auto refused = [&result](const QString& message, DelaTable::Column column) {
        result.message = message;
        result.column = column;
        return result;
    };
    // What the gateway reported for this number goes back as received: the checks are for what
    // was typed, changed or imported.
    const auto held = std::find_if(m_held.begin(), m_held.end(),
                                   [&number](const DelaTable::Entry& e) { return e.number == number; });
    const bool numberHeld = held != m_held.end();
    if (QString why = numberHeld ? QString() : delafields::refusal(Field::Number, number); !why.isEmpty())
        return refused(why, DelaTable::Number);
    QStringList fields{number};
    if (extension) {
        const bool extensionHeld = numberHeld && held->extension == *extension;
        if (QString why = extensionHeld ? QString() : delafields::refusal(Field::Extension, *extension);
            !why.isEmpty())
            return refused(why, DelaTable::Extension);
        fields << *extension;
    }
    result.line = configlines::compose(code, fields);
    // compose gives no line when a field cannot be carried. If the number is safe, the extension
    // is blamed.
    if (!result.line) {
        const bool numberSafe = configlines::isFieldSafe(number);
        return refused(delafields::caption(numberSafe ? Field::Extension : Field::Number) +
                           QStringLiteral(" may not hold a comma or a control character."),
                       numberSafe ? DelaTable::Extension : DelaTable::Number);
    }
    return result;
}

void DelaSettings::refuse(const EntryLine& refused, int row) {
    info(refused.message);
    // A negative row means the value came from the add boxes; the boxes take no row or column, so
    // both are sent as -1.
    if (row < 0)
        emit fieldRefused(kAddControls[refused.column == DelaTable::Number ? 0 : 1], -1, -1);
    else
        emit fieldRefused(kUnlimitedGrid, row, refused.column);
}

void DelaSettings::add(const QString& number, const QString& extension) {
    if (!checkConnected())
        return;
    const EntryLine entry = entryLine(QStringLiteral("C_DSC255,"), number, &extension);
    if (!entry.line) {
        refuse(entry, -1);
        return;
    }
    // The row appears (or changes) once the gateway has confirmed the line.
    const int existing = m_unlimited.findNumber(number);
    if (existing < 0) {
        // The full-table check applies only to a new number; an existing number is updated in its
        // own row.
        if (m_unlimited.firstEmptyRow() >= DelaTable::kRows) {
            info(QStringLiteral("the unlimited DELA table is full."));
            return;
        }
        writeOne(*entry.line, QStringLiteral("Add unlimited DELA call"));
        return;
    }
    m_parts.prompter.ask(
        Prompt::yesNo(QStringLiteral("Warning"),
                      QStringLiteral("the number existing in the table, are you want to update this number?"),
                      Prompt::Icon::Warning),
        [this, line = *entry.line](Prompt::Button answer) {
            // The link is checked again because the answer can come after the connection was lost.
            if (answer != Prompt::Button::Yes || !m_parts.spool.isConnected())
                return;
            writeOne(line, QStringLiteral("Update unlimited DELA call"));
        });
}

void DelaSettings::deleteRow(int row) {
    if (!checkConnected())
        return;
    // Rows outside the table are ignored. An empty row in range has an empty number, so entryLine
    // refuses it with "is empty.".
    if (row < 0 || row >= DelaTable::kRows)
        return;
    const EntryLine entry = entryLine(QStringLiteral("C_DCC"), m_unlimited.entry(row).number, nullptr);
    if (!entry.line) {
        refuse(entry, row);
        return;
    }
    // The row goes once the gateway has confirmed the deletion.
    writeOne(*entry.line, QStringLiteral("Delete unlimited DELA call"));
}

void DelaSettings::updateRow(int row) {
    if (!checkConnected())
        return;
    if (row < 0 || row >= DelaTable::kRows)
        return;
    const DelaTable::Entry& e = m_unlimited.entry(row);
    // The extension typed in the grid (taken unchecked by setData) is checked here unless it still
    // equals what the gateway reported for that number.
    const EntryLine entry = entryLine(QStringLiteral("C_DSC255,"), e.number, &e.extension);
    if (!entry.line) {
        refuse(entry, row);
        return;
    }
    writeOne(*entry.line, QStringLiteral("Update unlimited DELA call"));
}

void DelaSettings::clearTable(int which) {
    // which is checked before the question, since the callback uses it to index the command and
    // caption arrays.
    if (which < 0 || which > 2 || !checkConnected())
        return;
    m_parts.prompter.ask(
        Prompt::yesNo(QStringLiteral("Warning"),
                      QStringLiteral("Are you sure you want to clear the DELA table?"),
                      Prompt::Icon::Warning),
        [this, which](Prompt::Button answer) {
            if (answer != Prompt::Button::Yes || !m_parts.spool.isConnected())
                return;
            // The rows go once the gateway has confirmed the erase.
            static const char* commands[] = {"C_DLC", "C_DUC", "C_DAC"};
            static const char* captions[] = {"Erase all limited calls", "Erase all unlimited calls",
                                             "Erase all DELA calls"};
            writeOne(QString::fromLatin1(commands[which]), QString::fromLatin1(captions[which]));
        });
}

DelaSettings::Batch DelaSettings::composeWrite() const {
    Batch batch;
    // e: 1 for "Enable" (position 0), 0 for "Disable"; nothing chosen sends an empty field.
    if (m_enablePosition < 0) {
        batch.message = QStringLiteral("choose Enable or Disable for the DELA function first.");
        batch.field = QStringLiteral("cmbDELA_enable");
        return batch;
    }
    const QString& number = m_functionNumber;
    const bool digits = std::all_of(number.begin(), number.end(),
                                    [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // Only ASCII digits, 1 to 4 of them: "0042" passes, while "12a" or "12345" is refused before
    // anything is sent.
    if (number.isEmpty() || number.size() > 4 || !digits) {
        batch.message = QStringLiteral("the DELA function number have to be a number of 1 to 4 digits.");
        batch.field = QStringLiteral("txtDELA_function");
        return batch;
    }
    // The XOR reverses the A_DST mapping: position 0 ("Enable") sends "1".
    const QString enable = QString::number(m_enablePosition ^ 1);
    const auto state = configlines::compose(QStringLiteral("C_DST"), {enable, m_functionNumber});
    if (!state) {
        batch.message =
            QStringLiteral("the DELA function number may not hold a comma or a control character.");
        batch.field = QStringLiteral("txtDELA_function");
        return batch;
    }
    batch.lines.emplace_back(*state, QStringLiteral("DELA function"));
    // Every row is judged before the first line goes out.
    const auto entries = m_unlimited.entries();
    // entries() stops at the first row with an empty number, so rows after a gap are not sent.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryLine entry =
            entryLine(QStringLiteral("C_DSC255,"), entries[i].number, &entries[i].extension);
        if (!entry.line) {
            // One refused row empties the batch, so a write never sends only part of the table.
            // The row is reported 1-based, for example i = 2 gives "(row 3)".
            batch.lines.clear();
            batch.message = entry.message + QStringLiteral(" (row %1)").arg(i + 1);
            batch.field = kUnlimitedGrid;
            batch.row = int(i);
            batch.column = entry.column;
            return batch;
        }
        batch.lines.emplace_back(*entry.line,
                                 QStringLiteral("Unimited DELA calls row ") + QString::number(i + 1));
    }
    return batch;
}

QString DelaSettings::writeEffect() const {
    const std::vector<DelaTable::Entry> shown = m_unlimited.entries();
    int kept = 0;
    // Counts the held entries whose trimmed number appears in no shown row. The batch only adds,
    // so these stay on the gateway.
    for (const DelaTable::Entry& held : m_held)
        if (std::none_of(shown.begin(), shown.end(), [&held](const DelaTable::Entry& e) {
                return e.number.trimmed() == held.number.trimmed();
            }))
            ++kept;
    const auto entries = [](qsizetype n) {
        return QString::number(n) +
               (n == 1 ? QStringLiteral(" unlimited entry") : QStringLiteral(" unlimited entries"));
    };
    QString effect =
        QStringLiteral("adds the %1 shown to the gateway's DELA calls (an entry it holds with the "
                       "same number takes the extension shown)")
            .arg(entries(qsizetype(shown.size())));
    // Without a read the held list is unknown, so the wording stays general and the erase note
    // always says "them".
    if (!m_read)
        effect += QStringLiteral("; entries the gateway already holds that are not shown stay there");
    else if (kept > 0)
        effect += QStringLiteral("; the %1 the gateway holds that %2 not shown %3 there")
                      .arg(entries(kept), kept == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                           kept == 1 ? QStringLiteral("stays") : QStringLiteral("stay"));
    else
        return effect;
    // With kept = 1 after a read, this ends with "the 1 unlimited entry the gateway holds that is
    // not shown stays there (\"Clear unlimited DELA\" erases it)".
    return effect + QStringLiteral(" (\"Clear unlimited DELA\" erases %1)")
                        .arg(kept == 1 && m_read ? QStringLiteral("it") : QStringLiteral("them"));
}

void DelaSettings::write() {
    if (!checkConnected())
        return;
    // A second batch is refused while any write is running.
    if (m_parts.writes.isRunning())
        return;
    const Batch batch = composeWrite();
    if (!batch.message.isEmpty()) {
        info(batch.message);
        emit fieldRefused(batch.field, batch.row, batch.column);
        return;
    }
    // The batch is captured by value, so the lines sent are the ones judged even if rows change
    // before the user confirms.
    editoractions::confirmWrite(m_parts.spool, m_parts.prompter, !m_read, writeEffect(), [this, batch] {
        writeBatch(batch.lines, QStringLiteral("send data : DELA function"));
    });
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
    // Replacing is opt-in: the default answer keeps the existing file.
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
    // filledCount counts every row with a number, including rows after a gap, so the question
    // gives the full count being replaced.
    const int shown = m_unlimited.filledCount();
    const QString leftOut = delacsv::report(result);
    if (shown == 0) {
        applyImport(result.entries, leftOut);
        return;
    }
    Prompt question = Prompt::yesNo(
        QStringLiteral("Warning"),
        QStringLiteral("The import replaces the %1 unlimited entries shown with the %2 entries of the file.")
                .arg(shown)
                .arg(result.entries.size()) +
            QLatin1Char('\n') +
            QStringLiteral("Nothing is sent to the gateway until \"Write \". Import anyway?"),
        Prompt::Icon::Warning);
    question.defaultButton = Prompt::Button::No;
    // The entries and report are copied into the callback, which runs after this function has
    // returned.
    m_parts.prompter.ask(question, [this, entries = result.entries, leftOut](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes)
            applyImport(entries, leftOut);
    });
}

void DelaSettings::applyImport(const std::vector<DelaTable::Entry>& entries, const QString& leftOut) {
    // replaceAll keeps at most kRows entries. The imported rows stay only until a write of this
    // page ends and the held entries are shown again.
    m_unlimited.replaceAll(entries);
    // Every line the import did not take is named.
    if (!leftOut.isEmpty())
        info(leftOut);
}
