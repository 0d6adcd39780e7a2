#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace gwsim {

// The master side of a pseudo-terminal in raw mode: the console opens the
// slave path as its serial port. The slave is also held open here, so the
// master never sees a hang-up while the console closes and reopens the port.
class PtyEndpoint : public QObject {
    Q_OBJECT
public:
    explicit PtyEndpoint(QObject* parent = nullptr);
    ~PtyEndpoint() override;

    bool open();
    void close();
    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // Queues bytes for the slave side; each call goes out as its own write.
    void write(const QByteArray& bytes);

signals:
    void bytesReceived(const QByteArray& bytes);

private:
    void readAvailable();
    void flush();

    int m_master = -1;
    int m_slaveHold = -1;
    QString m_slavePath;
    QByteArray m_outgoing;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
};

} // namespace gwsim
