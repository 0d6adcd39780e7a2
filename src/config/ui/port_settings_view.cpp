/*
 * Builds and drives the port settings panel: a grid of digit, timer and choice fields with include
 * boxes, two alternative pairs of volume sliders, and a Refresh button. ShowData stores the kind
 * and dispatches. ERR clears the fields and forbids writing, MOD and CDM fill the fields from the
 * model's record of one port, and MDD sets the view up for a group write. After a port is filled,
 * each watched control's value is handed to the ChangeMarker as its reference. A model change to
 * the shown port is redrawn inside the marker's rebase, and a model reset redraws it. form() reads
 * the controls back for the editor.
 */
#include "port_settings_view.h"
#include "config/ui/page_widgets.h"

#include "config/port_editor.h"
#include "link/message_grammar.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "widgets/change_marker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using pagewidgets::lineEdit;
using pagewidgets::named;
using pagewidgets::safeField;

namespace {

// Writes back, as plain decimal text, the number leadingNumber takes from the start of the stored
// value.
QString numberText(const QString& value) {
    return QString::number(leadingNumber(value));
}

// The slider's captions, one under each tick: the first at the left end, the
// last at the right end, the others spread evenly between them.
QWidget* tickCaptions(QWidget* parent, const QString& captions) {
    auto* row = new QWidget(parent);
    row->setAccessibleName(captions + QStringLiteral(" dB"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Captions are split on spaces with empty parts skipped, so the doubled spaces only pad the
    // source. For example, "-3 -2 -1  0 +1 +2 +3" gives seven marks, with a stretch between each
    // pair and " dB" added to the last, "+3".
    const QStringList marks = captions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < marks.size(); ++i) {
        if (i > 0)
            layout->addStretch(1);
        const bool last = i == marks.size() - 1;
        layout->addWidget(new QLabel(last ? marks[i] + QStringLiteral(" dB") : marks[i], row));
    }
    return row;
}

// The frame is named framRX_TX_ plus the index. The sliders run from 0 to top in steps of one tick
// and are handed back through tx and rx.
QFrame* volumeFrame(QWidget* parent, int index, const QString& txCaptions, const QString& rxCaptions, int top,
                    QSlider** tx, QSlider** rx, const QString& txName, const QString& rxName) {
    auto* frame = named(new QFrame(parent), QStringLiteral("framRX_TX_%1").arg(index));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto slider = [&](const QString& name) {
        auto* s = named(new QSlider(Qt::Horizontal, frame), name);
        s->setRange(0, top);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(1);
        return s;
    };
    *tx = slider(txName);
    *rx = slider(rxName);
    // Each slider shows the level it stands at beside it.
    const auto valueLabel = [frame](QSlider* s, const QString& captions) {
        auto* label =
            named(new QLabel(frame), QStringLiteral("lbl") + s->objectName() + QStringLiteral("Value"));
        const QStringList marks = captions.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The slider value indexes the caption list. For example, WaveCom TX at 3 shows marks[3],
        // "0 dB". A value outside the list falls back to the bare number.
        const auto show = [label, marks](int value) {
            label->setText((value >= 0 && value < marks.size() ? marks[value] : QString::number(value)) +
                           QStringLiteral(" dB"));
        };
        QObject::connect(s, &QSlider::valueChanged, label, show);
        show(s->value());
        // The width is reserved for the widest expected text, so the grid does not shift as the
        // value changes.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-00 dB")));
        return label;
    };
    grid->addWidget(new QLabel(QStringLiteral("TX vol."), frame), 0, 0);
    grid->addWidget(*tx, 0, 1);
    grid->addWidget(valueLabel(*tx, txCaptions), 0, 2);
    grid->addWidget(tickCaptions(frame, txCaptions), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("RX vol."), frame), 2, 0);
    grid->addWidget(*rx, 2, 1);
    grid->addWidget(valueLabel(*rx, rxCaptions), 2, 2);
    grid->addWidget(tickCaptions(frame, rxCaptions), 3, 1);
    return frame;
}

} // namespace

