#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class Prompter;

// One console writes a data folder at a time: Setting.xml, Data.xml, the write journal and the
// gateways' stores have one writer. The claim is a lock file in the folder, held for the console's
// life; a lock left by a console that died is taken over (its process is gone). A second console on
// the folder asks the operator whether to open read-only or quit, before it writes anything.
class DataFolderClaim {
public:
    enum class Outcome { Writer, ReadOnly, Quit };
    static constexpr const char* kLockName = "halyard.lock";

    explicit DataFolderClaim(const QString& folder);
    ~DataFolderClaim();

    // Takes the lock, or asks when a live console holds it; decided gets the outcome (at once when
    // no question was needed).
    void claim(Prompter& prompter, std::function<void(Outcome)> decided);
    bool isHeld() const;
    QString lockPath() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
