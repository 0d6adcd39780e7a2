/*
 * Builds the flat node list behind the groups tree and tracks the selected node. The list comes
 * either from a default layout based on the model's module types or from the working groups table.
 * Each rebuild replaces all nodes, selects the first one and, when the main view is shown, clicks
 * it. A click starts a RequestQueue read of a port or SIM not yet read, or else emits
 * showRequested with the view kind and the key's address digits.
 */
#include "groups_tree.h"

#include "model/gateway_model.h"
#include "model/request_queue.h"
#include "seams/prompter.h"

namespace {
const QString kGsm = QStringLiteral("GSM");
const QString kCdm = QStringLiteral("CDM");

bool has(const QString& key, const char* part) {
    return key.contains(QLatin1String(part));
}
} // namespace

GroupsTree::GroupsTree(GatewayModel& model, GroupsTables& tables, RequestQueue& requests, Prompter& prompter,
                       QObject* parent)
    : QObject(parent), m_model(model), m_tables(tables), m_requests(requests), m_prompter(prompter) {}

// Nodes are addressed by their position in m_nodes, and m_index maps each key to it; parent -1
// marks a root node.
int GroupsTree::addNode(const QString& key, const QString& caption, int parent) {
    if (m_index.contains(key))
        return -1; // a key names one node
    m_nodes.push_back({key, caption, parent});
    const int index = int(m_nodes.size()) - 1;
    m_index.insert(key, index);
    return index;
}

QString GroupsTree::portNodeKey(const QString& rowKey, const QString& type) const {
    // For row key "MOD12" and type "CDM" the node key becomes "CDM12"; an empty or unknown type
    // gives "ERR12".
    const QString kind = type == kGsm ? QStringLiteral("MOD") : type == kCdm ? kCdm : QStringLiteral("ERR");
    return kind + rowKey.right(2);
}

void GroupsTree::BuildGroupsTree(bool fromTable) {
    m_nodes.clear();
    m_index.clear();
    if (fromTable)
        buildFromTable();
    else
        buildDefault();
    finish();
}

void GroupsTree::buildDefault() {
    GroupsTable& working = m_tables.working();
    working.clear();
    // Rewrites the working table from scratch: each port becomes a root row and, when it is GSM,
    // gets four SIM rows under it.
    for (int module = 1; module <= GatewayModel::kModules; ++module) {
        const QString address = QStringLiteral("1") + QString::number(module);
        const QString type = m_model.moduleType(1, module);
        const QString caption = QStringLiteral("Port ") + QString::number(module);
        const QString portKey = QStringLiteral("MOD") + address;
        // The tree node key follows the module type, while the table row always keeps the MOD key.
        const int node = addNode(portNodeKey(address, type), caption, -1);
        working.push_back({type, {}, portKey, caption, {}});
        if (type != kGsm)
            continue;
        for (int sim = 1; sim <= GatewayModel::kSims; ++sim) {
            const QString simKey = QStringLiteral("SIM") + address + QString::number(sim);
            const QString simCaption = QStringLiteral("SIM ") + QString::number(sim);
            working.push_back({QStringLiteral("SIM"), {}, simKey, simCaption, portKey});
            addNode(simKey, simCaption, node);
        }
    }
    // The default layout moves nothing out of a group, so the saved and working tables are made
    // equal.
    m_tables.commit();
}