// build() must run before ShowData, which touches every control. The first ShowData puts the view
// in the missing-port state for slave 1, module 1.
PortSettingsView::PortSettingsView(GatewayModel& model, PortEditor& editor, QWidget* parent)
    : QWidget(parent), m_model(model), m_editor(editor), m_marker(new ChangeMarker(this)) {
    setObjectName(QStringLiteral("portSettingsView"));
    build();
    ShowData(QStringLiteral("ERR"), QStringLiteral("11"));
    connect(&m_model, &GatewayModel::portChanged, this, &PortSettingsView::followModel);
    // The refused field comes as an object name looked up among this view's children. An unknown
    // name gives null, which markRefused ignores.
    connect(&m_editor, &PortEditor::fieldRefused, this,
            [this](const QString& name) { pagewidgets::markRefused(findChild<QWidget*>(name)); });
    // A new connection: the port shown shows nothing of the gateway before.
    connect(&m_model, &GatewayModel::modelReset, this, [this] {
        // Only a port view is redrawn on reset; a group or error view is left as it is.
        if (m_kind != u"MOD" && m_kind != u"CDM")
            return;
        m_marker->clearAll();
        showPort(m_kind, m_slave, m_module);
    });
}

void PortSettingsView::followModel(int slave, int module) {
    // Only a change to the very port on show is redrawn, and the redraw runs inside the marker's
    // rebase.
    if ((m_kind == u"MOD" || m_kind == u"CDM") && slave == m_slave && module == m_module)
        m_marker->rebase([&] { showPort(m_kind, slave, module); });
}

