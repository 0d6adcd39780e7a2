#pragma once

// Lets tests make files unreadable or read-only with chmod also when they run as root: root
// passes every permission check through two capabilities, which this drops for the rest of the process.
// Afterwards the checks below tell whether a permission really holds, so a test can verify its set-up.

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

inline void obeyFilePermissions() {
#ifdef Q_OS_LINUX
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const unsigned bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    syscall(SYS_capset, &header, data);
#endif
}

inline bool isReadableNow(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

inline bool isWritableNow(const QString& path) {
    if (QFileInfo(path).isDir()) {
        QFile probe(path + "/.probe");
        const bool created = probe.open(QIODevice::WriteOnly);
        probe.remove();
        return created;
    }
    QFile file(path);
    return file.open(QIODevice::ReadWrite | QIODevice::Append);
}
