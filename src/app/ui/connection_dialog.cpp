/*
 * Builds the modal "Select Connection" dialog from a ConnectionDialogState and turns the
 * operator's entries into a ConnectionChoice. The constructor fills a mode combo, a serial frame,
 * a network frame and a reconnect row, then calls selectMode so that only the frame of the chosen
 * mode shows. OK, or Enter in the host field, runs confirm. A serial choice is stored and accepted
 * at once. A network choice is handed to connectiondialog::validateNet with the prompter, and is
 * only stored and accepted when that calls back. Cancel rejects and leaves m_choice untouched.
 */
#include "connection_dialog.h"

#include "settings/connection_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Indices of the two mode items, in the order the constructor adds them. selectMode and confirm
// compare against these, so reordering the items means changing these too.
constexpr int kComMode = 0;
constexpr int kNetMode = 1;
// Value shown in the spin box when the state holds no positive delay. Ticking the box later then
// starts from 5 s rather than the range minimum of 1.
constexpr int kDefaultReconnectSeconds = 5;

// With word wrap on, the long prompt texts break across lines to follow the dialog's width.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

ConnectionDialog::ConnectionDialog(const ConnectionDialogState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_prompter(prompter) {
    setObjectName(QStringLiteral("frmConnectionSelect"));
    setWindowTitle(QStringLiteral("Select Connection"));
    setModal(true);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);

    auto* modeRow = new QFormLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("cmbConnectionMode"));
    m_mode->addItems({QStringLiteral("Com port"), QStringLiteral("TCP/IP (net)")});
    modeRow->addRow(QStringLiteral("Connection mode:"), m_mode);
    layout->addLayout(modeRow);

    m_comFrame = new QGroupBox(this);
    m_comFrame->setObjectName(QStringLiteral("framCom"));
    auto* comLayout = new QVBoxLayout(m_comFrame);
    comLayout->addWidget(wrappedLabel(
        QStringLiteral(
            "Please select the number of com that you want to connect , and press ok to continue :"),
        m_comFrame));
    m_comPort = new QComboBox(m_comFrame);
    m_comPort->setObjectName(QStringLiteral("cmbComPort"));
    m_comPort->setEditable(true); // a device path can be typed
    m_comPort->addItems(state.serialPorts);
    // A non-negative serialIndex selects that listed port. Otherwise the saved text is put in the
    // edit field, for example a typed device path that is not in the list.
    if (state.serialIndex >= 0)
        m_comPort->setCurrentIndex(state.serialIndex);
    else
        m_comPort->setEditText(state.serialText);
    comLayout->addWidget(m_comPort);
    layout->addWidget(m_comFrame);

    m_netFrame = new QGroupBox(this);
    m_netFrame->setObjectName(QStringLiteral("framNet"));
    auto* netLayout = new QVBoxLayout(m_netFrame);
    netLayout->addWidget(wrappedLabel(
        QStringLiteral("Please enter detail for the host that you want to connect :"), m_netFrame));
    auto* netForm = new QFormLayout;
    m_host = new QComboBox(m_netFrame);
    m_host->setObjectName(QStringLiteral("cmbHost"));
    m_host->setEditable(true);
    // Blank history entries are skipped so the drop-down has no empty rows. The edit text is set
    // afterwards, so the field shows hostText rather than the first history item.
    for (const QString& entry : state.hostHistory)
        if (!entry.isEmpty())
            m_host->addItem(entry);
    m_host->setEditText(state.hostText);
    m_port = new QLineEdit(state.portText, m_netFrame);
    m_port->setObjectName(QStringLiteral("txtPort"));
    netForm->addRow(QStringLiteral("Host address :"), m_host);
    netForm->addRow(QStringLiteral("Port number :"), m_port);
    netLayout->addLayout(netForm);
    layout->addWidget(m_netFrame);

    // Off by default: after a lost link the console waits this long and connects again on its own.
    auto* reconnectRow = new QHBoxLayout;
    m_reconnect = new QCheckBox(QStringLiteral("Reconnect after a lost link, in"), this);
    m_reconnect->setObjectName(QStringLiteral("chkReconnect"));
    // A positive delay means reconnecting is on. For example, state 30 gives a ticked box and 30
    // s; state 0 gives an unticked box with 5 s, disabled.
    m_reconnect->setChecked(state.reconnectSeconds > 0);
    m_reconnectSeconds = new QSpinBox(this);
    m_reconnectSeconds->setObjectName(QStringLiteral("txtReconnectSeconds"));
    // The range starts at 1 because "off" is carried by the check box, and confirm turns an
    // unticked box into 0.
    m_reconnectSeconds->setRange(1, connectionsettings::kMaxReconnectSeconds);
    m_reconnectSeconds->setSuffix(QStringLiteral(" s"));
    m_reconnectSeconds->setValue(state.reconnectSeconds > 0 ? state.reconnectSeconds
                                                            : kDefaultReconnectSeconds);
    // Sets the starting state by hand because the toggled connection below only acts on later
    // changes.
    m_reconnectSeconds->setEnabled(m_reconnect->isChecked());
    connect(m_reconnect, &QCheckBox::toggled, m_reconnectSeconds, &QWidget::setEnabled);
    reconnectRow->addWidget(m_reconnect);
    reconnectRow->addWidget(m_reconnectSeconds);
    reconnectRow->addStretch();
    layout->addLayout(reconnectRow);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK goes to confirm rather than accept, so the network branch can hold acceptance until
    // validation answers.
    connect(ok, &QPushButton::clicked, this, &ConnectionDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An editable combo box keeps Enter to itself, so the default button never hears it: Enter in the
    // host field confirms as it does in the port field.
    connect(m_host->lineEdit(), &QLineEdit::returnPressed, this, &ConnectionDialog::confirm);
    layout->addWidget(buttons);

    connect(m_mode, &QComboBox::currentIndexChanged, this, &ConnectionDialog::selectMode);
    // The signal was connected just above, but a new combo already sits at index 0. For a serial
    // state, setCurrentIndex(0) changes nothing and emits nothing, hence the explicit selectMode
    // call that follows.
    m_mode->setCurrentIndex(state.tcpSelected ? kNetMode : kComMode);
    selectMode(m_mode->currentIndex());
}

