/*
 * Builds the allocation page and keeps it in step with an AllocationSettings object. Signals from
 * the settings push values into the widgets. Refresh, Write and the show event call back into the
 * settings, and Write sends a controls() snapshot. Each port row's B-channel and stock tags live
 * in m_bchTags and m_stockTags rather than in widgets; showTags renders them into the labels.
 * Dragging one label onto another moves a tag through allocation::dropBChannel. The prefix boxes
 * are indexed 1 to 8, and box 0 stays hidden.
 */
#include "allocation_page.h"
#include "config/ui/page_widgets.h"

#include "seams/prompter.h"
#include "widgets/editable_grid.h"

#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

using allocation::Slot;

using pagewidgets::lineEdit;
using pagewidgets::markRefused;
using pagewidgets::named;
using pagewidgets::safeField;

namespace {

// The drag payload format is "slot,row". Only BChannelLabel accepts it, so tags move only between
// these labels.
const char* kMime = "application/x-halyard-bchannel";

} // namespace

// Each label records its slot kind and row, so a drop can report both the source and the target.
BChannelLabel::BChannelLabel(Slot slot, int row, QWidget* parent) : QLabel(parent), m_slot(slot), m_row(row) {
    setAcceptDrops(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setMinimumWidth(90);
    setAlignment(Qt::AlignCenter);
}

void BChannelLabel::mousePressEvent(QMouseEvent* event) {
    // An empty label carries no tag, so it cannot start a drag.
    if (event->button() != Qt::LeftButton || text().isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMime),
                  QByteArray::number(int(m_slot)) + ',' + QByteArray::number(m_row));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec runs until the drop ends. The move itself happens in the target's dropped handler, not
    // here.
    drag->exec(Qt::MoveAction);
}

void BChannelLabel::dragEnterEvent(QDragEnterEvent* event) {
    // Drags in any other format are not accepted, so they cannot land on a label.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMime)))
        event->acceptProposedAction();
}

void BChannelLabel::dropEvent(QDropEvent* event) {
    const QList<QByteArray> parts = event->mimeData()->data(QString::fromLatin1(kMime)).split(',');
    // A payload without exactly two parts is ignored, and the drop is not accepted.
    if (parts.size() != 2)
        return;
    event->acceptProposedAction();
    // Only the two ends are reported; AllocationPage::moveBChannel decides whether the move is
    // allowed.
    emit dropped(Slot(parts[0].toInt()), parts[1].toInt(), m_slot, m_row);
}

AllocationPage::AllocationPage(allocation::AllocationSettings& settings, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_prompter(prompter) {
    setObjectName(QStringLiteral("AllocationPage"));
    // build must run before the connections below, because they use m_waiting and the widget
    // arrays that build creates.
    build();
    connect(&m_settings, &allocation::AllocationSettings::modeChanged, this, &AllocationPage::setMode);
    connect(&m_settings, &allocation::AllocationSettings::waitingTimeChanged, m_waiting, &QLineEdit::setText);
    connect(&m_settings, &allocation::AllocationSettings::portChanged, this, &AllocationPage::setPort);
    connect(&m_settings, &allocation::AllocationSettings::bChannelChanged, this,
            [this](int row, const allocation::Controls::BChannel& channel) {
                // row indexes the two-element port and channel arrays directly.
                m_channelChecks[std::size_t(row)]->setChecked(channel.enabled);
                m_numbers[std::size_t(row)]->setText(channel.number);
            });
    connect(&m_settings, &allocation::AllocationSettings::prefixesChanged, this,
            [this](int line, const QStringList& prefixes) {
                for (int p = 1; p <= 4; ++p)
                    m_prefixes[std::size_t((line - 1) * 4 + p)]->setText(prefixes.value(p - 1));
            });
    connect(&m_settings, &allocation::AllocationSettings::showRequested, this,
            [this] { setControls(m_settings.show(controls())); });
    connect(&m_settings, &allocation::AllocationSettings::cleared, this, &AllocationPage::clearAll);
    connect(&m_settings, &allocation::AllocationSettings::fieldRefused, this,
            [this](const QString& name, int row, int column) {
                // named() sets the object names that this findChild lookup uses to find the
                // refused widget.
                markRefused(findChild<QWidget*>(name), row, column);
            });
}

void AllocationPage::clearAll() {
    for (QRadioButton* mode : m_modes) {
        // Auto-exclusive buttons cannot all be unchecked otherwise.
        mode->setAutoExclusive(false);
        mode->setChecked(false);
        mode->setAutoExclusive(true);
        mode->setEnabled(true);
    }
    // Prefix boxes, tags and group fields are all emptied, and showTags then blanks both label
    // columns.
    m_byPrefixes->setChecked(false);
    m_waiting->clear();
    for (std::size_t i = 0; i < 2; ++i) {
        m_portChecks[i]->setChecked(false);
        m_bchTags[i].clear();
        m_stockTags[i].clear();
        m_groups[i]->clear();
        m_channelChecks[i]->setChecked(false);
        m_numbers[i]->clear();
    }
    m_allPorts->setChecked(false);
    m_allChannels->setChecked(false);
    for (QLineEdit* prefix : m_prefixes)
        prefix->clear();
    showTags();
}

void AllocationPage::build() {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildPorts(), 0, 0);
    layout->addWidget(buildBChannels(), 0, 1);
    layout->addWidget(buildNumberModification(), 1, 0);
    layout->addWidget(buildPrefixes(), 1, 1);
    layout->addWidget(buildMode(), 2, 0);
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->addStretch();
    // Buttons get object names too, so a refusal can point at them by name like any other control.
    auto* refresh = named(new QPushButton(QStringLiteral("Refresh"), buttons), "cmdTSLRefresh");
    auto* write = named(new QPushButton(QStringLiteral("Write Data"), buttons), "cmdTSLWrite_PRT");
    row->addWidget(refresh);
    row->addWidget(write);
    layout->addWidget(buttons, 2, 1);
    connect(refresh, &QPushButton::clicked, this, [this] { m_settings.refresh(); });
    // Write sends a snapshot of the widgets and tags taken at the moment of the click.
    connect(write, &QPushButton::clicked, this, [this] { m_settings.write(controls()); });
}

