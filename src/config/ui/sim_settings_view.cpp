/*
 * Builds and drives the SIM settings panel: predial, PIN and caller ID rows with include boxes, a
 * BCCH tab with three exclusive modes, and a time table of four intervals by seven days with a row
 * of per-day exclusion boxes. ShowData dispatches SIM to showSim, which fills every control from
 * one SIM's record and sets the ChangeMarker references. It sends SMM to showSlot, which prepares
 * a group-wide write with predial and PIN disabled. Click handlers grey and prefill controls as
 * the operator works. Model changes to the shown SIM are redrawn through the marker's rebase, and
 * form() reads everything back for the editor.
 */
#include "sim_settings_view.h"
#include "config/ui/page_widgets.h"

#include "config/port_editor.h"
#include "config/sim_editor.h"
#include "link/message_grammar.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "widgets/change_marker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using pagewidgets::lineEdit;
using pagewidgets::named;
using pagewidgets::safeField;

namespace {

// Day columns left to right: Mo Tu We Th Fr Sa Su over the day slots 5 4 3 2 1 0 6.
constexpr std::array<int, 7> kColumnSlot{5, 4, 3, 2, 1, 0, 6};
// Caption c sits over day slot kColumnSlot[c], so "Mo" uses slot 5 and "Su" slot 6. m_days and
// m_dayExcluded are indexed by slot, not by column.
const char* const kColumnCaption[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

// An empty start, or a 00:00 to 00:00 pair, means the interval is unused. 00:00 to 23:59 counts as
// used.
bool isEmptyInterval(const QString& from, const QString& to) {
    return from.isEmpty() || (from == u"00:00" && to == u"00:00");
}

} // namespace

SimSettingsView::SimSettingsView(GatewayModel& model, SimEditor& editor, PortEditor& ports, QWidget* parent)
    : QWidget(parent), m_model(model), m_editor(editor), m_ports(ports), m_marker(new ChangeMarker(this)) {
    setObjectName(QStringLiteral("simSettingsView"));
    build();
    connect(&m_editor, &SimEditor::timeRowsAdjusted, this, &SimSettingsView::showTimeRows);
    connect(&m_editor, &SimEditor::fieldRefused, this,
            [this](const QString& name) { pagewidgets::markRefused(findChild<QWidget*>(name)); });
    // Only a change to the exact slave, module and SIM on show is redrawn.
    connect(&m_model, &GatewayModel::simChanged, this, [this](int slave, int module, int sim) {
        if (m_kind == u"SIM" && m_sim == std::array<int, 3>{slave, module, sim})
            m_marker->rebase([&] { showSim(slave, module, sim); });
    });
    // A new connection: the SIM shown shows nothing of the gateway before.
    connect(&m_model, &GatewayModel::modelReset, this, [this] {
        if (m_kind != u"SIM")
            return;
        m_marker->clearAll();
        showSim(m_sim[0], m_sim[1], m_sim[2]);
    });
}

void SimSettingsView::build() {
    auto* layout = new QVBoxLayout(this);
    m_heading = named(new QLabel(this), QStringLiteral("lblSimCaption"));
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);

