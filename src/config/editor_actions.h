#pragma once

#include "seams/prompter.h"

#include <QString>
#include <functional>

class CSpooling;
class GroupsTree;
class Prompter;
class RequestQueue;

// What the port and SIM editors' buttons share before they read or write.
namespace editoractions {

// True when the link is open; otherwise the operator is told.
bool connectedOrTell(const CSpooling& spool, Prompter& prompter);

// The one question every page asks before a write that might not do what the
// operator expects: some values were not read from this gateway in this
// connection (unread), and/or the write does more than set the values shown
// (effect, completing "Writing this page ...", e.g. "reboots the B-channels").
// Title "Warning", "No" preselected.
Prompt writeQuestion(bool unread, const QString& effect = {});
// Runs go at once when there is nothing to ask; otherwise asks writeQuestion
// and runs go on Yes, if the link is still open then.
void confirmWrite(const CSpooling& spool, Prompter& prompter, bool unread, const QString& effect,
                  std::function<void()> go);

// Shows a validation message in the editors' box.
void tellInvalid(Prompter& prompter, const QString& text);

// The node "Refresh" reads: the selected node, once the link is open, a node is
// selected (else the operator is told) and no read runs; empty otherwise.
QString keyToRefresh(const CSpooling& spool, const GroupsTree& tree, const RequestQueue& requests,
                     Prompter& prompter);

} // namespace editoractions