QWidget* AllocationPage::buildPorts() {
    auto* box = named(new QGroupBox(QStringLiteral("Port/Prefixes Setting")), "framTSLPort");
    auto* grid = new QGridLayout(box);
    m_allPorts = named(new QCheckBox(QStringLiteral("Port number"), box), "chkTSLAllPort");
    grid->addWidget(m_allPorts, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("B-Channel"), box), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("prefix"), box), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Stock"), box), 0, 3);
    for (int i = 0; i < 2; ++i) {
        const auto index = std::size_t(i);
        m_portChecks[index] = named(new QCheckBox(QStringLiteral("Port #%1").arg(i + 1), box),
                                    QStringLiteral("chkTSLPort_%1").arg(i));
        m_bchLabels[index] =
            named(new BChannelLabel(Slot::PortLabel, i, box), QStringLiteral("lblTSLBch_%1").arg(i));
        // The tooltip gives the accepted group values: 0, 1 or 2.
        m_groups[index] = safeField(box, QStringLiteral("txtTSLPRF_%1").arg(i), 1);
        m_groups[index]->setMaximumWidth(40);
        m_groups[index]->setToolTip(QStringLiteral("Prefix group: 0 (none), 1 or 2"));
        m_stockLabels[index] =
            named(new BChannelLabel(Slot::Stock, i, box), QStringLiteral("lblTSLStock_%1").arg(i));
        grid->addWidget(m_portChecks[index], i + 1, 0);
        grid->addWidget(m_bchLabels[index], i + 1, 1);
        grid->addWidget(m_groups[index], i + 1, 2);
        grid->addWidget(m_stockLabels[index], i + 1, 3);
        // Both labels of a row go to moveBChannel, so either column can be the source or the
        // target of a drag.
        for (BChannelLabel* label : {m_bchLabels[index], m_stockLabels[index]})
            connect(label, &BChannelLabel::dropped, this, &AllocationPage::moveBChannel);
    }
    grid->setRowStretch(3, 1);
    connect(m_allPorts, &QCheckBox::clicked, this, [this](bool on) {
        // Connected to clicked rather than toggled, so only an operator click ticks or clears
        // every port.
        for (QCheckBox* box : m_portChecks)
            box->setChecked(on);
    });
    return box;
}

QWidget* AllocationPage::buildBChannels() {
    auto* box = named(new QGroupBox(QStringLiteral("B-Ch Setting")), "framTSLBch");
    auto* grid = new QGridLayout(box);
    m_allChannels = named(new QCheckBox(QStringLiteral("B-Channel"), box), "chkTSLAllChannel");
    grid->addWidget(m_allChannels, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Local number"), box), 0, 1);
    for (int i = 0; i < 2; ++i) {
        const auto index = std::size_t(i);
        m_channelChecks[index] = named(new QCheckBox(box), QStringLiteral("chkTSLChannel_%1").arg(i));
        auto* caption = named(new QLabel(QStringLiteral("B-Ch #%1").arg(i + 1), box),
                              QStringLiteral("lblTSLBchNum_%1").arg(i));
        auto* row = new QHBoxLayout;
        row->addWidget(m_channelChecks[index]);
        row->addWidget(caption);
        grid->addLayout(row, i + 1, 0);
        m_numbers[index] = safeField(box, QStringLiteral("txtTSLNumber_%1").arg(i), 16);
        // The page filters these boxes to catch focus-out and warn about a duplicate number.
        m_numbers[index]->installEventFilter(this);
        grid->addWidget(m_numbers[index], i + 1, 1);
    }
    grid->setRowStretch(3, 1);
    connect(m_allChannels, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* box : m_channelChecks)
            box->setChecked(on);
    });
    return box;
}

