#include "scripted_prompter.h"

#include <QMetaObject>
#include <algorithm>

Prompter::Ticket ScriptedPrompter::ask(const Prompt& prompt, Answer onAnswer) {
    const Ticket ticket = ++m_lastTicket;
    m_prompts.push_back(prompt);
    m_open.push_back({ticket, prompt, std::move(onAnswer)});
    emit asked(prompt);
    if (!m_script.empty()) {
        const Prompt::Button button = m_script.front();
        m_script.pop_front();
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
    Open open = std::move(*it);
    m_open.erase(it);
    if (open.callback)
        open.callback(button);
}
