/*
 * Builds the fixed-size frameless start-up window: a bold product line, a version line and a
 * "Loading..." caption, styled by a sheet keyed to the window's object name. The two static text
 * helpers read the version and build strings from app/version.h and need no window, so other code
 * can call them directly.
 */
#include "splash_window.h"

#include "app/version.h"

#include <QLabel>
#include <QVBoxLayout>

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(460, 220);
    // The #frmSplash selector depends on the object name set just above; renaming either one drops
    // the background and border.
    setStyleSheet(QStringLiteral("#frmSplash { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                 "stop:0 #1d3a5f, stop:1 #0e1f33); border: 1px solid #6a8bb5; }"
                                 "QLabel { color: #e8eef6; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    auto* product = new QLabel(productText(), this);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont big = product->font();
    big.setPointSize(15);
    big.setBold(true);
    product->setFont(big);
    product->setWordWrap(true);
    auto* version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    auto* loading = new QLabel(QStringLiteral("Loading..."), this);
    loading->setObjectName(QStringLiteral("lblLoading"));
    layout->addWidget(product);
    layout->addWidget(version);
    // The stretch keeps the loading caption at the bottom edge however many lines the wrapped
    // product text takes.
    layout->addStretch();
    layout->addWidget(loading);
}

QString SplashWindow::productText() {
    return QStringLiteral("Halyard management software") + QLatin1Char(' ') +
           QLatin1String(apptexts::kVersion);
}

QString SplashWindow::versionText() {
    return QStringLiteral("version ") + QLatin1String(apptexts::kVersion) + QStringLiteral(" build ") +
           QLatin1String(apptexts::kBuild);
}