QWidget* AllocationPage::buildPrefixes() {
    auto* box = named(new QGroupBox(QStringLiteral("Prefixes table")), "framTSLPrefixes");
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("No."), box), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Prefixes"), box), 0, 1, 1, 4);
    // Box 0 is the template the others were laid out from; it stays hidden.
    m_prefixes[0] = safeField(box, QStringLiteral("txtTSLGPR_0"), 8);
    // The hidden box 0 is still cleared by clearAll and clearPrefixes, but controls() never reads
    // it.
    m_prefixes[0]->hide();
    for (int line = 1; line <= 2; ++line) {
        grid->addWidget(
            named(new QLabel(QStringLiteral("%1.").arg(line), box), QStringLiteral("lblTSLGPR_%1").arg(line)),
            line, 0);
        for (int p = 1; p <= 4; ++p) {
            const int n = (line - 1) * 4 + p;
            auto* edit = safeField(box, QStringLiteral("txtTSLGPR_%1").arg(n), 8);
            // Odd-numbered boxes get the lighter shade, so neighbouring boxes alternate.
            const QColor shade = (n % 2) ? QColor(244, 243, 248) : QColor(234, 233, 242);
            edit->setStyleSheet(QStringLiteral("background-color: %1").arg(shade.name()));
            m_prefixes[std::size_t(n)] = edit;
            grid->addWidget(edit, line, p);
        }
    }
    auto* clear = named(new QPushButton(QStringLiteral("Clear Prefixes table"), box), "cmdTSLClearPRF");
    grid->addWidget(clear, 3, 3, 1, 2);
    grid->setRowStretch(4, 1);
    connect(clear, &QPushButton::clicked, this, &AllocationPage::clearPrefixes);
    return box;
}

QWidget* AllocationPage::buildNumberModification() {
    auto* box = named(new QGroupBox(QStringLiteral("Number Modification ")), "framTSLNumModif");
    auto* layout = new QVBoxLayout(box);
    m_numberGrid = named(new EditableGrid(box), "ucTslNumModif");
    // The grid works on the settings' own number-modification model, so edits reach the settings
    // without going through controls().
    m_numberGrid->setModel(&m_settings.numberModification());
    using Kind = EditableGrid::Column::Kind;
    m_numberGrid->setColumns({{Kind::Text, 30, false, 0},
                              {Kind::Text, 110, false, NumberModification::kMaxCellText},
                              {Kind::Text, 110, false, NumberModification::kMaxCellText}});
    // This leaves room for eight rows of 22 pixels plus 30: 206 pixels.
    m_numberGrid->setMinimumHeight(8 * 22 + 30);
    layout->addWidget(m_numberGrid);
    return box;
}

QWidget* AllocationPage::buildMode() {
    auto* box = named(new QGroupBox(QStringLiteral("Allocation Mode")), "framTSLMode");
    auto* grid = new QGridLayout(box);
    const char* captions[] = {"Static", "Cyclic", "Random"};
    for (int i = 0; i < 3; ++i) {
        m_modes[std::size_t(i)] = named(new QRadioButton(QString::fromLatin1(captions[i]), box),
                                        QStringLiteral("optTSLMode_%1").arg(i));
        grid->addWidget(m_modes[std::size_t(i)], 0, i);
    }
    m_byPrefixes = named(new QCheckBox(QStringLiteral("By Prefixes"), box), "chkTSLByPrefix");
    grid->addWidget(m_byPrefixes, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Waiting time of free port (0-250):"), box), 1, 0, 1, 2);
    m_waiting = safeField(box, QStringLiteral("txtWTP"), 3);
    m_waiting->setMaximumWidth(50);
    grid->addWidget(m_waiting, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral(" * 0.1 Sec"), box), 1, 3);
    connect(m_byPrefixes, &QCheckBox::clicked, this, &AllocationPage::onByPrefixes);
    return box;
}

void AllocationPage::onByPrefixes(bool on) {
    // By Prefixes cannot be combined with Static. If Static was chosen, Cyclic is selected
    // instead, and Static stays disabled while the box is ticked.
    if (on && m_modes[0]->isChecked())
        m_modes[1]->setChecked(true);
    m_modes[0]->setEnabled(!on);
}

