/*
 * Builds the debug page's widgets and wires them to Diagnostics. build() creates each control
 * under an object name, and DebugPage finds them again by those names through child(). The
 * constructor and the connect methods dereference what child() finds, so the frame must already
 * hold the widgets that build() makes. Every file path the page needs, for saving, recording,
 * replaying or loading, comes from m_choose, a replaceable chooser that defaults to the shared
 * save and open dialogs.
 */
#include "debug_page.h"

#include "debug_log_view.h"
#include "diag/diagnostics.h"
#include "file_load_dialog.h"
#include "seams/app_paths.h"
#include "settings/history_list.h"
#include "widgets/file_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The object name is what DebugPage::child() looks the button up by later.
QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// The label is painted in the kind's colour on black, matching the text formats DebugLogView uses
// for the same kinds.
QLabel* swatch(QWidget* parent, const char* name, const char* caption, LogEntry::Kind kind) {
    const auto c = LogEntry::colour(kind);
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(
        QStringLiteral("QLabel { background: black; color: rgb(%1,%2,%3); padding: 1px 4px; }")
            .arg(c.red)
            .arg(c.green)
            .arg(c.blue));
    return label;
}

} // namespace

void DebugPage::build(QFrame* page) {
    auto* layout = new QVBoxLayout(page);
    auto* log = new QPlainTextEdit(page);
    log->setObjectName(QStringLiteral("txtBuf"));
    log->setReadOnly(true);
    layout->addWidget(log, 1);

    // Switches, filter mode, line limit and count.
    auto* switches = new QHBoxLayout;
    struct Switch {
        const char* name;
        const char* caption;
        bool ticked;
    };
    // These starting ticks reach the log when connectSwitches() reads each box once before
    // connecting it.
    const Switch boxes[] = {{"chkDBGEnableDbg", "Enable Debug", false},
                            {"chkDBGAnalyze", "Enable Analyze", true},
                            {"chkDBGEnableFilter", "Enable Filter", true},
                            {"chkDBGAddTime", "Add line time", false},
                            {"chkDBGShowSend", "Show send CMD", true}};
    for (const auto& [name, caption, ticked] : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), page);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(ticked);
        switches->addWidget(box);
    }
    switches->addStretch();
    layout->addLayout(switches);
    // The filter mode and the line limit on a row of their own, so a small screen needs no sideways scroll.
    auto* limits = new QHBoxLayout;
    auto* mode = new QGroupBox(QStringLiteral("Filter Mode"), page);
    mode->setObjectName(QStringLiteral("framDBGFilterMode"));
    auto* modeRow = new QHBoxLayout(mode);
    modeRow->setContentsMargins(4, 0, 4, 0);
    const char* modes[] = {"Normal", "Invert"};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(modes[i]), mode);
        // The names become optDBGFilter_0 and optDBGFilter_1; connectSwitches() treats the second
        // as Invert.
        option->setObjectName(QStringLiteral("optDBGFilter_%1").arg(i));
        option->setChecked(i == 0);
        modeRow->addWidget(option);
    }
    limits->addWidget(mode);
    limits->addStretch();
    limits->addWidget(new QLabel(QStringLiteral("Max lines"), page));
    auto* maxLines = new QLineEdit(QStringLiteral("2000"), page);
    maxLines->setObjectName(QStringLiteral("txtDBGMaxLines"));
    // Four characters cap what can be typed at 9999; the text goes to setMaxLinesText unchecked.
    maxLines->setMaxLength(4);
    // The box is wide enough for five digits plus a margin for its frame.
    maxLines->setMaximumWidth(maxLines->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    limits->addWidget(maxLines);
    limits->addWidget(new QLabel(QStringLiteral("Lines Count :"), page));
    auto* count = new QLabel(QStringLiteral("0"), page);
    count->setObjectName(QStringLiteral("lblDBGLineCount"));
    count->setMinimumWidth(50);
    limits->addWidget(count);
    layout->addLayout(limits);

    // Filter entry with its history, and the colour legend.
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Set Filter Like:"), page));
    auto* filter = new QComboBox(page);
    filter->setObjectName(QStringLiteral("txtDBGFilter"));
    filter->setEditable(true);
    filter->setMinimumWidth(260);
    // Typed text is not added to the list on Enter; reloadFilterHistory() refills the list from
    // the history file.
    filter->setInsertPolicy(QComboBox::NoInsert);
    filterRow->addWidget(filter, 1);
    button(page, filterRow, "cmdDBGSetFilter", "Set Filter");
    filterRow->addSpacing(20);
    filterRow->addWidget(swatch(page, "lblDBGColour_0", "Received", LogEntry::Kind::Received));
    filterRow->addWidget(swatch(page, "lblDBGColour_1", "Sent", LogEntry::Kind::Sent));
    filterRow->addWidget(swatch(page, "lblDBGColour_2", "Peer sent", LogEntry::Kind::PeerSent));
    layout->addLayout(filterRow);

    // Send line and its buttons.
    auto* sendRow = new QHBoxLayout;
    auto* send = new QLineEdit(page);
    send->setObjectName(QStringLiteral("txtDBGSend"));
    sendRow->addWidget(send, 1);
    auto* sendButton = button(page, sendRow, "cmdDBGSend", "SEND");
    // As the default button, SEND is the one Enter triggers in the page.
    sendButton->setDefault(true);
    button(page, sendRow, "cmdDBGAnalyze", "Analyze");
    button(page, sendRow, "cmdDBGBinary", "Binary");
    button(page, sendRow, "cmdDBGSearch", "Search");
    button(page, sendRow, "cmdDBGClear", "Clear Buffer");
    button(page, sendRow, "cmdDBGSave", "Save To File");
    layout->addLayout(sendRow);

    // Net forwarding, sessions, the loader.
    auto* lower = new QHBoxLayout;
    auto* forward = new QGroupBox(QStringLiteral("Net forwarding"), page);
    forward->setObjectName(QStringLiteral("framDBGNetForward"));
    auto* forwardRow = new QHBoxLayout(forward);
    forwardRow->addWidget(new QLabel(QStringLiteral("Listen Port"), forward));
    auto* port = new QLineEdit(forward);
    port->setObjectName(QStringLiteral("txtDBGPort"));
    port->setMaxLength(6);
    port->setMaximumWidth(70);
    forwardRow->addWidget(port);
    button(forward, forwardRow, "cmdDBGListenStart", "Start");
    auto* lamp = new QFrame(forward);
    lamp->setObjectName(QStringLiteral("shpDBG_LED"));
    // A 14-pixel square that showForwarding() rounds into a circle with a 7-pixel radius; it stays
    // hidden until the forwarder asks for it.
    lamp->setFixedSize(14, 14);
    lamp->hide();
    forwardRow->addWidget(lamp);
    auto* where = new QLabel(forward);
    where->setObjectName(QStringLiteral("lblDBGListenAt"));
    forwardRow->addWidget(where, 1);
    lower->addWidget(forward, 2);

    auto* session = new QGroupBox(QStringLiteral("Session"), page);
    session->setObjectName(QStringLiteral("framDBGSession"));
    auto* sessionRow = new QHBoxLayout(session);
    button(session, sessionRow, "cmdDBGRecord", "Record");
    button(session, sessionRow, "cmdDBGReplay", "Replay");
    auto* pace = new QCheckBox(QStringLiteral("Recorded pace"), session);
    pace->setObjectName(QStringLiteral("chkDBGReplayPace"));
    sessionRow->addWidget(pace);
    auto* replayed = new QLabel(session);
    replayed->setObjectName(QStringLiteral("lblDBGReplayProgress"));
    sessionRow->addWidget(replayed, 1);
    lower->addWidget(session, 1);

    auto* loaderRow = new QHBoxLayout;
    button(page, loaderRow, "cmdDBGFileLoad", "Write From file");
    lower->addLayout(loaderRow);
    layout->addLayout(lower);
}

