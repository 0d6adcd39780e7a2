#pragma once

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <vector>

class QLabel;
class QWidget;

// Keeps the buttons that talk to the gateway (write, refresh, download) disabled
// while no session is up. A page may enable or disable such a button itself
// meanwhile (a port view allowing its write): the last wish seen is applied when
// the session comes up again.
class OfflineGate : public QObject {
    Q_OBJECT
public:
    explicit OfflineGate(QObject* parent = nullptr);

    void watch(QWidget* widget);
    void setOnline(bool online);
    bool isOnline() const { return m_online; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QPointer<QWidget> widget;
        bool wanted = true; // what the page last asked for
    };
    void apply(Watched& entry);

    std::vector<Watched> m_watched;
    bool m_online = true;
    bool m_applying = false;
};

// The strip above the pages while no session is up: "Not connected", or after a
// lost link the notice of when it was lost, followed by one line per operation
// the close ended. It blocks nothing and goes when the next session comes up.
class OfflineBanner : public QFrame {
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget* parent = nullptr);

    // The session came up (the strip goes and forgets) or ended (the strip shows).
    void setOnline(bool online);
    // The notice of a lost link; it heads the strip until the next session.
    void setNotice(const QString& notice);
    void setOperations(const QStringList& lines);
    QString text() const;

private:
    void refresh();

    QLabel* m_label = nullptr;
    QString m_notice;
    QStringList m_operations;
    bool m_online = false;
};