    // Makes the box chkIncGrpSim_i, ticked by default. Boxes 0 to 2 sit in the top grid, 3 on the
    // BCCH tab and 4 on the time table.
    const auto include = [this](int i) {
        auto* box = named(new QCheckBox(this), QStringLiteral("chkIncGrpSim_%1").arg(i));
        box->setChecked(true);
        box->setToolTip(QStringLiteral("Include to write group"));
        m_include[std::size_t(i)] = box;
        return box;
    };

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_predial = lineEdit(this, QStringLiteral("txtPhoneNum"));
    grid->addWidget(include(0), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Predial "), this), 0, 1);
    grid->addWidget(m_predial, 0, 2);
    m_pin = lineEdit(this, QStringLiteral("txtPIN"));
    m_pin->setEchoMode(QLineEdit::PasswordEchoOnEdit); // masked unless the operator edits it
    grid->addWidget(include(1), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("PIN Code (1-8 Digits)"), this), 1, 1);
    grid->addWidget(m_pin, 1, 2);
    m_callerId = named(new QComboBox(this), QStringLiteral("CmbCallID"));
    m_callerId->addItems(
        {QStringLiteral("By network"), QStringLiteral("CLIR Hide"), QStringLiteral("CLIR Show")});
    grid->addWidget(include(2), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Caller ID"), this), 2, 1);
    grid->addWidget(m_callerId, 2, 2);
    m_callMinutes = lineEdit(this, QStringLiteral("txtCallMinutes"), 5);
    // Though hidden, this box is still filled by showSim and read by form().
    m_callMinutes->hide(); // "Maximum Number of Call Minuntes (Between 1 - 59999)" is not offered

    auto* tabs = named(new QTabWidget(this), QStringLiteral("tabSimSettings"));
    layout->addWidget(tabs, 1);

    auto* bcchPage = new QWidget(tabs);
    auto* bcch = new QGridLayout(bcchPage);
    const char* const modeCaptions[] = {"BCCH Lock  ( 1-999 / 512-885 ,  0 - Disable ) ", "BCCH Random",
                                        "Auto BCCH Lock"};
    for (int i = 2; i >= 0; --i) {
        m_bcchMode[std::size_t(i)] = named(new QRadioButton(QString::fromLatin1(modeCaptions[i]), bcchPage),
                                           QStringLiteral("optBcchLock_%1").arg(i));
        // All three buttons share bcchPage as parent and so exclude each other. Only the one
        // switched on runs onBcchMode.
        connect(m_bcchMode[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                onBcchMode(i);
        });
    }
    bcch->addWidget(include(3), 0, 0);
    bcch->addWidget(m_bcchMode[2], 0, 1, 1, 2);
    bcch->addWidget(m_bcchMode[1], 1, 1, 1, 2);
    bcch->addWidget(m_bcchMode[0], 2, 1);
    m_lock = lineEdit(bcchPage, QStringLiteral("txtCelLock"));
    m_lockLabel = new QLabel(bcchPage);
    bcch->addWidget(m_lock, 2, 2);
    m_rssiLabel = new QLabel(QStringLiteral("RSSI ( select from list ) "), bcchPage);
    m_rssi = named(new QComboBox(bcchPage), QStringLiteral("cmbBcchRssi"));
    // Item i reads i*2-113: index 0 is "-113 db" and index 31 is "-51 db". form() returns the
    // index, not the text.
    for (int i = 0; i < 32; ++i)
        m_rssi->addItem(QString::number(i * 2 - 113) + QStringLiteral(" db"));
    bcch->addWidget(m_rssiLabel, 3, 1);
    bcch->addWidget(m_rssi, 3, 2);
    m_timerLabel = new QLabel(QStringLiteral("Timer ( 0 - 250  , 0 - Disable ) "), bcchPage);
    m_timer = lineEdit(bcchPage, QStringLiteral("txtBcchTimer"));
    bcch->addWidget(m_timerLabel, 4, 1);
    bcch->addWidget(m_timer, 4, 2);
    m_netIdLabel = new QLabel(QStringLiteral("Operator ID ( 1 -  999999 ,  0 - Any  ) "), bcchPage);
    m_netId = lineEdit(bcchPage, QStringLiteral("txtBcchNetID"));
    bcch->addWidget(m_netIdLabel, 5, 1);
    bcch->addWidget(m_netId, 5, 2);
    bcch->setRowStretch(6, 1);
    tabs->addTab(bcchPage, QStringLiteral("BCCH"));

    auto* timePage = new QWidget(tabs);
    auto* table = new QGridLayout(timePage);
    table->addWidget(include(4), 0, 0);
    for (int c = 0; c < 7; ++c)
        table->addWidget(new QLabel(QString::fromLatin1(kColumnCaption[c]), timePage), 0, 5 + c,
                         Qt::AlignCenter);
    for (int r = 0; r < 4; ++r) {
        const auto ri = std::size_t(r);
        // The row's enable box is numbered from 0 but captioned from 1. Its day boxes carry r+1
        // and the day slot in their names.
        m_rowEnabled[ri] = named(new QCheckBox(QStringLiteral("Int_%1").arg(r + 1), timePage),
                                 QStringLiteral("chkTimeIntEnable_%1").arg(r));
        m_from[ri] = lineEdit(timePage, QStringLiteral("txtTimeIntFrom_%1").arg(r));
        m_to[ri] = lineEdit(timePage, QStringLiteral("txtTimeIntTo_%1").arg(r));
        m_from[ri]->setMaximumWidth(60);
        m_to[ri]->setMaximumWidth(60);
        table->addWidget(m_rowEnabled[ri], r + 1, 1);
        table->addWidget(m_from[ri], r + 1, 2);
        table->addWidget(new QLabel(QStringLiteral("to"), timePage), r + 1, 3);
        table->addWidget(m_to[ri], r + 1, 4);
        for (int c = 0; c < 7; ++c) {
            const int d = kColumnSlot[std::size_t(c)];
            auto* day =
                named(new QCheckBox(timePage), QStringLiteral("chkSIMDayOfWk_%1_%2").arg(r + 1).arg(d));
            m_days[ri][std::size_t(d)] = day;
            table->addWidget(day, r + 1, 5 + c, Qt::AlignCenter);
        }
        // This uses clicked rather than toggled, so setChecked in showSim does not run the
        // handler, and showSim calls onRowToggled itself.
        connect(m_rowEnabled[ri], &QCheckBox::clicked, this, [this, r] { onRowToggled(r); });
    }
    table->addWidget(new QLabel(QStringLiteral("Don't use timetables :"), timePage), 5, 1, 1, 4);
    for (int c = 0; c < 7; ++c) {
        const int d = kColumnSlot[std::size_t(c)];
        auto* box = named(new QCheckBox(timePage), QStringLiteral("chkDayOfWkEnable_%1").arg(d));
        m_dayExcluded[std::size_t(d)] = box;
        table->addWidget(box, 5, 5 + c, Qt::AlignCenter);
        // Also clicked only, so clearing these boxes in showSim does not run onDayExcluded.
        connect(box, &QCheckBox::clicked, this, [this, d] { onDayExcluded(d); });
    }
    table->setRowStretch(6, 1);
    tabs->addTab(timePage, QStringLiteral("Time table"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    m_refresh = named(new QPushButton(QStringLiteral("Refresh"), this), QStringLiteral("cmdSimRefresh"));
    bottom->addWidget(m_refresh);
    layout->addLayout(bottom);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_editor.refresh(); });

    // Checking mode 2 here runs onBcchMode(2) through toggled. The rows are then reset with
    // nothing ticked and no SIM on show, so every interval reads 00:00 and every day box is
    // unticked and disabled.
    m_bcchMode[2]->setChecked(true); // the window starts with "Auto BCCH Lock"
    for (int r = 0; r < 4; ++r)
        onRowToggled(r);
    // These lists must match the setReference calls in showSim, or a control is watched without a
    // reference.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_predial, m_pin, m_callerId, m_lock, m_rssi, m_timer, m_netId})
        m_marker->watch(control);
    for (int r = 0; r < 4; ++r) {
        m_marker->watch(m_rowEnabled[std::size_t(r)]);
        m_marker->watch(m_from[std::size_t(r)]);
        m_marker->watch(m_to[std::size_t(r)]);
        for (QCheckBox* day : m_days[std::size_t(r)])
            m_marker->watch(day);
    }
    // Only the top grid is captioned. Boxes 3 and 4 keep the short tooltip.
    pagewidgets::captionIncludeBoxes(grid);
}

void SimSettingsView::setGrey(QWidget* control, bool grey) {
    control->setEnabled(!grey);
}

// Random (1) enables timer, operator ID and RSSI and greys the lock at "0". Lock (0) greys those
// three, resets them to 0 and index 0, and leaves the lock editable. Auto (2) greys all four and
// sets the lock to "0".
void SimSettingsView::onBcchMode(int index) {
    const bool random = index == 1;
    for (QWidget* control : std::initializer_list<QWidget*>{m_timer, m_netId, m_rssi})
        setGrey(control, !random);
    if (random) {
        setGrey(m_lock, true);
        m_lock->setText(QStringLiteral("0"));
        return;
    }
    m_timer->setText(QStringLiteral("0"));
    m_netId->setText(QStringLiteral("0"));
    m_rssi->setCurrentIndex(0);
    setGrey(m_lock, index == 2);
    if (index == 2)
        m_lock->setText(QStringLiteral("0"));
}

// Turning a row on restores the shown SIM's interval if it is used, else 00:00 to 23:59. Turning
// it off writes 00:00 to 00:00, which isEmptyInterval counts as unused. Day boxes follow the row's
// state, except days excluded below.
void SimSettingsView::onRowToggled(int row) {
    const auto r = std::size_t(row);
    const bool on = m_rowEnabled[r]->isChecked();
    m_from[r]->setEnabled(on);
    m_to[r]->setEnabled(on);
    if (on) {
        const SimRecord* record = m_kind == u"SIM" ? m_model.sim(m_sim[0], m_sim[1], m_sim[2]) : nullptr;
        if (record && !isEmptyInterval(record->fromTime[r], record->toTime[r])) {
            m_from[r]->setText(record->fromTime[r]);
            m_to[r]->setText(record->toTime[r]);
        } else {
            m_from[r]->setText(QStringLiteral("00:00"));
            m_to[r]->setText(QStringLiteral("23:59"));
        }
    } else {
        m_from[r]->setText(QStringLiteral("00:00"));
        m_to[r]->setText(QStringLiteral("00:00"));
    }
    for (int d = 0; d < 7; ++d) {
        if (m_dayExcluded[std::size_t(d)]->isChecked())
            continue;
        m_days[r][std::size_t(d)]->setChecked(on);
        m_days[r][std::size_t(d)]->setEnabled(on);
    }
}

// Excluding a day unticks and disables it in every row. Lifting the exclusion re-enables it only
// in enabled rows and leaves it unticked.
void SimSettingsView::onDayExcluded(int day) {
    const auto d = std::size_t(day);
    const bool excluded = m_dayExcluded[d]->isChecked();
    for (std::size_t r = 0; r < 4; ++r) {
        if (excluded) {
            m_days[r][d]->setChecked(false);
            m_days[r][d]->setEnabled(false);
        } else if (m_rowEnabled[r]->isChecked()) {
            m_days[r][d]->setEnabled(true);
        }
    }
}

void SimSettingsView::clearSimBoxes() {
    for (QLineEdit* edit : {m_predial, m_pin, m_callMinutes}) {
        edit->clear();
        edit->setEnabled(true);
    }
    m_callerId->setCurrentIndex(-1);
    m_callerId->setEnabled(true);
}

void SimSettingsView::setBcchControlsVisible(bool visible) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_bcchMode[0], m_bcchMode[1], m_bcchMode[2], m_lock, m_lockLabel,
                                         m_rssi, m_rssiLabel, m_timer, m_timerLabel})
        control->setVisible(visible);
}