void ConnectionDialog::selectMode(int index) {
    m_comFrame->setVisible(index == kComMode);
    m_netFrame->setVisible(index == kNetMode);
    if (index == kComMode)
        m_comPort->setFocus();
    else
        m_host->setFocus();
    // Resizes the dialog to the frame left visible, since the two frames differ in height.
    adjustSize();
}

QString ConnectionDialog::hostText() const {
    // The edit text, whether typed or picked from the history list.
    return m_host->currentText();
}

void ConnectionDialog::confirm() {
    ConnectionChoice choice;
    choice.hostText = hostText();
    // 0 when the box is unticked, otherwise the spin value, e.g. 5.
    choice.reconnectSeconds = m_reconnect->isChecked() ? m_reconnectSeconds->value() : 0;
    if (m_mode->currentIndex() == kComMode) {
        choice.g_Mode = QStringLiteral("COM");
        // The serial port text is converted by serialPortFor and accepted without any further
        // check.
        choice.g_com = connectiondialog::serialPortFor(m_comPort->currentText());
        m_choice = choice;
        accept();
        return;
    }
    // Validation gets the raw, untrimmed texts. The callback works on its own copy of choice
    // (mutable) and reads host and port again, trimmed, only when it runs. Until then the dialog
    // stays open.
    connectiondialog::validateNet(m_prompter, hostText(), m_port->text(), [this, choice]() mutable {
        choice.g_Mode = QStringLiteral("NET");
        choice.g_ip = hostText().trimmed();
        choice.g_port = m_port->text().trimmed();
        m_choice = choice;
        accept();
    });
}
