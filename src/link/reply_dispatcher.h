#pragma once

#include "message_grammar.h"

#include <QObject>
#include <functional>
#include <unordered_map>
#include <vector>

class DebugTap;
class ForwardingPeer;

// Analyses one received line at a time (AnalyzeCmd): the common steps first,
// then the handler registered for the line's five-character code. Subsystems
// register their codes, terminator handlers, line observers and real-time
// listeners at start-up; the dispatcher knows nothing of what they do.
class ReplyDispatcher : public QObject {
    Q_OBJECT
public:
    enum class Terminator { OkHash, EndHash, ErrorHash };
    // The two places where the request and write transactions look at every line.
    enum class Stage { ReadAnswer, LoaderConfirm };

    using CodeHandler = std::function<void(const Message&)>;
    using LineObserver = std::function<void(const QString& line)>;
    using TerminatorHandler = std::function<void(Terminator, const QString& line)>;
    using RealTimeListener = std::function<void(const Fields&)>;

    explicit ReplyDispatcher(QObject* parent = nullptr);

    void AnalyzeCmd(const QString& strLine, bool fShowInDBG);

    // Registers the handler of a code; every code has at most one owner.
    void registerCode(QStringView code, CodeHandler handler);
    bool hasCode(QStringView code) const;
    void addObserver(Stage stage, LineObserver observer);
    void addTerminatorHandler(TerminatorHandler handler);
    void addRealTimeListener(const QString& sKey, RealTimeListener listener);
    // Hands fields to the listeners of a key; unknown keys do nothing.
    void RealTimeUpdate(const QString& sKey, const Fields& arrData);

    void setDebugTap(DebugTap* tap) { m_debug = tap; }
    void setForwardingPeer(ForwardingPeer* peer) { m_forward = peer; }

    // g_Receiving: the gateway has started answering.
    bool isReceiving() const { return m_receiving; }
    void setReceiving(bool receiving) { m_receiving = receiving; }

signals:
    // The first line mentioning MOD, ESN or SIM since receiving was cleared.
    void receivingStarted();

private:
    void markReceiving(const QString& line);
    bool handleTerminator(const QString& line);
    void dispatchByCode(const Message& message);
    static quint64 codeKey(QStringView code);

    bool m_receiving = false;
    DebugTap* m_debug = nullptr;
    ForwardingPeer* m_forward = nullptr;
    std::unordered_map<quint64, CodeHandler> m_codes;
    std::vector<LineObserver> m_readAnswerObservers;
    std::vector<LineObserver> m_loaderObservers;
    std::vector<TerminatorHandler> m_terminatorHandlers;
    std::unordered_map<QString, std::vector<RealTimeListener>> m_realTime;
};