void SimSettingsView::ShowData(const QString& sKey, const QString& andx) {
    m_kind = sKey;
    m_marker->clearAll();
    // A missing digit gives -1 here, where the port view uses 0.
    const auto digit = [&andx](int i) { return i < andx.size() ? andx.at(i).digitValue() : -1; };
    if (sKey == u"SIM")
        showSim(digit(0), digit(1), digit(2));
    else if (sKey == u"SMM")
        showSlot(andx);
}

void SimSettingsView::showSim(int slave, int module, int sim) {
    const SimRecord* record = m_model.sim(slave, module, sim);
    const PortRecord* port = m_model.port(slave, module);
    // Both the SIM and its port must exist. Otherwise nothing changes, m_sim included, though
    // m_kind is already set.
    if (!record || !port)
        return;
    m_sim = {slave, module, sim};
    clearSimBoxes();
    m_heading->setText(QStringLiteral("Port ") + QString::number(portIndex(slave, module)) +
                       QStringLiteral(", SIM ") + QString::number(sim) + QStringLiteral(" Setting"));
    const bool siemens = port->makerFlag == u"1";
    // Forced includes are recomputed for each SIM, so boxes hidden for a WaveCom port do not count
    // for a Siemens one.
    m_forcedInclude = {};
    // A SIM view shows that SIM's own values in every box, shown or not.
    setBcchControlsVisible(!siemens);
    m_netId->show();
    m_netIdLabel->show();
    // On Siemens the mode buttons are hidden, boxes 3 and 4 are shown, and the raw values load as
    // stored. On other ports boxes 3 and 4 are ticked, hidden and forced, so form() counts them
    // although they are hidden.
    if (siemens) {
        m_include[3]->show();
        m_include[4]->show();
        m_lock->setText(record->bcchLock);
        m_rssi->setCurrentIndex(record->rssiIndex.isEmpty() ? -1 : int(leadingNumber(record->rssiIndex)));
        m_timer->setText(record->bcchTimer);
        m_netId->setText(record->operatorId);
        m_netId->setEnabled(true);
    } else {
        for (int i : {3, 4}) {
            m_include[std::size_t(i)]->setChecked(true);
            m_include[std::size_t(i)]->hide();
            m_forcedInclude[std::size_t(i)] = true;
        }
        // Any non-zero operator ID, RSSI or timer means random (1). Else a non-zero lock means
        // lock (0), and else auto (2). For example, 0, 0, 0 with a lock of 512 gives mode 0.
        const bool random = leadingNumber(record->operatorId) != 0 || leadingNumber(record->rssiIndex) != 0 ||
                            leadingNumber(record->bcchTimer) != 0;
        const int mode = random ? 1 : leadingNumber(record->bcchLock) != 0 ? 0 : 2;
        // setChecked on a button already checked emits no toggled, so onBcchMode is called
        // directly to redo the greying. Its text resets are overwritten just below.
        if (m_bcchMode[std::size_t(mode)]->isChecked())
            onBcchMode(mode);
        else
            m_bcchMode[std::size_t(mode)]->setChecked(true);
        m_lock->setText(record->bcchLock);
        m_rssi->setCurrentIndex(int(leadingNumber(record->rssiIndex)));
        m_timer->setText(record->bcchTimer);
        m_netId->setText(record->operatorId);
    }
    // setChecked emits no clicked, so onDayExcluded does not run and the day boxes keep their
    // enabled state until onRowToggled.
    for (QCheckBox* box : m_dayExcluded)
        box->setChecked(false);
    for (std::size_t r = 0; r < 4; ++r) {
        bool anyDay = false;
        for (std::size_t d = 0; d < 7; ++d)
            anyDay = anyDay || record->dayFlags[r][d] == u"1";
        // A row is in use only with a used interval and at least one day flag of "1".
        const bool inUse = !isEmptyInterval(record->fromTime[r], record->toTime[r]) && anyDay;
        m_rowEnabled[r]->setChecked(inUse);
        // onRowToggled sets the enabled state. The lines after it overwrite its default times and
        // ticks with the stored ones, so an unused row shows what the record holds.
        onRowToggled(int(r));
        m_from[r]->setText(record->fromTime[r]);
        m_to[r]->setText(record->toTime[r]);
        for (std::size_t d = 0; d < 7; ++d)
            m_days[r][d]->setChecked(record->dayFlags[r][d] == u"1");
    }
    m_predial->setText(record->predial);
    m_pin->setText(record->pin);
    bool numeric = false;
    // A caller ID that is not numeric gives no selection.
    const int callerId = record->callerId.toInt(&numeric);
    m_callerId->setCurrentIndex(numeric ? callerId : -1);
    m_callMinutes->setText(QString::number(leadingNumber(record->callMinutes)));

    for (QWidget* control :
         std::initializer_list<QWidget*>{m_predial, m_pin, m_callerId, m_lock, m_rssi, m_timer, m_netId})
        m_marker->setReference(control);
    for (std::size_t r = 0; r < 4; ++r) {
        m_marker->setReference(m_rowEnabled[r]);
        m_marker->setReference(m_from[r]);
        m_marker->setReference(m_to[r]);
        for (QCheckBox* day : m_days[r])
            m_marker->setReference(day);
    }
}

