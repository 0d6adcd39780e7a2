#include "registration_animation.h"

#include "seams/timer_source.h"

RegistrationAnimation::RegistrationAnimation(TimerSource& timers, QObject* parent)
    : QObject(parent), m_timer(timers.createTimer()) {
    m_timer->setInterval(kTickMs);
    connect(m_timer.get(), &Timer::timeout, this, &RegistrationAnimation::tick);
}

RegistrationAnimation::~RegistrationAnimation() = default;

void RegistrationAnimation::follow(bool registering, const QString& networkId) {
    // While registering, a new operator code shows until the next tick's dots.
    // Otherwise the cell always shows the port's code (or nothing), so no dots
    // are left standing once the registration has ended or the cell was reset.
    if (!registering || networkId != m_networkId)
        setText(networkId);
    m_networkId = networkId;
    if (registering && !m_timer->isActive())
        m_timer->start();
    else if (!registering && m_timer->isActive())
        m_timer->stop();
}

bool RegistrationAnimation::isRunning() const {
    return m_timer->isActive();
}

void RegistrationAnimation::reset() {
    m_timer->stop();
    m_tag.clear();
    m_networkId.clear();
    setText(QString());
}

void RegistrationAnimation::tick() {
    // One more dot each tick; after eight the identifier empties and starts again.
    if (m_tag.size() < kMaxDots)
        m_tag += QLatin1Char('.');
    else
        m_tag.clear();
    setText(m_tag);
}

void RegistrationAnimation::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}
