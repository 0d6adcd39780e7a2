#pragma once

#include <QString>
#include <QStringView>
#include <array>

// How the status record rules read the fields of a record.
namespace statusfields {

// Network code 20 has no entry in the status text table; this is what it shows.
inline constexpr QStringView kNoNetworkText = u"NO NETWORK";

// The leading number of a field, clamped to an int: numbers from the wire fit
// an int for every use here, anything larger is out of range anyway.
int numberOf(QStringView text);

// The text of a status code exactly as received. A code without a text throws
// LineAnalysisError: it ends the record that needed it.
QString textOf(QStringView code);

// Port number of an address's slave and module digits; throws LineAnalysisError
// outside the gateway.
int portOfAddress(int slave, int module);

// The decimal text of a number, as QString::number writes it, held in place.
class NumberText {
public:
    explicit NumberText(long long value);
    QStringView view() const { return QStringView(m_text.data() + m_start, m_text.size() - m_start); }

private:
    std::array<char16_t, 24> m_text{};
    std::size_t m_start = 0;
};

// An alarm record [slave, module, SIM, code, p1, p2, p3], its texts viewing the
// line or record they came from.
struct AlarmRecord {
    int slave = 0;
    int module = 0;
    int sim = 0;
    QStringView code;
    QStringView p1;
    QStringView p2;
    QStringView p3;

    bool isSystem() const { return slave == 0 && module == 0 && sim == 0; }
};

} // namespace statusfields
