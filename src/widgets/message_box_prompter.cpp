/*
 * Shows each prompt in a QMessageBox that deletes itself when closed, mapping the prompt's buttons
 * and icon to Qt's standard ones. Open boxes are tracked by ticket, so a caller can dismiss one
 * before it is answered and then get no callback.
 */
#include "message_box_prompter.h"

#include <QMessageBox>
#include <QPointer>

namespace {

QMessageBox::StandardButton toStandard(Prompt::Button button) {
    switch (button) {
    case Prompt::Button::Ok:
        return QMessageBox::Ok;
    case Prompt::Button::Yes:
        return QMessageBox::Yes;
    case Prompt::Button::No:
        return QMessageBox::No;
    case Prompt::Button::Abort:
        return QMessageBox::Abort;
    case Prompt::Button::Retry:
        return QMessageBox::Retry;
    case Prompt::Button::Ignore:
        return QMessageBox::Ignore;
    case Prompt::Button::Cancel:
        return QMessageBox::Cancel;
    }
    // Reached only for a value outside the enumeration.
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(Prompt::Icon icon) {
    switch (icon) {
    case Prompt::Icon::None:
        return QMessageBox::NoIcon;
    case Prompt::Icon::Information:
        return QMessageBox::Information;
    case Prompt::Icon::Question:
        return QMessageBox::Question;
    case Prompt::Icon::Warning:
        return QMessageBox::Warning;
    case Prompt::Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The answer when the box is closed without a button: the escape button's meaning.
Prompt::Button closedAnswer(const Prompt& prompt) {
    // Cancel, No, Abort and Ok are tried in that order. Buttons Yes and No give No; Retry and
    // Ignore, neither of them listed, give Ignore, the last one.
    for (auto candidate :
         {Prompt::Button::Cancel, Prompt::Button::No, Prompt::Button::Abort, Prompt::Button::Ok})
        if (prompt.buttons.contains(candidate))
            return candidate;
    return prompt.buttons.isEmpty() ? Prompt::Button::Ok : prompt.buttons.last();
}

} // namespace

Prompter::Ticket MessageBoxPrompter::ask(const Prompt& prompt, Answer onAnswer) {
    auto* box =
        new QMessageBox(toIcon(prompt.icon), prompt.title, prompt.text, QMessageBox::NoButton, m_parent);
    // Texts may carry what the gateway or a file said: never interpret them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Tickets count up from 1.
    const Ticket ticket = ++m_lastTicket;
    m_open[ticket] = box;
    box->setWindowModality(m_parent ? Qt::WindowModal : Qt::ApplicationModal);
    for (auto button : prompt.buttons)
        box->addButton(toStandard(button));
    box->setDefaultButton(toStandard(prompt.defaultButton));
    // The box leaves the open list before answering, so dismissing its ticket from inside the
    // callback finds nothing.
    QObject::connect(box, &QMessageBox::finished, box, [this, ticket, box, prompt, onAnswer](int) {
        m_open.erase(ticket);
        Prompt::Button answer = closedAnswer(prompt);
        // A box closed without a clicked button keeps the closed answer.
        if (QAbstractButton* clicked = box->clickedButton()) {
            const auto standard = box->standardButton(clicked);
            for (auto button : prompt.buttons)
                if (toStandard(button) == standard)
                    answer = button;
        }
        if (onAnswer)
            onAnswer(answer);
    });
    box->open();
    return ticket;
}

void MessageBoxPrompter::dismiss(Ticket ticket) {
    const auto it = m_open.find(ticket);
    if (it == m_open.end())
        return;
    // The QPointer is null when the box is already deleted; then only the ticket is removed.
    QPointer<QMessageBox> box = it->second;
    m_open.erase(it);
    if (box) {
        box->disconnect(); // no answer for a dismissed question
        box->close();
    }
}
