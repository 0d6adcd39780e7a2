#pragma once

#include "command_file_builder.h"

#include <QObject>
#include <QString>

class CSpooling;
class Prompter;
class ReplyDispatcher;
class StatusProgress;
class WriteQueue;

// The command file loader's "Write": builds the send list and hands it to
// the write queue in file mode; each line is confirmed by a received line
// that holds the expected answer (or by "OK").
class CommandFileLoader : public QObject {
    Q_OBJECT
public:
    CommandFileLoader(CSpooling& spool, WriteQueue& writes, StatusProgress& progress, Prompter& prompter,
                      QObject* parent = nullptr);

    // Confirms the current line when a line holds the expected answer while
    // the last write progress was the loader's. The expected answer stays in
    // force after the batch, until an ordinary write starts.
    void registerWith(ReplyDispatcher& dispatcher);

    // "Write": true when the dialog hides (a list was handed over, or a
    // message said why nothing was built); false when it stays (the link is
    // down, or the batch was refused for a control character: nothing is sent).
    bool write(const diag::LoaderFields& fields);

    const QString& expected() const { return m_expected; }

private:
    void confirm(const QString& line);

    CSpooling& m_spool;
    WriteQueue& m_writes;
    StatusProgress& m_progress;
    Prompter& m_prompter;
    QString m_expected;
};