void PortSettingsView::build() {
    auto* layout = new QVBoxLayout(this);
    m_heading = named(new QLabel(this), QStringLiteral("lblModCaption"));
    QFont headingFont = m_heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    headingFont.setBold(true);
    m_heading->setFont(headingFont);
    layout->addWidget(m_heading);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    int row = 0;
    // Makes the box chkIncGrpMod_i, ticked by default, and stores it at index i. Indices 0 to 4, 6
    // and 7 go into grid rows and 5 into the volume row, so all eight slots get a box.
    const auto include = [this](int i) {
        auto* box = named(new QCheckBox(this), QStringLiteral("chkIncGrpMod_%1").arg(i));
        box->setChecked(true);
        box->setToolTip(QStringLiteral("Include to write group"));
        m_include[std::size_t(i)] = box;
        return box;
    };
    // A row given no include box leaves column 0 empty, and captionIncludeBoxes then skips that
    // row.
    const auto addRow = [&](QLabel* label, QWidget* control, QCheckBox* box) {
        if (box)
            grid->addWidget(box, row, 0);
        grid->addWidget(label, row, 1);
        grid->addWidget(control, row, 2);
        ++row;
    };

    m_cdmaLabel = new QLabel(QStringLiteral("CDMA Phone number "), this);
    m_cdmaNumber = lineEdit(this, QStringLiteral("txtCdmaNumber"));
    m_cdmaNumber->setReadOnly(true);
    addRow(m_cdmaLabel, m_cdmaNumber, nullptr);
    m_minDigits = lineEdit(this, QStringLiteral("TxtMinDigits"));
    addRow(new QLabel(QStringLiteral("Min. Digits (Between 2-7)"), this), m_minDigits, include(0));
    m_maxDigits = lineEdit(this, QStringLiteral("TxtMaxDigits"));
    addRow(new QLabel(QStringLiteral("Max. Digits (Between 5-32)"), this), m_maxDigits, include(1));
    m_pause = lineEdit(this, QStringLiteral("TxtIntDigPause"));
    addRow(new QLabel(QStringLiteral("Inter digit pause (Between 1-200)"), this), m_pause, include(2));
    m_sendComplete = named(new QComboBox(this), QStringLiteral("CmbSendComplete"));
    m_sendComplete->addItems({QStringLiteral("OMIT"), QStringLiteral("HASH")});
    addRow(new QLabel(QStringLiteral("Send complete (Choose from list)"), this), m_sendComplete, include(3));
    m_relaxTime = named(new QComboBox(this), QStringLiteral("cmbRelaxTime"));
    // showPort selects these items with findText on the stored text, so a stored value not in the
    // list leaves no selection.
    m_relaxTime->addItems({"0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4", "4.5", "5"});
    addRow(new QLabel(QStringLiteral("Intercall Timer ( in Second ) "), this), m_relaxTime, include(4));
    m_noRegLabel = new QLabel(QStringLiteral("No REG Timer (60-255),0 =disable"), this);
    m_noRegTimer = lineEdit(this, QStringLiteral("txtNoRegTimer"));
    addRow(m_noRegLabel, m_noRegTimer, include(6));
    m_audioLabel = new QLabel(QStringLiteral("Audio mode"), this);
    m_audio = named(new QComboBox(this), QStringLiteral("cmbAUDIO"));
    m_audio->addItems({QStringLiteral("Audio mode 2"), QStringLiteral("Audio mode 6")});
    addRow(m_audioLabel, m_audio, include(7));
    m_comfortLabel = new QLabel(QStringLiteral("Comfort tone"), this);
    m_comfort = named(new QComboBox(this), QStringLiteral("cmbID_LCR"));
    m_comfort->addItems({QStringLiteral("Disable"), QStringLiteral("Enable")});
    addRow(m_comfortLabel, m_comfort, nullptr);

    auto* volumes = new QHBoxLayout;
    volumes->addWidget(include(5), 0, Qt::AlignTop);
    // The WaveCom sliders run 0 to 6 under seven captions and the Siemens sliders 0 to 4 under
    // five, so each position indexes its caption directly.
    m_volumeFrames[0] =
        volumeFrame(this, 0, QStringLiteral("-3 -2 -1  0 +1 +2 +3"), QStringLiteral("-6 -4 -2  0 +2 +4 +6"),
                    6, &m_txWaveCom, &m_rxWaveCom, QStringLiteral("SldTXvol"), QStringLiteral("SldRXvol"));
    m_volumeFrames[1] = volumeFrame(this, 1, QStringLiteral("-25  -20  -15  -10  +3"),
                                    QStringLiteral("-25  -20   -15   -10  -3"), 4, &m_txSiemens, &m_rxSiemens,
                                    QStringLiteral("SldTX_SE"), QStringLiteral("SldRX_SE"));
    volumes->addWidget(m_volumeFrames[0], 1);
    volumes->addWidget(m_volumeFrames[1], 1);
    layout->addLayout(volumes);

    m_dayRestore = lineEdit(this, QStringLiteral("TxtDayRestore"));
    m_dayRestore->hide(); // "Day of restore call limit (Between 1-250)": never visible

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Module Name: "), this));
    m_moduleType = named(new QLabel(this), QStringLiteral("lblModuleType"));
    bottom->addWidget(m_moduleType, 1);
    m_refresh = named(new QPushButton(QStringLiteral("Refresh"), this), QStringLiteral("cmdModRefresh"));
    bottom->addWidget(m_refresh);
    layout->addLayout(bottom);
    layout->addStretch();
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_editor.refresh(); });

    // This list must match the one in markReferences, or a control is watched without a reference
    // (or the reverse).
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_minDigits, m_maxDigits, m_pause, m_sendComplete, m_relaxTime, m_noRegTimer, m_audio, m_comfort,
             m_txWaveCom, m_rxWaveCom, m_txSiemens, m_rxSiemens})
        m_marker->watch(control);
    // This runs after the grid is complete. Box 5 sits in the volume row, not the grid, and keeps
    // its short tooltip.
    pagewidgets::captionIncludeBoxes(grid);
}

void PortSettingsView::setHeading(const QString& text, bool red) {
    m_heading->setText(text);
    QPalette palette = m_heading->palette();
    palette.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    m_heading->setPalette(palette);
}

// The signal is emitted on every call, even when the value does not change, so the button's state
// is always reasserted.
void PortSettingsView::setWriteAllowed(bool allowed) {
    m_writeAllowed = allowed;
    emit writeAllowedChanged(allowed);
}

void PortSettingsView::clearValues() {
    for (QLineEdit* edit : {m_dayRestore, m_minDigits, m_maxDigits, m_pause, m_noRegTimer, m_cdmaNumber})
        edit->clear();
    // Centres the sliders: 3 of 0 to 6 shows "0", and 2 of 0 to 4 shows "-15" on the Siemens
    // captions.
    m_txWaveCom->setValue(3);
    m_rxWaveCom->setValue(3);
    m_txSiemens->setValue(2);
    m_rxSiemens->setValue(2);
    m_sendComplete->setCurrentIndex(0);
}

