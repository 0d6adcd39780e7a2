/*
 * Returns the one notifier, a function-local static built on the first call.
 */
#include "settings_notifier.h"

SettingsNotifier& SettingsNotifier::instance() {
    static SettingsNotifier notifier;
    return notifier;
}
