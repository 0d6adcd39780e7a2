/*
 * Carries out the debug page's actions against the link, the debug log and the prompter. send
 * intercepts the IGNERR switches and drops text with control characters before the link sees it.
 * binary needs the byte sink set from outside, and setFilter stores history only if filter memory
 * is set. saveToFile asks before replacing a file, then writes a flushed snapshot of the log and
 * reports through saved.
 */
#include "debug_console.h"

#include "binary_bytes.h"
#include "link/c_spooling.h"
#include "log_writers.h"
#include "seams/prompter.h"

#include <QFileInfo>
#include <QSaveFile>

DebugConsole::DebugConsole(CSpooling& spool, DebugLog& log, Prompter& prompter, QObject* parent)
    : QObject(parent), m_spool(spool), m_log(log), m_prompter(prompter) {}

void DebugConsole::send(const QString& text) {
    // Upper-casing makes the switch case-insensitive, so "ignerr=1" also matches.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("IGNERR=1")) {
        CSpooling::g_IgnoreErr = true;
        return;
    }
    if (upper == QLatin1String("IGNERR=0")) {
        CSpooling::g_IgnoreErr = false;
        return;
    }
    // The original text is checked; one character below 0x20, or DEL, drops the whole text
    // silently.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return;
    }
    m_spool.SendCommand(text, SendPath::Typed);
}

void DebugConsole::analyze(const QString& text) {
    m_spool.AnalyzeCmd(text, true);
}

bool DebugConsole::binary(const QString& text) {
    const auto bytes = diag::binaryBytes(text);
    // False when the text yields no bytes or no sink has been set.
    if (!bytes || !m_bytes)
        return false;
    return m_bytes(*bytes);
}

std::optional<LogSearch::Hit> DebugConsole::search(const QString& text) {
    m_log.flush(); // the view must hold what is found
    return m_search.find(m_log.entries(), text);
}

void DebugConsole::setFilter(const QString& text) {
    m_log.setFilter(text);
    if (m_remember)
        m_remember(text);
}

void DebugConsole::saveToFile(const QString& path) {
    if (path.isEmpty())
        return;
    // The last three letters pick the format, e.g. "log.Rtf" gives "RTF"; "a.doc" gives "DOC" and
    // the unknown-format prompt.
    const QString ending = path.right(3).toUpper();
    const auto go = [this, path, ending] {
        if (ending == QLatin1String("RTF"))
            write(path, true);
        else if (ending == QLatin1String("TXT"))
            write(path, false);
        else
            m_prompter.ask(
                Prompt::info(QStringLiteral("info"), QStringLiteral("File format is not known!!")));
    };
    // A new path is written without asking.
    if (!QFileInfo::exists(path)) {
        go();
        return;
    }
    Prompt question;
    question.title = QStringLiteral("Warning");
    question.text = path + QStringLiteral("  already exists.") + QStringLiteral("\r\n") +
                    QStringLiteral("Do you want to replace it?");
    question.icon = Prompt::Icon::Warning;
    question.buttons = {Prompt::Button::Yes, Prompt::Button::No};
    question.defaultButton = Prompt::Button::No;
    // Only Yes writes; any other answer leaves the file untouched.
    m_prompter.ask(question, [go](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes)
            go();
    });
}

void DebugConsole::write(const QString& path, bool rtf) {
    // Pending lines are handed over first so the file holds the same lines as the view.
    m_log.flush();
    const QByteArray bytes =
        rtf ? diag::rtfDocument(m_log.entries()) : diag::plainTextDocument(m_log.entries());
    QSaveFile file(path);
    // Short-circuit order means commit runs only after a complete write.
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    emit saved(path, ok);
}
