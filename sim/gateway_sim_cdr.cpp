#include "gateway_sim.h"

#include "seams/timer_source.h"

#include <QTcpSocket>

// The call record requests: answered by the CDR stores, whose faults may hold
// back, delay or repeat the "OK#" and cut the link after a deletion.
void GatewaySim::handleCdrLine(Route route, const QString& line) {
    const gwsim::CdrGateway::Reply reply = m_cdr.answer(line);
    const int delay = answerDelayFor(line);
    if (!reply.lines.isEmpty())
        deliver(route, reply.lines, delay);
    if (!reply.lateLines.isEmpty())
        deliver(route, reply.lateLines, delay + std::max(1, reply.delayMs));
    if (reply.cutLink && route.channel == Channel::Tcp && m_client)
        dropClient();
}
