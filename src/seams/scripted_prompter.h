#pragma once

#include "prompter.h"

#include <QObject>
#include <deque>
#include <vector>

// Prompter for tests: records every prompt and answers from a script. An answer
// is delivered on the next turn of the event loop, as a real box would deliver
// it; a prompt without a scripted answer stays open until answer() is called.
// An answer with a button the box does not offer ends the program (qFatal)
// naming the box and the button: no real box can give it.
class ScriptedPrompter final : public QObject, public Prompter {
    Q_OBJECT
public:
    Ticket ask(const Prompt& prompt, Answer onAnswer = {}) override;
    void dismiss(Ticket ticket) override;

    // Queue the answer for the next prompt that is asked.
    void script(Prompt::Button answer) { m_script.push_back(answer); }
    // Answer the oldest open prompt now.
    void answer(Prompt::Button answer);

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    // The newest prompt; asking for it before any prompt ends the program (qFatal).
    const Prompt& last() const;
    int openCount() const { return int(m_open.size()); }
    void clear() { m_prompts.clear(); }
    // Prompts closed by their operation without an answer, in order.
    const std::vector<Prompt>& dismissed() const { return m_dismissed; }

signals:
    void asked(const Prompt& prompt);

private:
    struct Open {
        Ticket ticket;
        Prompt prompt;
        Answer callback;
    };
    void answerTicket(Ticket ticket, Prompt::Button button);

    std::vector<Prompt> m_prompts;
    std::vector<Prompt> m_dismissed;
    Ticket m_lastTicket = 0;
    std::deque<Prompt::Button> m_script;
    std::deque<Open> m_open;
};
