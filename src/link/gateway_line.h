#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The ways a line (or raw bytes) reaches the gateway through the link.
enum class SendPath {
    Own,   // the console's own lines: reads, monitor and dialer commands, call record acknowledgements
    Queue, // the write queue (configuration pages, the command file loader): it notes each line itself
    Typed, // the debug page's SEND
    Relay, // a forwarding peer
    Bytes, // the debug page's Binary: raw bytes, which cannot be judged as lines
};

// What the gateway makes of what is sent to it, judged here once for every
// path: which text is the command it reads, whether the write journal notes it
// before it goes out, and how the SIM PIN is masked wherever a line is shown,
// saved, recorded or journaled.
//
// A carriage return ends a line. The gateway skips line feeds (and NULs) in
// front of a line, so a sender that ends its lines with CR LF puts an LF in
// front of the next line that the gateway ignores: "\nC_RST11" is C_RST11.
namespace gatewayline {

// The line as the gateway reads it: what follows the line feeds and NULs in front.
QStringView command(QStringView line);

// Whether a line that went by this path is noted in the write journal. Every
// command ("C_") is, and every line of the write queue; raw bytes always are,
// as bytes. The console's own call record acknowledgements (C_CDR, sent by the
// call record download) are not: the call record store keeps its own account
// of each, and a download would bury the operator's writes under thousands.
// A C_CDR line typed, relayed or loaded is journaled like any other command.
bool isJournaled(QStringView line, SendPath path);

// The text the journal holds for a line: the line as the gateway reads it.
QString journalText(QStringView line);
// The text the journal holds for raw bytes: each byte as two hexadecimal
// digits, separated by blanks ("43 5F 52 0D"), a PIN in a SIM line among them masked.
QString journalText(QByteArrayView bytes);

// The SIM PIN travels as field 2 of "A_SIM" and "C_SIM" lines. Lines that are
// shown, saved, recorded or journaled carry "****" in its place; other lines
// come back unchanged (and cheaply). Each line of a text with carriage returns
// is masked.
QString masked(const QString& text);

} // namespace gatewayline
