#pragma once

#include <QColor>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Asks the operator for a colour, preset to a start colour. The answer comes
// back through the callback: a colour, or nothing when the operator cancelled.
class ColorChooser {
public:
    using Answer = std::function<void(std::optional<QColor>)>;
    virtual ~ColorChooser() = default;
    virtual void choose(const QColor& initial, Answer onAnswer) = 0;
};

// Colour chooser for tests: records each start colour and answers at once
// from a script (an empty script answers "cancelled").
class ScriptedColorChooser final : public ColorChooser {
public:
    void choose(const QColor& initial, Answer onAnswer) override {
        m_asked.push_back(initial);
        std::optional<QColor> answer;
        if (!m_script.empty()) {
            answer = m_script.front();
            m_script.pop_front();
        }
        if (onAnswer)
            onAnswer(answer);
    }
    void script(std::optional<QColor> answer) { m_script.push_back(answer); }
    const std::vector<QColor>& asked() const { return m_asked; }

private:
    std::deque<std::optional<QColor>> m_script;
    std::vector<QColor> m_asked;
};
