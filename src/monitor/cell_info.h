#pragma once

#include "link/message_grammar.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class CSpooling;
class Prompter;
class QueueProgressClock;
class ReplyDispatcher;

// The cell view of one GSM port: the serving cell in place 6 and up to six
// neighbours in places 0 (top) to 5, clockwise. Opening asks for the serving
// cell; once it has come the neighbours are asked for. Both phases run on the
// monitor bar (about ten seconds each); an answer counts only in its phase and
// for the port asked. Closing the view ends everything: no request goes out
// afterwards.
class CellInfo : public QObject {
    Q_OBJECT
public:
    enum class Phase { Closed, Serving, Neighbours, Shown };
    static constexpr int kPlaces = 7;
    static constexpr int kServingPlace = 6;
    static constexpr int kFields = 6; // MCC, LAC, CI, BSIC, BCCH, RX
    static constexpr int kBchField = 4;
    static constexpr int kRxField = 5;
    static constexpr int kBarMode = 1;
    static constexpr int kPhaseBudgetMs = 10000; // 100 steps of 100 ms
    static constexpr int kAnswerTickMs = 2;
    using Place = std::array<QString, kFields>;
    using LinkTest = std::function<bool()>;

    CellInfo(CSpooling& spool, QueueProgressClock& bar, Prompter& prompter, QObject* parent = nullptr);

    // "A_CLM" and "A_CLN" go through the real-time keys "CLM" and "CLN".
    void registerCodes(ReplyDispatcher& dispatcher);

    // "Get cell information" for a port key; with the link down only the
    // not-connected box shows. A port without a key sends nothing.
    void open(const QString& portKey);
    // A click on neighbour place 0..5: fix the module on its BCCH and close.
    void selectCell(int place);
    // "Auto": back to automatic cell selection, then close.
    void automatic();
    // "X", the monitor's close box, a refresh: close without sending.
    void close();

    void showCells(const Fields& arrData, const QString& sKey);

    Phase phase() const { return m_phase; }
    bool isOpen() const { return m_phase != Phase::Closed; }
    QString portKey() const { return m_portKey; }
    const Place& place(int index) const { return m_places.at(std::size_t(index)); }
    // A neighbour's click area shows exactly when its BCCH is known.
    bool clickable(int index) const;

    // The RX level as shown: "99" and "0" empty, above 31 taken as 31, else 2 v - 113.
    static QString rxText(const QString& rx);
    // The six row captions top to bottom and the field names in answer order.
    static const std::array<QString, kFields>& fieldNames();

signals:
    void changed();
    void openChanged(bool open);

private:
    void onBarEnd(int code);
    void startPhase(Phase phase);
    void hideBar();
    void setPhase(Phase phase);
    bool sendLine(const QString& line);

    CSpooling& m_spool;
    QueueProgressClock& m_bar;
    Prompter& m_prompter;
    Phase m_phase = Phase::Closed;
    QString m_portKey;
    bool m_servingReceived = false;
    bool m_neighboursReceived = false;
    std::array<Place, kPlaces> m_places{};
};
