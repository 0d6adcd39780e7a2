#include "data_folder_claim.h"

#include "seams/prompter.h"

#include <QDir>

DataFolderClaim::DataFolderClaim(const QString& folder)
    : m_folder(QDir::toNativeSeparators(QDir(folder).absolutePath())),
      m_path(QDir(folder).filePath(QLatin1String(kLockName))), m_lock(std::make_unique<QLockFile>(m_path)) {
    // Only a dead holder makes a lock stale: a console may run for months.
    m_lock->setStaleLockTime(0);
}

DataFolderClaim::~DataFolderClaim() = default;

bool DataFolderClaim::isHeld() const {
    return m_lock->isLocked();
}

void DataFolderClaim::claim(Prompter& prompter, std::function<void(Outcome)> decided) {
    // Only a lock another console holds is a reason to ask. A folder where no lock file can be made
    // is one where nothing can be written at all; the settings say so when they fail.
    if (m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError) {
        decided(Outcome::Writer);
        return;
    }
    const QString text =
        QStringLiteral("Another Halyard console is already working with the data folder\n%1\n\n"
                       "Two consoles would overwrite each other's settings and journal. Open this one "
                       "read-only? It shows what is stored but changes no file there and does not connect "
                       "to a gateway.\n\nYes: open read-only.  No: quit.")
            .arg(m_folder);
    prompter.ask(Prompt::yesNo(QStringLiteral("Halyard"), text, Prompt::Icon::Warning),
                 [decided = std::move(decided)](Prompt::Button answer) {
                     decided(answer == Prompt::Button::Yes ? Outcome::ReadOnly : Outcome::Quit);
                 });
}
