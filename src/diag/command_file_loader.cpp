/*
 * Turns the loader dialog's fields into a batch of command lines and hands them to the write queue
 * in file-load mode. The confirm observer, registered on the dispatcher's LoaderConfirm stage,
 * acknowledges the queue's current line when a received line contains m_expected. write sets
 * m_expected, so confirm only acts after a write and only while g_FILE_LOAD is 1.
 */
#include "command_file_loader.h"

#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_prompts.h"
#include "model/write_queue.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"

CommandFileLoader::CommandFileLoader(CSpooling& spool, WriteQueue& writes, StatusProgress& progress,
                                     Prompter& prompter, QObject* parent)
    : QObject(parent), m_spool(spool), m_writes(writes), m_progress(progress), m_prompter(prompter) {}

void CommandFileLoader::registerWith(ReplyDispatcher& dispatcher) {
    dispatcher.addObserver(ReplyDispatcher::Stage::LoaderConfirm,
                           [this](const QString& line) { confirm(line); });
}

void CommandFileLoader::confirm(const QString& line) {
    // An empty expected answer would be found in every line; the queue's own
    // replay of the line it sent is not an answer from the gateway.
    if (m_progress.g_FILE_LOAD != 1 || m_expected.isEmpty() || m_writes.isReplaying())
        return;
    if (line.contains(m_expected))
        m_writes.acknowledge(true);
}

bool CommandFileLoader::write(const diag::LoaderFields& fields) {
    if (!m_spool.isConnected()) {
        m_prompter.ask(gatewayprompts::notConnected());
        return false;
    }
    // Stored before building, so the answer is replaced even when the build is refused or yields
    // no lines.
    m_expected = fields.response;
    const diag::LoaderBuild built = diag::CommandFileBuilder::build(fields);
    if (built.message)
        m_prompter.ask(*built.message);
    if (built.refused)
        return false;
    // Nothing was built but a message may have explained why, so the dialog still hides.
    if (built.lines.empty())
        return true;
    std::vector<WriteQueue::Entry> entries;
    entries.reserve(built.lines.size());
    for (const auto& line : built.lines)
        entries.push_back({line.line, line.label});
    m_writes.startFileLoad(std::move(entries), diag::CommandFileBuilder::timeOutMs(fields.timeOut));
    return true;
}
