/*
 * Draws the cell map: a hexagon per place, the serving place in the middle and the others on a
 * ring around it, each carrying a small grid of value labels from CellInfo. The constructor makes
 * one label per field per place, centres each grid on its hexagon, and lays transparent buttons
 * over the places below kServingPlace that call CellInfo::selectCell. sync, run on
 * CellInfo::changed, copies the values into the labels and shows each click area only while
 * CellInfo calls that place clickable. paintEvent colours the hexagons by role and by whether
 * their BCH field is filled, and the mouse handlers let the frame be dragged.
 */
#include "cell_view.h"

#include "monitor/cell_info.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <cmath>

namespace {

// The frame's fixed size; placeCentre and the Auto and X button positions are worked out from it.
constexpr int kWidth = 560;
constexpr int kHeight = 470;
// Ring places sit kRadius·√3 (about 135 px) from the middle, the distance at which two of these
// flat-topped hexagons share an edge.
constexpr double kRadius = 78; // of one hexagonal cell

// Row captions top to bottom, and which value (in answer order) each row shows.
const char* const kCaptions[] = {"LAC", "CI", "MCC", "BSIC", "BCCH", "RSSI"};
// Maps a display row to a field in answer order: row 0 (LAC) shows field 1, row 2 (MCC) shows
// field 0. kStems is indexed the same way, so the LAC label gets the stem "lblLac".
const int kRowField[] = {1, 2, 0, 3, 4, 5};
// Label name stems in answer order.
const char* const kStems[] = {"lblMCC", "lblLac", "lblCI", "lblBSIC", "lblBCCH", "lblRX"};

// Vertices every 60° starting at angle 0 give points at left and right and flat edges at top and
// bottom.
QPainterPath hexagon(QPointF centre, double r) {
    QPainterPath path;
    for (int i = 0; i < 6; ++i) {
        const double a = M_PI / 3 * i;
        const QPointF p = centre + QPointF(r * std::cos(a), r * std::sin(a));
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

} // namespace

CellView::CellView(CellInfo& cells, QWidget* parent) : QFrame(parent), m_cells(cells) {
    setObjectName(QStringLiteral("picBStat"));
    setFixedSize(kWidth, kHeight);
    setFrameShape(QFrame::Box);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    for (int place = 0; place < CellInfo::kPlaces; ++place) {
        auto* box = new QWidget(this);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(0);
        for (int row = 0; row < CellInfo::kFields; ++row) {
            auto* caption = new QLabel(QLatin1String(kCaptions[row]), box);
            caption->setFont(small);
            grid->addWidget(caption, row, 0);
            auto* value = new QLabel(box);
            value->setFont(small);
            value->setTextFormat(Qt::PlainText);
            // A name such as "lblLac_3" for the LAC row of place 3; m_values is indexed by place
            // and answer-order field, so sync can copy values straight across.
            value->setObjectName(
                QStringLiteral("%1_%2").arg(QLatin1String(kStems[kRowField[row]])).arg(place));
            value->setMinimumWidth(48);
            grid->addWidget(value, row, 1);
            m_values[std::size_t(place)][std::size_t(kRowField[row])] = value;
        }
        box->adjustSize();
        // adjustSize runs first so the box's final width and height are known when it is centred
        // on its place.
        box->move(placeCentre(place) - QPoint(box->width() / 2, box->height() / 2));
        if (place < CellInfo::kServingPlace) {
            auto* area = new QPushButton(this);
            area->setObjectName(QStringLiteral("lblCellSelect_%1").arg(place));
            area->setFlat(true);
            area->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            area->setCursor(Qt::PointingHandCursor);
            area->setToolTip(QStringLiteral("Fix the module on this cell"));
            // A 110 by 96 area centred on the place, lying inside its hexagon.
            area->setGeometry(QRect(placeCentre(place) - QPoint(55, 48), QSize(110, 96)));
            connect(area, &QPushButton::clicked, this, [this, place] { m_cells.selectCell(place); });
            m_clickAreas[std::size_t(place)] = area;
        }
    }
    auto* automatic = new QPushButton(QStringLiteral("Auto"), this);
    automatic->setObjectName(QStringLiteral("cmdCellAuto"));
    automatic->setGeometry(10, kHeight - 36, 70, 26);
    connect(automatic, &QPushButton::clicked, &m_cells, &CellInfo::automatic);
    auto* close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("cmdCellClose"));
    close->setGeometry(kWidth - 36, 8, 26, 26);
    connect(close, &QPushButton::clicked, &m_cells, &CellInfo::close);
    connect(&m_cells, &CellInfo::changed, this, &CellView::sync);
    // CellInfo decides whether the view is open by showing or hiding the frame itself.
    connect(&m_cells, &CellInfo::openChanged, this, &CellView::setVisible);
    sync();
}

// The middle is (280, 230). Place 0 lies straight above it at angle −90°, which puts its centre at
// about (280, 95); place 1 lies at −30°, about (397, 162), and so on clockwise in 60° steps.
QPoint CellView::placeCentre(int place) const {
    const QPointF middle(kWidth / 2.0, kHeight / 2.0 - 5);
    if (place == CellInfo::kServingPlace)
        return middle.toPoint();
    // Place 0 on top, then clockwise.
    const double a = -M_PI / 2 + M_PI / 3 * place;
    const double d = kRadius * std::sqrt(3.0);
    return (middle + QPointF(d * std::cos(a), d * std::sin(a))).toPoint();
}

// Matches the field name, ignoring case, as a substring of the labels' object names in answer
// order and returns the first hit, so "RX" finds "lblRX_2" for place 2; nullptr if no label
// matches.
QLabel* CellView::getControl(const QString& field, int place) const {
    const QString wanted = field.toLower();
    for (int i = 0; i < CellInfo::kFields; ++i) {
        QLabel* label = m_values[std::size_t(place)][std::size_t(i)];
        if (label->objectName().toLower().contains(wanted))
            return label;
    }
    return nullptr;
}

void CellView::sync() {
    for (int place = 0; place < CellInfo::kPlaces; ++place) {
        const CellInfo::Place& values = m_cells.place(place);
        for (int i = 0; i < CellInfo::kFields; ++i)
            m_values[std::size_t(place)][std::size_t(i)]->setText(values[std::size_t(i)]);
        if (place < CellInfo::kServingPlace)
            m_clickAreas[std::size_t(place)]->setVisible(m_cells.clickable(place));
    }
    // The hexagon colours depend on the BCH field, so the frame is repainted along with the
    // labels.
    update();
}

void CellView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fill is kept one pixel inside the box frame drawn by QFrame::paintEvent.
    p.fillRect(rect().adjusted(1, 1, -1, -1), QColor(250, 250, 246));
    for (int place = 0; place < CellInfo::kPlaces; ++place) {
        const bool serving = place == CellInfo::kServingPlace;
        const bool known = !m_cells.place(place)[CellInfo::kBchField].isEmpty();
        // Serving place blue, a place with a known BCH field green, any other place grey.
        const QColor fill = serving ? QColor(196, 226, 255)
                            : known ? QColor(214, 240, 214)
                                    : QColor(236, 236, 236);
        p.setBrush(fill);
        p.setPen(QPen(serving ? QColor(40, 90, 160) : QColor(120, 140, 120), serving ? 2.2 : 1.2));
        // Drawn two pixels smaller than the spacing allows, leaving a thin gap between neighbours.
        p.drawPath(hexagon(placeCentre(place), kRadius - 2));
    }
}

void CellView::mousePressEvent(QMouseEvent* event) {
    // Remembers the offset between cursor and frame position; mouseMoveEvent keeps that offset
    // while the left button is held.
    m_dragFrom = event->globalPosition().toPoint() - pos();
    QFrame::mousePressEvent(event);
}

void CellView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
    QFrame::mouseMoveEvent(event);
}
