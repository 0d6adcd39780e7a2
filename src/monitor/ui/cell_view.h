#pragma once

#include <QFrame>
#include <array>

class CellInfo;
class QLabel;
class QPushButton;

// The cell view (picBStat): a map of the serving cell in the middle and six
// neighbours around it, each with its six values; a click on a neighbour fixes
// the module on it, "Auto" returns to automatic selection, "X" closes. The
// panel can be dragged.
class CellView : public QFrame {
    Q_OBJECT
public:
    CellView(CellInfo& cells, QWidget* parent = nullptr);

    // Shows what the cell information holds now.
    void sync();
    // The value label of a field name ("MCC", "LAC", "CI", "BSIC", "BCCH", "RX") and a place.
    QLabel* getControl(const QString& field, int place) const;
    QPushButton* clickArea(int place) const { return m_clickAreas.at(std::size_t(place)); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint placeCentre(int place) const;

    CellInfo& m_cells;
    std::array<std::array<QLabel*, 6>, 7> m_values{};
    std::array<QPushButton*, 6> m_clickAreas{};
    QPoint m_dragFrom;
};
