#pragma once

#include "seams/prompter.h"

class QWidget;

// Shows prompts as window-modal message boxes over the given parent and calls
// back with the chosen button when the box closes.
class MessageBoxPrompter final : public Prompter {
public:
    explicit MessageBoxPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void ask(const Prompt& prompt, Answer onAnswer = {}) override;

private:
    QWidget* m_parent;
};
