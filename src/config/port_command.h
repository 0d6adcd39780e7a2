#pragma once

#include <QString>
#include <array>

class GatewayModel;

// What the port view holds when "Write Port Setting" is pressed. The view
// fills it with what the operator can see: an include box that is hidden
// counts as unticked, an unchosen list is -1.
struct PortForm {
    enum Include { MinDigits, MaxDigits, Pause, SendComplete, RelaxTime, Volumes, NoRegTimer, AudioBits };
    std::array<bool, 8> include{true, true, true, true, true, true, true, true}; // chkIncGrpMod
    QString noRegTimer;   // txtNoRegTimer (Siemens modules)
    QString dayRestore;   // TxtDayRestore, carried back to WaveCom modules
    int txPosition = 3;   // SldTXvol, WaveCom 0..6
    int rxPosition = 3;   // SldRXvol
    int txSiemens = 0;    // SldTX_SE, Siemens 0..4
    int rxSiemens = 0;    // SldRX_SE
    QString minDigits;    // TxtMinDigits
    QString maxDigits;    // TxtMaxDigits
    QString pause;        // TxtIntDigPause
    int sendComplete = 0; // CmbSendComplete: 0 OMIT, 1 HASH
    QString relaxTime;    // cmbRelaxTime, seconds ("0.5" .. "5")
    int comfortTone = 0;  // cmbID_LCR: 0 Disable, 1 Enable
    int audioMode = 0;    // cmbAUDIO: 0 "Audio mode 2", 1 "Audio mode 6"
};

// A built command line, or the validation text to show (title "Palvex message").
struct CommandResult {
    QString line;
    QString error;
    bool ok() const { return error.isEmpty() && !line.isEmpty(); }
};

// Builds and validates "C_MOD" lines.
namespace MWriteSet {

// WaveCom volume codes sent for slider positions 0..6; empty outside.
QString wavecomTxCode(int position);
QString wavecomRxCode(int position);

// The checks of the shared values in the order the operator meets them:
// digits, pause, intercall timer. Empty when the form passes.
QString validatePortForm(const PortForm& form);
// The port view's control (object name) whose value a validation message is
// about; empty for another message.
QString fieldOfError(const QString& error);

// The "C_MOD" line for the port a node key names (MODsm, CDMsm): its record
// decides Siemens or WaveCom codes. With validate the shared values are
// checked first; a Siemens no-registration timer is always checked. singleCdma
// writes a CDMA port (field 1 "1"). An empty line and empty error: the key
// names no port.
CommandResult buildPortCommand(const GatewayModel& model, const QString& key, const PortForm& form,
                               bool validate, bool singleCdma);

} // namespace MWriteSet