void GroupsTree::buildFromTable() {
    GroupsTable& working = m_tables.working();
    for (const GroupEntry& row : working) {
        if (row.kind != QLatin1String("GRP"))
            continue;
        const int group = addNode(row.key, row.caption, -1);
        // A repeated group key adds nothing, so its children are not duplicated either.
        if (group < 0)
            continue;
        const QString g = row.groupNumber;
        // Each group gets four group-SIM nodes, a group-port node and a ports node; group "03"
        // gets SMM031..SMM034, MDD03 and PRT03.
        for (int k = 1; k <= GatewayModel::kSims; ++k)
            addNode(QStringLiteral("SMM") + g + QString::number(k),
                    QStringLiteral("Group Sim ") + QString::number(k), group);
        addNode(QStringLiteral("MDD") + g, QStringLiteral("Group Port "), group);
        addNode(QStringLiteral("PRT") + g, QStringLiteral("Ports(0)"), group);
    }
    QHash<int, int> portsCounted; // PRT node -> ports under it
    for (GroupEntry& row : working) {
        if (row.kind == QLatin1String("GRP"))
            continue;
        const QString& key = row.key;
        if (row.parentKey.isEmpty()) {
            const QString type = m_model.moduleTypeOfKey(key);
            addNode(type == kGsm ? key : portNodeKey(key, type), row.caption, -1);
            continue;
        }
        const int parent = indexOf(row.parentKey);
        if (has(key, "SIM")) {
            // A SIM is placed only under an existing node whose port is GSM; otherwise it is left
            // out of the tree.
            if (parent >= 0 && m_model.moduleTypeOfKey(row.parentKey) == kGsm)
                addNode(key, row.caption, parent);
        } else if (has(key, "MOD")) {
            const QString type = m_model.moduleTypeOfKey(key);
            if (type != kGsm) {
                // A module that is not GSM has no SIMs to offer its group: it stands alone.
                addNode(portNodeKey(key, type), row.caption, -1);
                row.parentKey.clear();
            } else if (parent >= 0 && addNode(key, row.caption, parent) >= 0 && has(row.parentKey, "PRT")) {
                // Ports placed under a PRT node are counted per node and shown in its caption; two
                // ports give "Ports(2)".
                const int count = ++portsCounted[parent];
                m_nodes[std::size_t(parent)].caption = QStringLiteral("Ports(%1)").arg(count);
            }
        }
    }
}

void GroupsTree::finish() {
    m_selected = m_nodes.empty() ? QString() : m_nodes.front().key;
    emit rebuilt();
    emit selectionChanged(m_selected);
    if (m_isMainShown && m_isMainShown())
        click();
}

void GroupsTree::select(const QString& key) {
    // An unknown key selects nothing, and no signal is sent when the selection does not change.
    const QString chosen = indexOf(key) >= 0 ? key : QString();
    if (chosen == m_selected)
        return;
    m_selected = chosen;
    emit selectionChanged(m_selected);
}

QString GroupsTree::viewKind(const QString& key) {
    // The order of the checks decides keys that hold several markers; group, group-port and ports
    // nodes share the MDD view.
    if (has(key, "ERR"))
        return QStringLiteral("ERR");
    if (has(key, "CDM"))
        return QStringLiteral("CDM");
    if (has(key, "MOD"))
        return QStringLiteral("MOD");
    if (has(key, "SIM"))
        return QStringLiteral("SIM");
    if (has(key, "SMM"))
        return QStringLiteral("SMM");
    if (has(key, "PRT") || has(key, "GRP") || has(key, "MDD"))
        return QStringLiteral("MDD");
    return {};
}

bool GroupsTree::isRead(const GatewayModel& model, const QString& key) {
    // A missing character or a non-digit gives -1, an address the model rejects, so such a key
    // counts as unread.
    const auto digit = [&key](int i) { return i < key.size() ? key.at(i).digitValue() : -1; };
    if (has(key, "SIM"))
        return model.isSimRead(digit(3), digit(4), digit(5));
    if (has(key, "MOD"))
        return model.isPortRead(digit(3), digit(4));
    return true;
}

void GroupsTree::click() {
    if (m_selected.isEmpty()) {
        m_prompter.ask(
            Prompt::info(QStringLiteral("info"), QStringLiteral("You must select Port\\Sim first .")));
        return;
    }
    // One read at a time: a click while a read runs waits for its end, which shows the view.
    if (m_requests.isRunning())
        return;
    if (!isRead(m_model, m_selected)) {
        m_requests.startSingleRead(m_selected, kClickReadBudgetMs);
        return;
    }
    const QString kind = viewKind(m_selected);
    // For "SIM121" this emits ("SIM", "121").
    if (!kind.isEmpty())
        emit showRequested(kind, m_selected.mid(3));
}
