#pragma once

#include <QFrame>

class QLabel;

// The strip above the pages: "Gateway Time:" with hour, minute, second and
// date labels, "Gateway ESN:" with the ESN label, and the About link.
class HeaderStrip : public QFrame {
    Q_OBJECT
public:
    explicit HeaderStrip(QWidget* parent = nullptr);

    QLabel* lblHoure;
    QLabel* lblMinute;
    QLabel* lblSecond;
    QLabel* lblDate;
    QLabel* lblESN;

signals:
    void aboutRequested();
};
