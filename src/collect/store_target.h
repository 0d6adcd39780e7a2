#pragma once

#include <QString>
#include <optional>

// Where the collector puts the records (--store): the per-gateway SQLite files of the data folder
// (the console's own files), one PostgreSQL database for the whole fleet, or a database in memory
// per gateway (for measurements: nothing is kept).
struct StoreTarget {
    enum class Kind { Files, Server, Memory };
    Kind kind = Kind::Files;
    QString url; // the server's address for Kind::Server

    // "" or "sqlite": files; "postgresql://..." (or "postgres://"): the server; "memory".
    static std::optional<StoreTarget> parse(const QString& text, QString* error);
    // For log lines: never the password.
    QString describe() const;
};