void AllocationPage::setMode(const allocation::ModeSelectors& s) {
    m_byPrefixes->setChecked(s.byPrefixes);
    m_modes[0]->setEnabled(s.staticEnabled);
    // An out-of-range option such as -1 leaves the radio buttons as they were.
    if (s.option >= 0 && s.option < 3)
        m_modes[std::size_t(s.option)]->setChecked(true);
}

void AllocationPage::setPort(int row, const allocation::Controls::Port& port) {
    m_portChecks[std::size_t(row)]->setChecked(port.enabled);
    // This signal updates only the port's B-channel tag; the stock tag stays as it was.
    m_bchTags[std::size_t(row)] = port.bchTag;
    m_groups[std::size_t(row)]->setText(port.group);
    showTags();
}

void AllocationPage::showTags() {
    for (std::size_t i = 0; i < 2; ++i) {
        m_bchLabels[i]->setText(allocation::bChannelCaption(m_bchTags[i]));
        m_stockLabels[i]->setText(allocation::bChannelCaption(m_stockTags[i]));
    }
}

allocation::Controls AllocationPage::controls() const {
    allocation::Controls c;
    // The option stays -1 when no mode is checked, as after clearAll.
    c.mode.option = -1;
    for (int i = 0; i < 3; ++i)
        if (m_modes[std::size_t(i)]->isChecked())
            c.mode.option = i;
    c.mode.byPrefixes = m_byPrefixes->isChecked();
    // Static's enabled state is sent along, so the settings see the By Prefixes rule as the page
    // applies it.
    c.mode.staticEnabled = m_modes[0]->isEnabled();
    c.waitingTime = m_waiting->text();
    for (std::size_t i = 0; i < 2; ++i) {
        c.ports[i] = {m_portChecks[i]->isChecked(), m_bchTags[i], m_groups[i]->text(), m_stockTags[i]};
        c.bChannels[i] = {m_channelChecks[i]->isChecked(), m_numbers[i]->text()};
    }
    for (std::size_t n = 1; n <= 8; ++n)
        c.prefixes[n - 1] = m_prefixes[n]->text();
    return c;
}

void AllocationPage::setControls(const allocation::Controls& c) {
    setMode(c.mode);
    m_waiting->setText(c.waitingTime);
    for (std::size_t i = 0; i < 2; ++i) {
        m_portChecks[i]->setChecked(c.ports[i].enabled);
        m_bchTags[i] = c.ports[i].bchTag;
        m_stockTags[i] = c.ports[i].stockTag;
        m_groups[i]->setText(c.ports[i].group);
        m_channelChecks[i]->setChecked(c.bChannels[i].enabled);
        m_numbers[i]->setText(c.bChannels[i].number);
    }
    for (std::size_t n = 1; n <= 8; ++n)
        m_prefixes[n]->setText(c.prefixes[n - 1]);
    showTags();
}

bool AllocationPage::moveBChannel(Slot fromSlot, int fromRow, Slot toSlot, int toRow) {
    // The move works on a copy of the controls, so a refused drop changes nothing on the page.
    allocation::Controls c = controls();
    if (!allocation::dropBChannel(c, fromSlot, fromRow, toSlot, toRow))
        return false;
    // Only the tags are copied back. The other values in c are the page's own values already.
    for (std::size_t i = 0; i < 2; ++i) {
        m_bchTags[i] = c.ports[i].bchTag;
        m_stockTags[i] = c.ports[i].stockTag;
    }
    showTags();
    return true;
}

void AllocationPage::checkDuplicate(int row) {
    // The typed number is counted across all controls; a count above 1 means another row holds the
    // same number.
    const int count = allocation::countNumber(controls(), m_numbers[std::size_t(row)]->text());
    if (count > 1)
        m_prompter.ask(Prompt::info(QStringLiteral("Info."), allocation::duplicateText(count)));
}

void AllocationPage::clearPrefixes() {
    // The tables are cleared only when the callback answers Yes; any other answer keeps them.
    m_prompter.ask(Prompt::yesNo(QStringLiteral("Info"),
                                 QStringLiteral("Are you sure you want to clear all the prifixes table?"),
                                 Prompt::Icon::Information),
                   [this](Prompt::Button answer) {
                       if (answer != Prompt::Button::Yes)
                           return;
                       // This also clears the hidden box 0.
                       for (QLineEdit* edit : m_prefixes)
                           edit->clear();
                   });
}

bool AllocationPage::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        // Only focus-out on a number box triggers the check, and the event still goes on to the
        // base filter.
        if (watched == m_numbers[std::size_t(i)] && event->type() == QEvent::FocusOut)
            checkDuplicate(i);
    }
    return QWidget::eventFilter(watched, event);
}

void AllocationPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events, which come from the window system, are skipped; pageShown runs only
    // when the application itself shows the page.
    if (!event->spontaneous())
        m_settings.pageShown();
}
