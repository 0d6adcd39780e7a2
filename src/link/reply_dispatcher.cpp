#include "reply_dispatcher.h"

#include "link_taps.h"

#include <exception>
#include <initializer_list>

namespace {

// Whether text holds one of the words; one pass over a short line instead of one search per word.
bool mentionsAnyOf(QStringView text, std::initializer_list<QStringView> words) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (const QStringView word : words) {
            if (text[i] == word.front() && text.sliced(i).startsWith(word))
                return true;
        }
    }
    return false;
}

} // namespace

ReplyDispatcher::ReplyDispatcher(QObject* parent) : QObject(parent) {}

quint64 ReplyDispatcher::codeKey(QStringView code) {
    // Codes are at most five ASCII characters; pack them into one number so a
    // lookup needs no allocation. Anything else maps to 0, which no code uses.
    if (code.isEmpty() || code.size() > Message::kCodeLength)
        return 0;
    quint64 key = 0;
    for (QChar c : code) {
        if (c.unicode() == 0 || c.unicode() > 0x7f)
            return 0;
        key = (key << 8) | c.unicode();
    }
    return key;
}

void ReplyDispatcher::registerCode(QStringView code, CodeHandler handler) {
    const quint64 key = codeKey(code);
    // Codes are 1 to 5 ASCII characters and each has one owner; anything else
    // is a programming error that must not pass silently in a release build.
    if (key == 0 || m_codes.contains(key))
        qFatal("registerCode: invalid or duplicate code %s", qPrintable(code.toString()));
    m_codes[key] = std::move(handler);
}

bool ReplyDispatcher::hasCode(QStringView code) const {
    return m_codes.contains(codeKey(code));
}

void ReplyDispatcher::addObserver(Stage stage, LineObserver observer) {
    (stage == Stage::ReadAnswer ? m_readAnswerObservers : m_loaderObservers).push_back(std::move(observer));
}

void ReplyDispatcher::addTerminatorHandler(TerminatorHandler handler) {
    m_terminatorHandlers.push_back(std::move(handler));
}

void ReplyDispatcher::addRealTimeListener(const QString& sKey, RealTimeListener listener) {
    m_realTime[sKey].push_back(std::move(listener));
}

void ReplyDispatcher::RealTimeUpdate(const QString& sKey, const Fields& arrData) {
    const auto it = m_realTime.find(sKey);
    if (it == m_realTime.end())
        return;
    for (const auto& listener : it->second) {
        // A failing listener leaves what the others and the model already did.
        try {
            listener(arrData);
        } catch (const std::exception&) {
        }
    }
}

void ReplyDispatcher::AnalyzeCmd(const QString& strLine, bool fShowInDBG) {
    // Any failure ends the analysis of this line only, silently.
    try {
        markReceiving(strLine);
        if (m_forward && m_forward->isConnected())
            m_forward->forward(strLine);
        if (m_debug && m_debug->debugEnabled() && fShowInDBG)
            m_debug->echoReceived(strLine);
        if (m_debug && !m_debug->analyzeEnabled())
            return;
        const bool terminator = handleTerminator(strLine);
        for (const auto& observer : m_readAnswerObservers)
            observer(strLine);
        for (const auto& observer : m_loaderObservers)
            observer(strLine);
        if (!terminator)
            dispatchByCode(Message(strLine));
    } catch (const std::exception&) {
    }
}

void ReplyDispatcher::markReceiving(const QString& line) {
    if (m_receiving)
        return;
    if (mentionsAnyOf(line, {u"MOD", u"ESN", u"SIM"})) {
        m_receiving = true;
        emit receivingStarted();
    }
}

bool ReplyDispatcher::handleTerminator(const QString& line) {
    // Every terminator ends in '#': most lines are passed by one quick scan for it.
    const QStringView text(line);
    if (!text.contains(u'#'))
        return false;
    Terminator kind;
    if (text.contains(u"OK#"))
        kind = Terminator::OkHash;
    else if (text.contains(u"END#"))
        kind = Terminator::EndHash;
    else if (text.contains(u"ERROR#"))
        kind = Terminator::ErrorHash;
    else
        return false;
    for (const auto& handler : m_terminatorHandlers)
        handler(kind, line);
    return true;
}

void ReplyDispatcher::dispatchByCode(const Message& message) {
    const auto it = m_codes.find(codeKey(message.code()));
    if (it != m_codes.end())
        it->second(message);
}
