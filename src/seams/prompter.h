#pragma once

#include <QList>
#include <QString>
#include <functional>

// A question or message for the operator: what a message box shows.
struct Prompt {
    enum class Icon { None, Information, Question, Warning, Critical };
    enum class Button { Ok, Yes, No, Abort, Retry, Ignore, Cancel };

    QString title;
    QString text;
    Icon icon = Icon::Information;
    QList<Button> buttons{Button::Ok};
    Button defaultButton = Button::Ok;

    static Prompt info(const QString& title, const QString& text) { return {title, text}; }
    static Prompt error(const QString& title, const QString& text) {
        return {title, text, Icon::Critical, {Button::Ok}, Button::Ok};
    }
    static Prompt retryCancel(const QString& title, const QString& text, Icon icon = Icon::Critical) {
        return {title, text, icon, {Button::Retry, Button::Cancel}, Button::Retry};
    }
    static Prompt yesNo(const QString& title, const QString& text, Icon icon = Icon::Question) {
        return {title, text, icon, {Button::Yes, Button::No}, Button::Yes};
    }
};

// Every message box goes through a Prompter. The answer comes back through the
// callback once the operator has chosen; logic never waits for it in a nested loop.
// A question whose operation has ended (a new batch, a lost link) is dismissed
// with its ticket: the box closes and its callback never runs.
class Prompter {
public:
    using Answer = std::function<void(Prompt::Button)>;
    using Ticket = int;
    virtual ~Prompter() = default;
    virtual Ticket ask(const Prompt& prompt, Answer onAnswer = {}) = 0;
    // Closes the box of ticket without an answer; a ticket already answered or 0 is ignored.
    virtual void dismiss(Ticket ticket) = 0;
};
