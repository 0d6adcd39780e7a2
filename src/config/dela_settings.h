#pragma once

#include "dela_table.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class CSpooling;
class GatewayModel;
class Prompter;
class ReplyDispatcher;
class RequestQueue;
class StatusProgress;
class WriteQueue;

// The DELA page's logic: the function switch and number, the limited and
// unlimited tables, and the operations that read, change and exchange them.
// The tables belong to the connected gateway and are emptied when the
// gateway model is reset. They show what the gateway holds: an add, update,
// delete or clear changes a row only once the gateway has confirmed its line,
// and when a write ends, rows edited or imported but not taken by the gateway
// go back to what it holds.
class DelaSettings : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CSpooling& spool;
        RequestQueue& requests;
        WriteQueue& writes;
        StatusProgress& progress;
        Prompter& prompter;
        GatewayModel& model;
    };

    explicit DelaSettings(Parts parts, QObject* parent = nullptr);

    DelaTable& limited() { return m_limited; }
    DelaTable& unlimited() { return m_unlimited; }

    // cmbDELA_enable: 0 "Enable", 1 "Disable", -1 nothing chosen (not read yet).
    int enablePosition() const { return m_enablePosition; }
    QString functionNumber() const { return m_functionNumber; }
    void setEnablePosition(int position);
    void setFunctionNumber(const QString& number) { m_functionNumber = number; }

    void registerCodes(ReplyDispatcher& dispatcher);

    // The DELA function has been read from the gateway in this connection.
    bool isRead() const { return m_read; }

    // Page shown: reads when connected and nothing has been read yet.
    void pageShown();
    void getData();
    void add(const QString& number, const QString& extension);
    void deleteRow(int row);
    void updateRow(int row);
    // 0 limited, 1 unlimited, 2 all.
    void clearTable(int which);
    void write();
    void exportCsv(const QString& path);
    // Replaces the unlimited table shown with a file's entries; when the table
    // shows entries, asks first, saying how many it replaces. Nothing is sent.
    void importCsv(const QString& path);
    // What "Write " does to the gateway's entries, as its question says it.
    QString writeEffect() const;

    // The lines of the "Write " batch; empty (and message set) when a value cannot be sent.
    struct Batch {
        std::vector<std::pair<QString, QString>> lines; // command, caption
        QString message;
        QString field;   // the control whose value was refused (object name)
        int row = -1;    // for the unlimited grid: the row
        int column = -1; // and the column
    };
    Batch composeWrite() const;

signals:
    // The function switch or number changed by an answer or a reset.
    void functionChanged();
    // A new connection reset the page: the entries typed in its add boxes were meant for the gateway
    // before and are dropped, so one click on "Add " never sends them to another one.
    void cleared();
    // A line was refused for the value of this control (the unlimited grid: its row and column).
    void fieldRefused(const QString& name, int row, int column);

private:
    // The line that sends an entry, or why it cannot go: the message and the column of the
    // value refused. extension null: a line with the number only (a deletion).
    struct EntryLine {
        std::optional<QString> line;
        QString message;
        int column = -1;
    };
    EntryLine entryLine(const QString& code, const QString& number, const QString* extension) const;
    // Shows an entry's refusal and frames the value: in the add boxes, or in row of the grid.
    void refuse(const EntryLine& refused, int row);
    bool checkConnected();
    void writeOne(const QString& command, const QString& caption);
    void writeBatch(const std::vector<std::pair<QString, QString>>& lines, const QString& panelText);
    void info(const QString& text);
    void writeCsv(const QString& path);
    // Fills the table with an import's entries, then says what it left out (leftOut, when not empty).
    void applyImport(const std::vector<DelaTable::Entry>& entries, const QString& leftOut);
    void reset();
    void registerConfirmations(ReplyDispatcher& dispatcher);
    // The gateway confirmed a line that changes its unlimited entries.
    void heldChanged();
    void showHeld();

    Parts m_parts;
    DelaTable m_limited{DelaTable::Kind::Limited};
    DelaTable m_unlimited{DelaTable::Kind::Unlimited};
    int m_enablePosition = -1;
    QString m_functionNumber;
    bool m_read = false;
    // The unlimited entries as the gateway holds them: from the read and the
    // lines it confirmed since. The table goes back to them after a write.
    std::vector<DelaTable::Entry> m_held;
    bool m_heldChanged = false;
    bool m_writing = false; // a line of this page is on its way
};