// Shared state is reset first: the heading turns black but keeps its text, writing is allowed, and
// the audio and comfort rows are hidden. Each branch below then shows what its kind needs.
void PortSettingsView::ShowData(const QString& sKey, const QString& andx) {
    m_kind = sKey;
    m_marker->clearAll();
    setHeading(m_heading->text(), false);
    setWriteAllowed(true);
    m_include[7]->hide();
    m_audio->hide();
    m_comfort->hide();
    m_audioLabel->hide();
    m_comfortLabel->hide();
    // For example, address "12" gives slave 1 and module 2. A missing digit gives 0, and a
    // character that is not a digit gives -1 from digitValue.
    const int slave = andx.size() > 0 ? andx.at(0).digitValue() : 0;
    const int module = andx.size() > 1 ? andx.at(1).digitValue() : 0;
    if (sKey == u"ERR") {
        // A missing port shows nothing of another port.
        clearValues();
        m_moduleType->clear();
        m_cdmaLabel->hide();
        m_cdmaNumber->hide();
        for (QWidget* part :
             std::initializer_list<QWidget*>{m_volumeFrames[0], m_volumeFrames[1], m_include[5], m_include[6],
                                             m_noRegLabel, m_noRegTimer})
            part->hide();
        // Nothing read yet (no gateway has told whether the port has a module): not a missing port.
        const bool unread = m_model.moduleType(slave, module).isEmpty();
        // The heading turns red only for "Port not found". A port that has not been read yet keeps
        // black text.
        setHeading(QStringLiteral("Port ") + QString::number(portIndex(slave, module)) +
                       (unread ? QStringLiteral(": not connected") : QStringLiteral(": Port not found")),
                   !unread);
        setWriteAllowed(false);
    } else if (sKey == u"MOD" || sKey == u"CDM") {
        showPort(sKey, slave, module);
    } else if (sKey == u"MDD") {
        showGroup(andx);
    }
}

// Without a record, the fields, m_slave and m_module keep whatever ShowData left in them.
void PortSettingsView::showPort(const QString& kind, int slave, int module) {
    Q_UNUSED(kind);
    const PortRecord* record = m_model.port(slave, module);
    if (!record)
        return;
    m_slave = slave;
    m_module = module;
    const int n = portIndex(slave, module);
    m_include[5]->show();
    clearValues();
    // The CDMA layout follows the record's module type, not the kind passed in, which is unused.
    const bool cdma = record->moduleType == u"CDM";
    m_cdmaLabel->setVisible(cdma);
    m_cdmaNumber->setVisible(cdma);
    if (cdma) {
        m_cdmaNumber->setText(record->cdmaNumber);
        setHeading(QStringLiteral("CDMA Port ") + QString::number(n) + QStringLiteral(" Setting"), false);
    } else {
        setHeading(QStringLiteral("GSM Port ") + QString::number(n) + QStringLiteral(" Setting"), false);
    }
    // A maker flag of "1" selects the Siemens layout: the no-registration timer, the audio and
    // comfort rows, and the Siemens slider pair.
    const bool siemens = record->makerFlag == u"1";
    m_include[6]->setVisible(siemens);
    m_noRegLabel->setVisible(siemens);
    m_noRegTimer->setVisible(siemens);
    m_volumeFrames[0]->setVisible(!siemens);
    m_volumeFrames[1]->setVisible(siemens);
    if (siemens) {
        m_include[7]->show();
        m_audio->show();
        m_comfort->show();
        m_audioLabel->show();
        m_comfortLabel->show();
        m_moduleType->setText(QStringLiteral("Siemens"));
        // Siemens positions are stored reversed. A stored 0 puts the slider at 4 and a stored 4
        // puts it at 0.
        m_txSiemens->setValue(4 - int(leadingNumber(record->txVolume)));
        m_rxSiemens->setValue(4 - int(leadingNumber(record->rxVolume)));
    } else {
        m_moduleType->setText(QStringLiteral("WaveCom"));
        m_txWaveCom->setValue(int(leadingNumber(record->txVolume)));
        m_rxWaveCom->setValue(int(leadingNumber(record->rxVolume)));
    }
    // The layout and sliders above already follow the record, but the text fields keep the blanks
    // clearValues left. The references are still taken, so they record these blanks.
    if (!m_model.isPortRead(slave, module)) {
        // Not read on this connection: the boxes stay empty until it is.
        m_moduleType->clear();
        markReferences();
        return;
    }
    m_noRegTimer->setText(numberText(record->noRegTimer));
    m_dayRestore->setText(numberText(record->restoreDay));
    m_minDigits->setText(numberText(record->minDigits));
    m_maxDigits->setText(numberText(record->maxDigits));
    m_pause->setText(numberText(record->interDigitPause));
    // An empty value leaves no selection. Otherwise the number is the index: 0 is OMIT and 1 is
    // HASH.
    m_sendComplete->setCurrentIndex(
        record->sendComplete.isEmpty() ? -1 : int(leadingNumber(record->sendComplete)));
    m_relaxTime->setCurrentIndex(m_relaxTime->findText(record->relaxTime));
    // Bit 0 selects the comfort tone (0 is Disable, 1 is Enable). Bit 1 set selects "Audio mode 2"
    // and clear selects "Audio mode 6". For example, 3 gives Enable and mode 2.
    const long long audio = leadingNumber(record->audioBits);
    m_comfort->setCurrentIndex(int(audio & 1));
    m_audio->setCurrentIndex((audio & 2) ? 0 : 1);
    markReferences();
}

