#include "scripted_prompter.h"

#include <QMetaObject>

void ScriptedPrompter::ask(const Prompt& prompt, Answer onAnswer) {
    m_prompts.push_back(prompt);
    m_open.push_back({std::move(onAnswer)});
    emit asked(prompt);
    if (!m_script.empty()) {
        const Prompt::Button button = m_script.front();
        m_script.pop_front();
        QMetaObject::invokeMethod(
            this, [this, button] { answer(button); }, Qt::QueuedConnection);
    }
}

void ScriptedPrompter::answer(Prompt::Button button) {
    if (m_open.empty())
        return;
    Open open = std::move(m_open.front());
    m_open.pop_front();
    if (open.callback)
        open.callback(button);
}