template <class T> T* DebugPage::child(const char* name) const {
    // findChild searches all descendants by object name and gives null when no widget of that name
    // and type exists.
    return m_page->findChild<T*>(QString::fromLatin1(name));
}

DebugPage::DebugPage(QFrame* page, Diagnostics& diagnostics, const AppPaths& paths, QObject* parent)
    : QObject(parent), m_page(page), m_diag(diagnostics), m_paths(paths) {
    m_choose = [this](const QString& caption, const QString& filter, bool save) {
        // The suggested name depends on the caption text, so only a call captioned exactly "Save
        // To File" gets "debug.txt".
        const QString suggested =
            caption == QLatin1String("Save To File") ? QStringLiteral("debug.txt") : QString();
        return save ? filedialogs::saveFileName(m_page, caption, suggested, filter)
                    : filedialogs::openFileName(m_page, caption, filter);
    };
    m_view = new DebugLogView(child<QPlainTextEdit>("txtBuf"), m_diag.log(), this);
    m_fileLoad = new FileLoadDialog(m_diag.loader(), m_page->window());
    // The dialog calls m_choose when it needs a file, so a chooser set later through
    // setFileChooser also reaches it.
    m_fileLoad->setFileChooser([this](const QString& c, const QString& f) { return m_choose(c, f, false); });
    connectSwitches();
    connectButtons();
    connectForwarding();
    connectSessions();
    connect(&m_diag.log(), &DebugLog::lineCountChanged, child<QLabel>("lblDBGLineCount"), &QLabel::setText);
    // A line typed for one gateway is never sent to the next by one more SEND; the filter's
    // history is the operator's own and stays.
    connect(&m_diag, &Diagnostics::gatewayReset, this, [this] {
        // Only the send line and the loader's entries are cleared; the filter box keeps its text.
        child<QLineEdit>("txtDBGSend")->clear();
        m_fileLoad->clearEntries();
    });
}