void PortSettingsView::markReferences() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_minDigits, m_maxDigits, m_pause, m_sendComplete, m_relaxTime, m_noRegTimer, m_audio, m_comfort,
             m_txWaveCom, m_rxWaveCom, m_txSiemens, m_rxSiemens})
        m_marker->setReference(control);
}

// m_slave and m_module are left alone, so a model change to the last port shown is still redrawn
// only while a port kind is on show.
void PortSettingsView::showGroup(const QString& digits) {
    m_moduleType->clear();
    m_volumeFrames[0]->hide();
    m_volumeFrames[1]->hide();
    m_include[5]->hide();
    m_cdmaLabel->hide();
    m_cdmaNumber->hide();
    clearValues();
    // The no-registration timer goes to the Siemens members; left empty it changes nothing.
    m_include[6]->show();
    m_noRegLabel->show();
    m_noRegTimer->show();
    // No interval is chosen, so form() gives a null relax time for the group.
    m_relaxTime->setCurrentIndex(-1);
    // For example, digits "03" give "Groups 3". Each port number from the editor is followed by ",
    // ".
    QString heading =
        QStringLiteral("Groups ") + QString::number(digits.toInt()) + QStringLiteral(" Ports: ");
    for (const QString& number : m_editor.groupPortNumbers(digits))
        heading += number + QStringLiteral(", ");
    setHeading(heading + QStringLiteral(" Setting"), false);
}

// A hidden include box counts as unticked here, whatever its check state. Send complete can be -1
// when nothing is selected.
PortForm PortSettingsView::form() const {
    PortForm f;
    for (std::size_t i = 0; i < m_include.size(); ++i)
        f.include[i] = m_include[i]->isChecked() && !m_include[i]->isHidden();
    f.noRegTimer = m_noRegTimer->text();
    f.dayRestore = m_dayRestore->text();
    f.txPosition = m_txWaveCom->value();
    f.rxPosition = m_rxWaveCom->value();
    f.txSiemens = m_txSiemens->value();
    f.rxSiemens = m_rxSiemens->value();
    f.minDigits = m_minDigits->text();
    f.maxDigits = m_maxDigits->text();
    f.pause = m_pause->text();
    f.sendComplete = m_sendComplete->currentIndex();
    f.relaxTime = m_relaxTime->currentIndex() < 0 ? QString() : m_relaxTime->currentText();
    f.comfortTone = m_comfort->currentIndex();
    f.audioMode = m_audio->currentIndex();
    return f;
}
