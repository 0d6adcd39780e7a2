#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>

// One call detail record: the sixteen texts of a row of table CDR, in column order.
struct CdrRecord {
    static constexpr int kColumns = 16;
    enum Column {
        port,
        sim,
        Direction,
        TypeOfCall,
        SimID,
        Dialed_CLI,
        Calling_Redirect,
        OriginateTime,
        AnswerTime,
        DisconnectTime,
        Duration,
        ClearCause,
        ReleaseCause,
        RSSI,
        BCCH,
        OperatorID,
    };

    std::array<QString, kColumns> values;

    QString& operator[](int column) { return values[std::size_t(column)]; }
    const QString& operator[](int column) const { return values[std::size_t(column)]; }
    bool operator==(const CdrRecord&) const = default;

    // Column names of table CDR, in order.
    static const std::array<QString, kColumns>& columnNames();
    // Header texts of the calls list, in order.
    static const std::array<QString, kColumns>& headers();
};

// The sixteen cells of one row as UTF-8 bytes, viewed where they are held.
using CdrCells = std::array<QByteArrayView, CdrRecord::kColumns>;