DebugPage::~DebugPage() = default;

void DebugPage::setFileChooser(FileChooser chooser) {
    m_choose = std::move(chooser);
}

void DebugPage::connectSwitches() {
    DebugLog& log = m_diag.log();
    const auto bind = [this](const char* name, auto setter) {
        auto* box = child<QCheckBox>(name);
        // The log takes the box's current state once here and then follows every toggle, so the
        // two agree from the start.
        setter(box->isChecked());
        connect(box, &QCheckBox::toggled, this, setter);
    };
    bind("chkDBGEnableDbg", [&log](bool on) { log.setDebugEnabled(on); });
    bind("chkDBGAnalyze", [&log](bool on) { log.setAnalyzeEnabled(on); });
    bind("chkDBGEnableFilter", [&log](bool on) { log.setFilterEnabled(on); });
    bind("chkDBGAddTime", [&log](bool on) { log.setAddTime(on); });
    bind("chkDBGShowSend", [&log](bool on) { log.setShowSent(on); });
    auto* invert = child<QRadioButton>("optDBGFilter_1");
    log.setInvert(invert->isChecked());
    // Only Invert is watched: the two radio buttons share a parent and are exclusive, so choosing
    // Normal unticks Invert and sends false.
    connect(invert, &QRadioButton::toggled, this, [&log](bool on) { log.setInvert(on); });
    auto* maxLines = child<QLineEdit>("txtDBGMaxLines");
    log.setMaxLinesText(maxLines->text());
    connect(maxLines, &QLineEdit::textChanged, this,
            [&log](const QString& text) { log.setMaxLinesText(text); });
}

void DebugPage::connectButtons() {
    DebugConsole& console = m_diag.debugConsole();
    auto* send = child<QLineEdit>("txtDBGSend");
    // The typed text stays in the box after sending, so SEND or Enter can repeat it.
    const auto sendNow = [&console, send] { console.send(send->text()); };
    connect(child<QPushButton>("cmdDBGSend"), &QPushButton::clicked, this, sendNow);
    connect(send, &QLineEdit::returnPressed, this, sendNow);
    connect(child<QPushButton>("cmdDBGAnalyze"), &QPushButton::clicked, this,
            [&console, send] { console.analyze(send->text()); });
    connect(child<QPushButton>("cmdDBGBinary"), &QPushButton::clicked, this,
            [&console, send] { console.binary(send->text()); });
    connect(child<QPushButton>("cmdDBGSearch"), &QPushButton::clicked, this, [this, &console, send] {
        // A search that finds nothing leaves the selection and focus where they were.
        if (const auto hit = console.search(send->text()))
            m_view->select(*hit);
    });
    connect(child<QPushButton>("cmdDBGClear"), &QPushButton::clicked, this, [this, &console] {
        console.clear();
        m_diag.log().flush();
    });
    connect(child<QPushButton>("cmdDBGSave"), &QPushButton::clicked, this, &DebugPage::saveLog);
    auto* filter = child<QComboBox>("txtDBGFilter");
    connect(child<QPushButton>("cmdDBGSetFilter"), &QPushButton::clicked, this, [this, &console, filter] {
        console.setFilter(filter->currentText());
        // After the filter is set, the list is rebuilt from the history file with the typed text
        // kept.
        reloadFilterHistory();
    });
    connect(child<QPushButton>("cmdDBGFileLoad"), &QPushButton::clicked, this, [this] {
        m_fileLoad->show();
        m_fileLoad->raise();
    });
}

void DebugPage::saveLog() {
    // The filter offers RTF or plain text, and the path goes to saveToFile as the chooser returned
    // it.
    const QString path = m_choose(QStringLiteral("Save To File"),
                                  QStringLiteral("Rich Text Format (*.rtf);;Text File (*.txt)"), true);
    m_diag.debugConsole().saveToFile(path);
}

