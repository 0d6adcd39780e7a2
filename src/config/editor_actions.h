#pragma once

#include <QString>

class CSpooling;
class GroupsTree;
class Prompter;
class RequestQueue;

// What the port and SIM editors' buttons share before they read or write.
namespace editoractions {

// True when the link is open; otherwise the operator is told.
bool connectedOrTell(const CSpooling& spool, Prompter& prompter);

// Shows a validation message in the editors' box.
void tellInvalid(Prompter& prompter, const QString& text);

// The node "Refresh" reads: the selected node, once the link is open, a node is
// selected (else the operator is told) and no read runs; empty otherwise.
QString keyToRefresh(const CSpooling& spool, const GroupsTree& tree, const RequestQueue& requests,
                     Prompter& prompter);

} // namespace editoractions
