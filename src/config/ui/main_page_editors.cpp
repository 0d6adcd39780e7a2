/*
 * Builds the port and SIM settings views into the main page's two frames, which it finds by object
 * name. Display requests from the groups tree and the request queue go to ShowData, which shows
 * one frame and hides the other. The write buttons are also looked up by name; a click passes the
 * shown view's form to its editor. The port button's enabled state follows the port view's
 * writeAllowedChanged. If either frame is missing, the constructor stops before any view is made
 * or any signal is connected, and ShowData then does nothing.
 */
#include "main_page_editors.h"

#include "config/port_editor.h"
#include "config/sim_editor.h"
#include "config/ui/groups_tree_panel.h"
#include "config/ui/port_settings_view.h"
#include "config/ui/sim_settings_view.h"
#include "model/groups_tree.h"
#include "model/request_queue.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Puts a view at the top of a frame built with its own layout.
void place(QWidget* frame, QWidget* view) {
    // A frame that already has a box layout gets the view at index 0 with stretch 1, ahead of what
    // the layout held. Otherwise a new vertical layout is made for the frame.
    if (auto* box = qobject_cast<QBoxLayout*>(frame->layout()))
        box->insertWidget(0, view, 1);
    else
        (new QVBoxLayout(frame))->addWidget(view);
}

} // namespace

MainPageEditors::MainPageEditors(QWidget* mainPage, Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts), m_page(mainPage) {
    m_portFrame = mainPage->findChild<QWidget*>(QStringLiteral("framPort"));
    m_simFrame = mainPage->findChild<QWidget*>(QStringLiteral("framSim"));
    m_writePort = mainPage->findChild<QPushButton*>(QStringLiteral("cmdWritePort"));
    m_writeSim = mainPage->findChild<QPushButton*>(QStringLiteral("cmdWriteSIM"));
    // Both views stay null here, and ShowData tests m_portView for exactly this case.
    if (!m_portFrame || !m_simFrame)
        return;
    m_portView = new PortSettingsView(parts.model, parts.ports, m_portFrame);
    m_simView = new SimSettingsView(parts.model, parts.sims, parts.ports, m_simFrame);
    place(m_portFrame, m_portView);
    place(m_simFrame, m_simView);
    if (m_writePort) {
        connect(m_writePort, &QPushButton::clicked, this,
                [this] { m_parts.ports.write(m_portView->form()); });
        connect(m_portView, &PortSettingsView::writeAllowedChanged, m_writePort, &QPushButton::setEnabled);
    }
    if (m_writeSim)
        connect(m_writeSim, &QPushButton::clicked, this, [this] { m_parts.sims.write(m_simView->form()); });

    auto* treeView = mainPage->findChild<QTreeView*>(QStringLiteral("tvGroups_0"));
    if (treeView)
        m_treePanel = new GroupsTreePanel(
            treeView, mainPage->findChild<QPushButton*>(QStringLiteral("cmdExpand_0")),
            mainPage->findChild<QPushButton*>(QStringLiteral("cmdCollapse_0")), parts.tree, this);
    connect(&parts.tree, &GroupsTree::showRequested, this, &MainPageEditors::ShowData);
    connect(&parts.requests, &RequestQueue::showPortRequested, this,
            [this](const QString& address) { ShowData(QStringLiteral("MOD"), address); });
    connect(&parts.requests, &RequestQueue::showSimRequested, this,
            [this](const QString& address) { ShowData(QStringLiteral("SIM"), address); });
}

void MainPageEditors::ShowData(const QString& sKey, const QString& andx) {
    if (!m_portView)
        return;
    // SIM and SMM go to the SIM view. Every other kind, unknown ones included, goes to the port
    // view.
    const bool sim = sKey == u"SIM" || sKey == u"SMM";
    m_portFrame->setVisible(!sim);
    m_simFrame->setVisible(sim);
    if (m_writePort)
        m_writePort->setVisible(!sim);
    if (m_writeSim)
        m_writeSim->setVisible(sim);
    if (sim)
        m_simView->ShowData(sKey, andx);
    else
        m_portView->ShowData(sKey, andx);
}
