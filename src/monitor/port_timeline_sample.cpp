/*
 * Turns a port's status cell into a timeline sample and cuts a port's samples into the spans a
 * chart draws, leaving out the times the console was not connected. sampleOf reads the signal,
 * registration, call and SIM from the cell's texts and flags. timelineView joins the connected
 * periods, takes the gaps between them and after the last, then splits each sample's interval
 * around those gaps.
 */
#include "port_timeline_sample.h"

#include "monitor/status_model.h"

#include <algorithm>

namespace {

// QStringView::toInt, with the plain form the status model writes ("-66", "2") read directly: the
// sample is taken on every change of a port.
int integerOf(QStringView text, bool* ok) {
    // A leading minus is skipped and applied at the end; at most nine digits take the fast path,
    // so the value always fits an int. Empty text, a lone "-" or longer numbers fall to toInt.
    const qsizetype start = !text.isEmpty() && text.front() == u'-' ? 1 : 0;
    if (text.size() > start && text.size() - start <= 9) {
        int value = 0;
        qsizetype i = start;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = value * 10 + (text[i].unicode() - '0');
        // Only when every character after the sign is a digit; "-6x" stops at the "x" and goes to
        // toInt, which fails.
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
        // The unit is cut before reading: "-66db" gives -66; an unreadable number leaves
        // kNoSignal.
        const int db = integerOf(QStringView(s.signalText).chopped(2), &ok);
        if (ok)
            sample.signalDb = db;
    }
    // Registering wins over the LED; green means registered, or roaming when the roaming text is
    // "Rm"; any other LED state leaves Unknown.
    if (s.registering)
        sample.registration = Registration::Searching;
    else if (s.netLed == LedState::Green)
        sample.registration =
            s.roaming == QLatin1String("Rm") ? Registration::Roaming : Registration::Registered;
    else if (s.netLed == LedState::Red)
        sample.registration = Registration::Unregistered;
    else if (s.netLed == LedState::Yellow)
        sample.registration = Registration::Searching;

    // The connected icon wins over the alerting shade, which wins over the dialling messages; with
    // none of them the call stays Idle.
    if (s.connectedIcon)
        sample.call = CallState::Connected;
    else if (s.shade == PortShade::Alerting)
        sample.call = CallState::Alerting;
    else if (s.message == QLatin1String("RING MS") || s.message == QLatin1String("DIAL ISDN") ||
             s.message == QLatin1String("CONNECTING"))
        sample.call = CallState::Dialling;

    if (s.simLabel.startsWith(QLatin1String("SIM #"))) {
        bool ok = false;
        // The number after "SIM #"; anything unreadable or outside 0..99 keeps 0, no SIM.
        const int sim = integerOf(QStringView(s.simLabel).mid(5), &ok);
        if (ok && sim >= 0 && sim <= 99)
            sample.sim = sim;
    }
    return sample;
}

namespace {

// The connected periods sorted, those that overlap or touch joined into one.
std::vector<Period> joined(std::vector<Period> periods) {
    std::sort(periods.begin(), periods.end(),
              [](const Period& a, const Period& b) { return a.from < b.from; });
    std::vector<Period> out;
    for (const Period& p : periods) {
        // Sorted by start, a period beginning at or before the joined end extends it:
        // {0,10},{10,20},{30,40} become {0,20},{30,40}.
        if (!out.empty() && p.from <= out.back().to)
            out.back().to = std::max(out.back().to, p.to);
        else
            out.push_back(p);
    }
    return out;
}

} // namespace

TimelineView timelineView(const std::vector<TimelineSample>& samples, std::vector<Period> connected,
                          qint64 from, qint64 to) {
    TimelineView view;
    const std::vector<Period> periods = joined(std::move(connected));
    for (std::size_t i = 0; i < periods.size(); ++i) {
        // Each gap runs from a joined period's end to the next one's start, or to `to` after the
        // last, clipped to from..to: periods {0,20},{30,40} over 0..50 give gaps {20,30} and
        // {40,50}.
        const qint64 gapFrom = std::max(periods[i].to, from);
        const qint64 gapTo = std::min(i + 1 < periods.size() ? periods[i + 1].from : to, to);
        if (gapFrom < gapTo)
            view.gaps.push_back({gapFrom, gapTo});
    }
    std::size_t gap = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A sample holds from its moment to the next sample's, the last one to `to`, clipped to
        // the window; the gap index only moves forward, which needs the samples in time order.
        qint64 a = std::max(samples[i].t, from);
        const qint64 b = std::min(i + 1 < samples.size() ? samples[i + 1].t : to, to);
        // The state holds up to each gap it meets and not through it.
        while (gap < view.gaps.size() && view.gaps[gap].to <= a)
            ++gap;
        // Emits a piece before each gap and resumes after it; past the last gap the rest up to b
        // is one piece. A sample over 15..45 with gaps {20,30},{40,50} gives 15..20 and 30..40.
        for (std::size_t g = gap; a < b; ++g) {
            const qint64 end = g < view.gaps.size() ? std::min(b, view.gaps[g].from) : b;
            if (a < end)
                view.spans.push_back({{a, end}, samples[i]});
            if (g >= view.gaps.size())
                break;
            a = std::max(a, view.gaps[g].to);
        }
    }
    return view;
}
