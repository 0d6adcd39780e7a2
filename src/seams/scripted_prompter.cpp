/*
 * Implements the test prompter. ask numbers each prompt with a rising ticket, records it, keeps it
 * open and, when an answer is scripted, posts that answer to the event loop. dismiss and answer
 * close open prompts, and answerTicket checks the button and runs the callback.
 */
#include "scripted_prompter.h"

#include <QMetaObject>
#include <QtGlobal>
#include <algorithm>

namespace {

const char* nameOf(Prompt::Button button) {
    switch (button) {
    case Prompt::Button::Ok:
        return "Ok";
    case Prompt::Button::Yes:
        return "Yes";
    case Prompt::Button::No:
        return "No";
    case Prompt::Button::Abort:
        return "Abort";
    case Prompt::Button::Retry:
        return "Retry";
    case Prompt::Button::Ignore:
        return "Ignore";
    case Prompt::Button::Cancel:
        return "Cancel";
    }
    return "?";
}

} // namespace

Prompter::Ticket ScriptedPrompter::ask(const Prompt& prompt, Answer onAnswer) {
    // Pre-increment makes the first ticket 1, so 0 never names a prompt.
    const Ticket ticket = ++m_lastTicket;
    m_prompts.push_back(prompt);
    m_open.push_back({ticket, prompt, std::move(onAnswer)});
    emit asked(prompt);
    if (!m_script.empty()) {
        const Prompt::Button button = m_script.front();
        m_script.pop_front();
        // Queued, so the callback runs on a later turn of the event loop. If the prompt is
        // dismissed before then, it is found missing and its answer is dropped.
        QMetaObject::invokeMethod(
            this, [this, ticket, button] { answerTicket(ticket, button); }, Qt::QueuedConnection);
    }
    return ticket;
}

void ScriptedPrompter::dismiss(Ticket ticket) {
    const auto it =
        std::find_if(m_open.begin(), m_open.end(), [ticket](const Open& o) { return o.ticket == ticket; });
    if (it == m_open.end())
        return;
    m_dismissed.push_back(it->prompt);
    m_open.erase(it);
}

void ScriptedPrompter::answer(Prompt::Button button) {
    if (!m_open.empty())
        answerTicket(m_open.front().ticket, button);
}

void ScriptedPrompter::answerTicket(Ticket ticket, Prompt::Button button) {
    const auto it =
        std::find_if(m_open.begin(), m_open.end(), [ticket](const Open& o) { return o.ticket == ticket; });
    if (it == m_open.end())
        return;
    // A real box offers only its own buttons: an answer it cannot give is a fault of the test.
    if (!it->prompt.buttons.contains(button)) {
        // Line breaks are escaped so the fatal message stays on one line.
        const QString text = QString(it->prompt.text)
                                 .replace(u'\r', QStringLiteral("\\r"))
                                 .replace(u'\n', QStringLiteral("\\n"));
        qFatal("ScriptedPrompter: the box \"%s\" (\"%s\") offers no %s button", qPrintable(it->prompt.title),
               qPrintable(text), nameOf(button));
    }
    // The entry is moved out and erased before the callback runs, so a callback that asks or
    // dismisses again does not touch a stale iterator.
    Open open = std::move(*it);
    m_open.erase(it);
    if (open.callback)
        open.callback(button);
}

const Prompt& ScriptedPrompter::last() const {
    if (m_prompts.empty())
        qFatal("ScriptedPrompter::last(): no prompt was asked");
    return m_prompts.back();
}
