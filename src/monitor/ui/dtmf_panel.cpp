/*
 * A panel that shows a DtmfDialer and passes every click to it: port list, dial text with Send, a
 * keypad, four stored-number rows with Store and Send, a read-only log, a progress bar and Exit.
 * sync redraws from the dialer whenever it emits changed, syncStored refills the stored fields on
 * storedNumbersChanged, and keyPlaying moves focus to the key being played. The frame can be
 * dragged like the cell view.
 */
#include "dtmf_panel.h"

#include "monitor/dtmf_dialer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dial fields take what is typed: the dialer refuses a text that is not a
// dial string with a message, so "80,1" is never quietly sent as "801".
const QString kDialTip = QStringLiteral("0-9, *, #, A-D, P = one-second pause; at most 16");

} // namespace

DtmfPanel::DtmfPanel(DtmfDialer& dialer, QWidget* parent) : QFrame(parent), m_dialer(dialer) {
    setObjectName(QStringLiteral("ucDTMF"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_ports = new QComboBox(this);
    m_ports->setObjectName(QStringLiteral("cmbPort"));
    m_ports->addItems(m_dialer.portList());
    // A choice made here goes to the dialer; sync writes the dialer's index back with signals
    // blocked, so the two never loop.
    connect(m_ports, &QComboBox::currentIndexChanged, &m_dialer, &DtmfDialer::setPortIndex);
    top->addWidget(m_ports);
    m_dial = new QLineEdit(this);
    m_dial->setObjectName(QStringLiteral("txtDial"));
    m_dial->setToolTip(kDialTip);
    top->addWidget(m_dial, 1);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("cmdSend"));
    // The text is sent exactly as typed; checking it is the dialer's job.
    connect(m_send, &QPushButton::clicked, this, [this] { m_dialer.send(m_dial->text()); });
    top->addWidget(m_send);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* keypad = new QGridLayout;
    // Laid out four to a row, i/4 as row and i%4 as column: "123A" on top, down to "*0#D".
    const QString keys = QStringLiteral("123A456B789C*0#D");
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        auto* key = new QPushButton(QString(c), this);
        // Named by code point: '*' gives "cmdKey_42", '#' gives "cmdKey_35", 'A' gives
        // "cmdKey_65"; key() builds the same name to find the button.
        key->setObjectName(QStringLiteral("cmdKey_%1").arg(c.unicode()));
        key->setFixedSize(40, 32);
        connect(key, &QPushButton::clicked, this, [this, c] { m_dialer.pressKey(c); });
        keypad->addWidget(key, i / 4, i % 4);
        m_keys.push_back(key);
    }
    middle->addLayout(keypad);
    auto* stored = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("txtStorNumber_%1").arg(i));
        field->setToolTip(kDialTip);
        auto* store = new QPushButton(QStringLiteral("Store"), this);
        store->setObjectName(QStringLiteral("cmdStore_%1").arg(i));
        // Store takes the field's current text; the field is rewritten from the dialer only when
        // syncStored runs.
        connect(store, &QPushButton::clicked, this, [this, i, field] { m_dialer.Store(i, field->text()); });
        auto* send = new QPushButton(QStringLiteral("Send"), this);
        send->setObjectName(QStringLiteral("cmdStorSend_%1").arg(i));
        connect(send, &QPushButton::clicked, this, [this, field] { m_dialer.send(field->text()); });
        stored->addWidget(field, i, 0);
        stored->addWidget(store, i, 1);
        stored->addWidget(send, i, 2);
        m_stored[std::size_t(i)] = field;
        m_storedSend[std::size_t(i)] = send;
    }
    middle->addLayout(stored, 1);
    layout->addLayout(middle);

    m_log = new QLineEdit(this);
    m_log->setObjectName(QStringLiteral("txtDTMF"));
    m_log->setReadOnly(true);
    layout->addWidget(m_log);
    auto* bottom = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("prStatus"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    bottom->addWidget(m_progress, 1);
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    connect(exit, &QPushButton::clicked, &m_dialer, &DtmfDialer::Exit);
    bottom->addWidget(exit);
    layout->addLayout(bottom);

    connect(&m_dialer, &DtmfDialer::changed, this, &DtmfPanel::sync);
    connect(&m_dialer, &DtmfDialer::storedNumbersChanged, this, &DtmfPanel::syncStored);
    // key() returns nullptr for a character with no button, such as the 'P' pause, and then focus
    // stays where it is.
    connect(&m_dialer, &DtmfDialer::keyPlaying, this, [this](QChar c) {
        if (QPushButton* k = key(c))
            k->setFocus();
    });
    syncStored();
    sync();
    adjustSize();
}

// findChild searches all descendants and returns nullptr when no key carries the name.
QPushButton* DtmfPanel::key(QChar c) const {
    return findChild<QPushButton*>(QStringLiteral("cmdKey_%1").arg(c.unicode()));
}

void DtmfPanel::syncStored() {
    for (int i = 0; i < 4; ++i)
        m_stored[std::size_t(i)]->setText(m_dialer.storedNumber(i));
}

void DtmfPanel::clearEntries() {
    m_dial->clear();
    syncStored();
}

void DtmfPanel::sync() {
    // Only the keys, the Send buttons and the port list follow this; the dial field, the stored
    // fields, Store and Exit stay enabled.
    const bool usable = m_dialer.formEnabled() && !m_dialer.isBlocked();
    for (QPushButton* k : m_keys)
        k->setEnabled(usable);
    m_send->setEnabled(usable);
    for (QPushButton* s : m_storedSend)
        s->setEnabled(usable);
    m_ports->setEnabled(usable);
    if (m_ports->currentIndex() != m_dialer.portIndex()) {
        // Blocking the combo keeps currentIndexChanged from calling setPortIndex with the value
        // that came from the dialer.
        const QSignalBlocker block(m_ports);
        m_ports->setCurrentIndex(m_dialer.portIndex());
    }
    m_log->setText(m_dialer.log());
    m_progress->setValue(m_dialer.percent());
}

void DtmfPanel::mousePressEvent(QMouseEvent* event) {
    // Same drag as the cell view: the cursor's offset from the panel is kept while the left button
    // is held.
    m_dragFrom = event->globalPosition().toPoint() - pos();
    QFrame::mousePressEvent(event);
}

void DtmfPanel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
    QFrame::mouseMoveEvent(event);
}
