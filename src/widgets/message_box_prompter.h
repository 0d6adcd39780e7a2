#pragma once

#include "seams/prompter.h"

#include <QMessageBox>
#include <QPointer>
#include <map>

class QWidget;

// Shows prompts as window-modal message boxes over the given parent and calls
// back with the chosen button when the box closes.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    Ticket ask(const Prompt& prompt, Answer onAnswer = {}) override;
    void dismiss(Ticket ticket) override;

private:
    QWidget* m_parent;
    Ticket m_lastTicket = 0;
    std::map<Ticket, QPointer<QMessageBox>> m_open;
};
