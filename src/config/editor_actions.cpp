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
    return requests.isRunning() ? QString() : key;
}

} // namespace editoractions