// For example, digits "034" give group 3 from the first two digits and SIM "4" from the third.
// m_sim is zeroed, and with kind SMM, onRowToggled finds no record.
void SimSettingsView::showSlot(const QString& digits) {
    m_sim = {0, 0, 0};
    m_forcedInclude = {};
    clearSimBoxes();
    // Each member keeps its own predial and PIN: the boxes take no group value.
    m_predial->setEnabled(false);
    m_pin->setEnabled(false);
    QString heading = QStringLiteral("Groups ") + QString::number(digits.left(2).toInt()) +
                      QStringLiteral(" Sim ") + digits.mid(2, 1) + QStringLiteral(" - Ports : ");
    for (const QString& number : m_ports.groupPortNumbers(digits.left(2)))
        heading += number + QStringLiteral(", ");
    m_heading->setText(heading + QStringLiteral(" Setting"));
    // Only what applies to every member is offered; hidden values are not written.
    setBcchControlsVisible(false);
    m_lock->clear();
    m_rssi->setCurrentIndex(-1);
    m_timer->clear();
    m_netId->clear();
    m_netId->setEnabled(true);
    m_netId->show();
    m_netIdLabel->show();
    // Every include box is shown again, undoing any hiding left by a WaveCom SIM.
    for (QCheckBox* box : m_include)
        box->show();
}

