/*
 * Keeps a set of gateway buttons disabled while offline and restores the enabled state recorded
 * for each one when the session returns; it also builds the strip that reports the offline state.
 * OfflineGate stores, per watched widget, the state the page asked for, and both setOnline and the
 * event filter go through apply, which enables a widget only when online and wanted. apply raises
 * m_applying so the enable change it causes is not taken for a page's request. OfflineBanner
 * rebuilds its label on every setter and shows itself only while offline.
 */
#include "offline_gate.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

OfflineGate::OfflineGate(QObject* parent) : QObject(parent) {}

void OfflineGate::watch(QWidget* widget) {
    if (!widget)
        return;
    // WA_ForceDisabled is set only by an explicit setEnabled(false), so a button disabled merely
    // through a disabled parent still starts as wanted.
    m_watched.push_back({widget, !widget->testAttribute(Qt::WA_ForceDisabled)});
    widget->installEventFilter(this);
    // Applied at once, so a widget watched while offline is disabled immediately.
    apply(m_watched.back());
}

void OfflineGate::setOnline(bool online) {
    // Repeating the same value returns here, so the recorded wishes are not read again.
    if (online == m_online)
        return;
    m_online = online;
    for (Watched& entry : m_watched) {
        // QPointer becomes null once the widget is destroyed; such entries stay in the vector and
        // are skipped.
        if (!entry.widget)
            continue;
        // Going offline records each widget's current explicit state before apply disables it;
        // going online keeps the recorded wish, so a button a page enabled meanwhile comes back
        // enabled.
        if (!online)
            entry.wanted = !entry.widget->testAttribute(Qt::WA_ForceDisabled);
        apply(entry);
    }
}

void OfflineGate::apply(Watched& entry) {
    if (!entry.widget)
        return;
    // Marks the coming enable change as the gate's own, so eventFilter does not record it as a
    // page's wish.
    m_applying = true;
    entry.widget->setEnabled(m_online && entry.wanted);
    m_applying = false;
}

bool OfflineGate::eventFilter(QObject* watched, QEvent* event) {
    // Only changes made by others while offline are recorded; online, a page's setEnabled simply
    // takes effect and is read back at the next setOnline(false).
    if (event->type() == QEvent::EnabledChange && !m_applying && !m_online) {
        for (Watched& entry : m_watched) {
            // A page enabled its button while offline: remember the wish, keep it disabled.
            if (entry.widget == watched && !entry.widget->testAttribute(Qt::WA_ForceDisabled)) {
                // Recording true and then applying disables the widget again; that second change
                // arrives with m_applying set and is ignored.
                entry.wanted = true;
                apply(entry);
            }
        }
    }
    // The event is never consumed, so the widget still handles its own enable change.
    return QObject::eventFilter(watched, event);
}

OfflineBanner::OfflineBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("framOffline"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0xff, 0xf3, 0xbf));
    shade.setColor(QPalette::WindowText, QColor(0x5c, 0x3c, 0x00));
    setPalette(shade);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("lblOffline"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
    refresh();
}

void OfflineBanner::setOnline(bool online) {
    // Coming online drops the notice and operation lines, so the next offline period starts from
    // plain "Not connected.".
    m_online = online;
    if (online) {
        m_notice.clear();
        m_operations.clear();
    }
    refresh();
}

void OfflineBanner::setNotice(const QString& notice) {
    m_notice = notice;
    refresh();
}

void OfflineBanner::setOperations(const QStringList& lines) {
    m_operations = lines;
    refresh();
}

QString OfflineBanner::text() const {
    return m_label->text();
}

void OfflineBanner::refresh() {
    // With the notice "Link lost" the first line reads "Link lost - not connected.", followed by
    // one line per operation.
    QStringList lines{m_notice.isEmpty() ? QStringLiteral("Not connected.")
                                         : m_notice + QStringLiteral(" - not connected.")};
    lines << m_operations;
    m_label->setText(lines.join(QLatin1Char('\n')));
    // Visibility follows m_online alone, so a notice set while online changes the text without
    // showing the strip.
    setVisible(!m_online);
}
