#pragma once

#include <QWidget>

// The start-up window shown while the main window loads.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    static QString productText();
    static QString versionText();
};