// Only the times are written; enable boxes and day ticks are untouched.
void SimSettingsView::showTimeRows(const std::array<SimTimeRow, 4>& rows) {
    for (std::size_t r = 0; r < 4; ++r) {
        m_from[r]->setText(rows[r].from);
        m_to[r]->setText(rows[r].to);
    }
}

// A forced include counts while hidden. RSSI and caller ID can be -1 when nothing is selected.
SimForm SimSettingsView::form() const {
    SimForm f;
    for (std::size_t i = 0; i < m_include.size(); ++i)
        f.include[i] = m_include[i]->isChecked() && (!m_include[i]->isHidden() || m_forcedInclude[i]);
    f.predial = m_predial->text();
    f.pin = m_pin->text();
    f.callerId = m_callerId->currentIndex();
    f.callMinutes = m_callMinutes->text();
    f.bcchLock = m_lock->text();
    f.rssiIndex = m_rssi->currentIndex();
    f.bcchTimer = m_timer->text();
    f.operatorId = m_netId->text();
    for (std::size_t r = 0; r < 4; ++r) {
        f.rows[r].from = m_from[r]->text();
        f.rows[r].to = m_to[r]->text();
        for (std::size_t d = 0; d < 7; ++d)
            f.rows[r].days[d] = m_days[r][d]->isChecked();
    }
    return f;
}
