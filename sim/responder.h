#pragma once

#include "gateway_state.h"
#include "sim_faults.h"

#include <QStringList>

namespace gwsim {

// The gateway's side of the line protocol: turns one received line into the
// lines that answer it, reading and changing the gateway state. It knows
// nothing of sockets, timing or framing.
class Responder {
public:
    explicit Responder(GatewayState& state) : m_state(state) {}

    // Answer lines for one received line (without its CR); empty when the line
    // gets no answer. Honours the faults that change what is said (A_VER for
    // A_ESN, ERROR refusals, I_ALR acknowledgements); the faults that change
    // whether or when anything is said belong to the caller.
    QStringList answer(const QString& line, const Faults& faults);

    // Why the last line was refused in strict mode; empty when it was not.
    QString lastStrictProblem() const { return m_lastStrictProblem; }

    // "OK"/"ERROR", or "I_ALR<address>,OK"/",ERROR" with alarm acknowledgements.
    static QString acknowledgement(const QString& line, bool ok, const Faults& faults);

    // Answer formats, also used to describe the state.
    QString clockAnswer() const;
    QString modAnswer(int portIndex) const;
    QString simAnswer(int portIndex, int simIndex) const;
    QString statusAnswer(int portIndex) const;

private:
    QStringList answerRequest(const QString& code, const QString& argument, const Faults& faults) const;
    QStringList applyCommand(const QString& line, const Faults& faults);
    bool applyClock(const QStringList& f);
    bool applyMod(const QStringList& f);
    bool applySim(const QStringList& f);
    bool applyIsdn(const QStringList& f);
    // Index of a present port from a port-key text ("11", "12"), or -1.
    int presentPort(QStringView key) const;

    GatewayState& m_state;
    QString m_lastStrictProblem;
};

} // namespace gwsim
