#pragma once

#include <QFrame>
#include <array>

class DtmfDialer;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The dialer panel (ucDTMF): port list, dial box, four stored numbers,
// keypad, log, progress and Exit. It shows the dialer and forwards clicks.
class DtmfPanel : public QFrame {
    Q_OBJECT
public:
    DtmfPanel(DtmfDialer& dialer, QWidget* parent = nullptr);

    void sync();
    // A new connection: the number typed for the gateway before is dropped, and the stored
    // fields show what is stored again (an edit not stored is dropped with it).
    void clearEntries();
    QPushButton* key(QChar c) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void syncStored();

    DtmfDialer& m_dialer;
    QComboBox* m_ports;
    QLineEdit* m_dial;
    QPushButton* m_send;
    std::array<QLineEdit*, 4> m_stored{};
    std::array<QPushButton*, 4> m_storedSend{};
    std::vector<QPushButton*> m_keys;
    QLineEdit* m_log;
    QProgressBar* m_progress;
    QPoint m_dragFrom;
};