void DebugPage::reloadFilterHistory() {
    auto* filter = child<QComboBox>("txtDBGFilter");
    const auto history =
        historylist::Load(m_paths.historyFile(), QStringLiteral("DBGFilter"), filter->currentText());
    // clear() also empties the edit text, which setEditText below puts back from the loaded
    // history.
    filter->clear();
    for (const QString& entry : history.items)
        if (!entry.isEmpty())
            filter->addItem(entry);
    filter->setEditText(history.inputText);
}

void DebugPage::connectForwarding() {
    NetForwarder& forwarder = m_diag.forwarder();
    auto* port = child<QLineEdit>("txtDBGPort");
    connect(child<QPushButton>("cmdDBGListenStart"), &QPushButton::clicked, this,
            [&forwarder, port] { forwarder.pressStartStop(port->text()); });
    connect(&forwarder, &NetForwarder::stateChanged, this, &DebugPage::showForwarding);
    connect(&forwarder, &NetForwarder::lampChanged, this, &DebugPage::showForwarding);
    // A first call shows the forwarder's current state before any signal arrives.
    showForwarding();
}

void DebugPage::showForwarding() {
    const NetForwarder& forwarder = m_diag.forwarder();
    child<QPushButton>("cmdDBGListenStart")->setText(forwarder.buttonCaption());
    auto* lamp = child<QFrame>("shpDBG_LED");
    lamp->setVisible(forwarder.lampVisible());
    // The lamp's own green, or the page's background while it blinks off.
    lamp->setStyleSheet(forwarder.lampLit()
                            ? QStringLiteral("QFrame { background: rgb(0,255,0); border-radius: 7px; }")
                            : QStringLiteral("QFrame { background: transparent; }"));
    const QString where = forwarder.whereListening();
    QString text;
    // When the forwarder reports no address, the label is left empty.
    if (!where.isEmpty())
        text = (forwarder.state() == NetForwarder::State::Connected ? QStringLiteral("peer connected, on ")
                                                                    : QStringLiteral("listening on ")) +
               where;
    child<QLabel>("lblDBGListenAt")->setText(text);
}

void DebugPage::connectSessions() {
    auto* record = child<QPushButton>("cmdDBGRecord");
    connect(record, &QPushButton::clicked, this, [this, record] {
        // The button toggles: while recording it stops, and otherwise it asks for a path and
        // starts.
        if (m_diag.recorder().isRecording()) {
            // Recording has ended either way; a failure has been told.
            m_diag.stopRecording();
            record->setText(QStringLiteral("Record"));
            return;
        }
        const QString path = m_choose(QStringLiteral("Record"), QStringLiteral("Session (*.session)"), true);
        // The caption changes only after a successful start; a cancelled dialog gives an empty
        // path and nothing happens.
        if (!path.isEmpty() && m_diag.startRecording(path))
            record->setText(QStringLiteral("Stop recording"));
    });
    auto* replay = child<QPushButton>("cmdDBGReplay");
    connect(replay, &QPushButton::clicked, this, [this] {
        // The replay button also toggles; stopping leads to finished(false), which restores its
        // caption.
        if (m_diag.replayer().isRunning()) {
            m_diag.replayer().stop();
            return;
        }
        const QString path = m_choose(QStringLiteral("Replay"), QStringLiteral("Session (*.session)"), false);
        if (!path.isEmpty())
            m_diag.startReplay(path, child<QCheckBox>("chkDBGReplayPace")->isChecked());
    });
    // A recording that ends without this button, for example through Diagnostics, still puts the
    // caption back.
    connect(&m_diag, &Diagnostics::recordingStopped, this,
            [record] { record->setText(QStringLiteral("Record")); });
    const SessionReplayer& replayer = m_diag.replayer();
    auto* replayed = child<QLabel>("lblDBGReplayProgress");
    // Example: 25 percent after 300 lines reads "25% (300 lines)".
    const auto progress = [&replayer] {
        return QStringLiteral("%1% (%2 lines)").arg(replayer.percent()).arg(replayer.linesReplayed());
    };
    connect(&replayer, &SessionReplayer::started, this, [replay, replayed] {
        replay->setText(QStringLiteral("Stop replay"));
        replayed->setText(QStringLiteral("Replay: 0% (0 lines)"));
    });
    connect(&replayer, &SessionReplayer::progressed, this,
            [replayed, progress] { replayed->setText(QStringLiteral("Replay: ") + progress()); });
    connect(&replayer, &SessionReplayer::finished, this, [replay, replayed, progress](bool completed) {
        replay->setText(QStringLiteral("Replay"));
        // A completed replay reads "Replay done:"; a stopped or failed one reads "Replay
        // stopped:", and its reason is not shown here.
        replayed->setText((completed ? QStringLiteral("Replay done: ") : QStringLiteral("Replay stopped: ")) +
                          progress());
    });
}
