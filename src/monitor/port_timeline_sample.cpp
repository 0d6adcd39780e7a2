#include "port_timeline_sample.h"

#include "monitor/status_model.h"

namespace {

// QStringView::toInt, with the plain form the status model writes ("-66", "2") read directly: the
// sample is taken on every change of a port.
int integerOf(QStringView text, bool* ok) {
    const qsizetype start = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    if (text.size() > start && text.size() - start <= 9) {
        int value = 0;
        qsizetype i = start;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + (text[i].unicode() - '0');
        if (i == text.size()) {
            *ok = true;
            return start ? -value : value;
        }
    }
    return text.toInt(ok);
}

} // namespace

TimelineSample sampleOf(const PortStatus& s, qint64 t) {
    TimelineSample sample;
    sample.t = t;
    // "-66db"
    if (s.signalText.endsWith(QLatin1String("db"))) {
        bool ok = false;
        const int db = integerOf(QStringView(s.signalText).chopped(2), &ok);
        if (ok)
            sample.signalDb = db;
    }
    if (s.registering)
        sample.registration = Registration::Searching;
    else if (s.netLed == LedState::Green)
        sample.registration =
            s.roaming == QLatin1String("Rm") ? Registration::Roaming : Registration::Registered;
    else if (s.netLed == LedState::Red)
        sample.registration = Registration::Unregistered;
    else if (s.netLed == LedState::Yellow)
        sample.registration = Registration::Searching;

    if (s.connectedIcon)
        sample.call = CallState::Connected;
    else if (s.shade == PortShade::Alerting)
        sample.call = CallState::Alerting;
    else if (s.message == QLatin1String("RING MS") || s.message == QLatin1String("DIAL ISDN") ||
             s.message == QLatin1String("CONNECTING"))
        sample.call = CallState::Dialling;

    if (s.simLabel.startsWith(QLatin1String("SIM #"))) {
        bool ok = false;
        const int sim = integerOf(QStringView(s.simLabel).mid(5), &ok);
        if (ok && sim >= 0 && sim <= 99)
            sample.sim = sim;
    }
    return sample;
}
