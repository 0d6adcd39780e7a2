#pragma once

#include "monitor/status_model.h"

#include <QWidget>

// A status lamp: a red, yellow or green light (no info shows yellow).
class LampPicture : public QWidget {
    Q_OBJECT
public:
    explicit LampPicture(QWidget* parent = nullptr);
    void setState(LedState state);
    LedState state() const { return m_state; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LedState m_state = LedState::NoInfo;
};

// The antenna of a port cell: bars for levels 0 to 4, a crossed mast when unregistered.
class AntennaPicture : public QWidget {
    Q_OBJECT
public:
    explicit AntennaPicture(QWidget* parent = nullptr);
    void setAntenna(Antenna antenna);
    Antenna antenna() const { return m_antenna; }
    QSize sizeHint() const override { return {34, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Antenna m_antenna = Antenna::None;
};

// The call-connected picture: a handset, or nothing.
class CallPicture : public QWidget {
    Q_OBJECT
public:
    explicit CallPicture(QWidget* parent = nullptr);
    void setConnected(bool connected);
    bool isConnected() const { return m_connected; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_connected = false;
};
