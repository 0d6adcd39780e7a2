#pragma once

#include <QString>
#include <QStringList>

// The input histories kept in Data.xml, one section per input field (host address "IPSave", debug filter
// "DBGFilter"). The keys "ip0".."ip5" hold up to six texts, "ip0" the most recent; "index" holds the number
// of entries found when the list was last loaded.
namespace historylist {

struct Loaded {
    QStringList items; // as added to the drop-down, up to and including the first empty entry
    QString inputText; // the input field's text after loading
};

// Reads "ip0".."ip5" up to the first empty one, stores that count in "index", and gives a blank input field
// (empty or only white space) the text of "ip0".
Loaded Load(const QString& dataXmlPath, const QString& section, const QString& currentInput);

// Puts inputText in front of the history unless one of the six entries already equals it, ignoring letter
// case. An empty input is never stored; the entry in "ip5" falls off when a new one comes in.
void Remember(const QString& dataXmlPath, const QString& section, const QString& inputText);

} // namespace historylist
