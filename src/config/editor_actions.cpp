/*
 * Holds the checks and questions that the editors' buttons run before they touch the gateway:
 * whether the link is open, the warning before a write, the validation box, and which node a
 * refresh should read. Each helper tells the operator through the Prompter, so callers only branch
 * on the value returned. confirmWrite defers the write into the answer callback and checks the
 * link again there, because the question may stand open for a while.
 */
#include "editor_actions.h"

#include "config/editor_fields.h"
#include "link/c_spooling.h"
#include "model/gateway_prompts.h"
#include "model/groups_tree.h"
#include "model/request_queue.h"
#include "seams/prompter.h"

namespace editoractions {

bool connectedOrTell(const CSpooling& spool, Prompter& prompter) {
    if (spool.isConnected())
        return true;
    prompter.ask(gatewayprompts::notConnected());
    return false;
}

// Two wordings. With unread values, a non-empty effect is joined on with " and ", for example
// "Writing sends the page as shown and reboots the B-channels. Write anyway?". Without unread
// values, the effect completes "Writing this page ...".
Prompt writeQuestion(bool unread, const QString& effect) {
    QString text;
    if (unread) {
        text = QStringLiteral("Not every value of this page has been read from the gateway.") +
               QLatin1Char('\n') + QStringLiteral("Writing sends the page as shown") +
               (effect.isEmpty() ? QString() : QStringLiteral(" and ") + effect) +
               QStringLiteral(". Write anyway?");
    } else {
        text = QStringLiteral("Writing this page ") + effect + QLatin1Char('.') + QLatin1Char('\n') +
               QStringLiteral("Write anyway?");
    }
    Prompt question = Prompt::yesNo(QStringLiteral("Warning"), text, Prompt::Icon::Warning);
    question.defaultButton = Prompt::Button::No;
    return question;
}

void confirmWrite(const CSpooling& spool, Prompter& prompter, bool unread, const QString& effect,
                  std::function<void()> go) {
    // Nothing unread and no side effect means there is nothing to warn about, so the write runs at
    // once without a question.
    if (!unread && effect.isEmpty()) {
        go();
        return;
    }
    // go is moved into the callback and spool is captured by reference, so the spool must outlive
    // the open question. The link is checked again on Yes because it may have closed while the
    // question stood open.
    prompter.ask(writeQuestion(unread, effect), [&spool, go = std::move(go)](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes && spool.isConnected())
            go();
    });
}

void tellInvalid(Prompter& prompter, const QString& text) {
    prompter.ask(Prompt::info(editorfields::kValidationTitle, text));
}

QString keyToRefresh(const CSpooling& spool, const GroupsTree& tree, const RequestQueue& requests,
                     Prompter& prompter) {
    if (!connectedOrTell(spool, prompter))
        return {};
    const QString key = tree.selectedKey();
    if (key.isEmpty()) {
        prompter.ask(Prompt::info(QStringLiteral("info"),
                                  QStringLiteral("Please select first the port in the ports list.")));
        return {};
    }
    // A running read gives an empty key without telling the operator, unlike the two checks above.
    return requests.isRunning() ? QString() : key;
}

} // namespace editoractions
