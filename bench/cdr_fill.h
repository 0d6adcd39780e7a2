#pragma once

// Fills a fresh CDR database for the benchmarks straight through SQL, one transaction, so that a
// million rows take seconds rather than a download's minutes.

#include "cdr/cdr_record.h"
#include "cdr/cdr_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <functional>

inline void fillCdrFile(const QString& path, int rows, const std::function<CdrRecord(int)>& recordOf) {
    QFile::remove(path);
    CdrStore::makeTemplate(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
        db.setDatabaseName(path);
        db.open();
        db.transaction();
        QSqlQuery q(db);
        QStringList names(CdrRecord::columnNames().begin(), CdrRecord::columnNames().end());
        q.prepare("INSERT INTO CDR (" + names.join(',') + ") VALUES (?" +
                  QString(",?").repeated(CdrRecord::kColumns - 1) + ")");
        for (int i = 0; i < rows; ++i) {
            const CdrRecord r = recordOf(i);
            for (int c = 0; c < CdrRecord::kColumns; ++c)
                q.bindValue(c, r[c]);
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase("fill");
}
