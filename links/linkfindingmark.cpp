#include "linkfindingmark.h"

#include "linklistmodel.h"

#include <QCoreApplication>
#include <QFont>
#include <QModelIndex>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace {

// Room between the mark, the row's end and the text.
constexpr int Margin = 2;

} // namespace

QVariant LinkFindingRoleValue(const LinkFinding *finding)
{
    return finding ? QVariant(int(finding->kind)) : QVariant();
}

QString LinkFindingToolTip(const LinkFinding *finding)
{
    if (!finding)
        return {};
    const QString what = finding->kind == LinkFinding::Kind::Dead
                             ? QCoreApplication::translate("LinkFindings", "Dead link: %1")
                             : QCoreApplication::translate("LinkFindings", "Moved to %1");
    // Local time, in a form no locale misreads.
    const QString when = finding->checked.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return QLatin1Char('\n') + what.arg(finding->detail) + QLatin1Char('\n')
           + QCoreApplication::translate("LinkFindings", "Checked %1 by \"tolvane check\"").arg(when);
}

QString LinkFindingSpoken(const LinkFinding *finding)
{
    if (!finding)
        return {};
    return QStringLiteral(", ")
           + (finding->kind == LinkFinding::Kind::Dead ? QCoreApplication::translate("LinkFindings", "dead link")
                                                        : QCoreApplication::translate("LinkFindings", "moved link"));
}

LinkFindingMark::LinkFindingMark(const QModelIndex &index, const QRect &rowRect)
{
    const QVariant kind = index.data(LinkListModel::FindingRole);
    if (!kind.isValid())
        return;
    m_shown = true;
    m_kind = LinkFinding::Kind(kind.toInt());
    // As high as the row allows, within its height whatever the font.
    const int size = std::max(5, std::min(rowRect.height() - 3, 12));
    m_mark = QRect(rowRect.right() - Margin - size + 1, rowRect.top() + (rowRect.height() - size) / 2, size, size);
}

QColor LinkFindingMark::colour() const
{
    return m_kind == LinkFinding::Kind::Dead ? QColor(0xC6, 0x28, 0x28) : QColor(0x15, 0x65, 0xC0);
}

void LinkFindingMark::restyle(QFont *font, QRect *textRect) const
{
    if (!m_shown)
        return;
    if (m_kind == LinkFinding::Kind::Dead)
        font->setStrikeOut(true);
    textRect->setRight(std::min(textRect->right(), m_mark.left() - Margin - 1));
}

void LinkFindingMark::tint(QColor *pen, bool selected) const
{
    // A selected row keeps the highlight's own text colour.
    if (!m_shown || selected)
        return;
    const QColor mark = colour();
    const auto mix = [](int text, int towards) { return (text * 3 + towards * 2) / 5; };
    const qreal alpha = pen->alphaF();
    *pen = QColor(mix(pen->red(), mark.red()), mix(pen->green(), mark.green()), mix(pen->blue(), mark.blue()));
    pen->setAlphaF(alpha);
}

void LinkFindingMark::paint(QPainter *painter) const
{
    if (!m_shown)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A white ring keeps it clear of a selected row's highlight.
    painter->setPen(QPen(Qt::white, 1));
    painter->setBrush(colour());
    const QRectF disc = QRectF(m_mark).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->drawEllipse(disc);

    const QPointF centre = disc.center();
    const qreal arm = disc.width() * 0.24;
    QPainterPath glyph;
    if (m_kind == LinkFinding::Kind::Dead) {
        glyph.moveTo(centre + QPointF(-arm, -arm));
        glyph.lineTo(centre + QPointF(arm, arm));
        glyph.moveTo(centre + QPointF(arm, -arm));
        glyph.lineTo(centre + QPointF(-arm, arm));
    } else {
        const qreal reach = arm * 1.3;
        glyph.moveTo(centre + QPointF(-reach, 0));
        glyph.lineTo(centre + QPointF(reach, 0));
        glyph.moveTo(centre + QPointF(reach - arm, -arm));
        glyph.lineTo(centre + QPointF(reach, 0));
        glyph.lineTo(centre + QPointF(reach - arm, arm));
    }
    painter->setPen(QPen(Qt::white, std::max(1.4, disc.width() / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(glyph);
    painter->restore();
}
