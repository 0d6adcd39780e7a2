// Build step: writes the empty call record database that ships as data/CDR.mdb.
#include "cdr/cdr_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_cdr_template <path of CDR.mdb>\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!CdrStore::makeTemplate(path, &error)) {
        QTextStream(stderr) << "make_cdr_template: " << error << '\n';
        return 1;
    }
    return 0;
}
