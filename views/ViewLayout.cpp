/*
 * Computes the strip and composition geometry as plain arithmetic on sizes and rectangles.
 * LayOut's cells feed ScrollWidth, InsertionIndex and MarkerRect, and MoveTarget turns an
 * insertion index into a final position. The compose functions all start from the Fit that
 * FitPicture returns.
 */
#include "views/ViewLayout.h"

#include <algorithm>

namespace thumbs {

int ThumbWidth(int T, int w, int h)
{
    if (h <= 0 || w <= 0)
        return T;
    // Truncated: T 100 for a 640 x 480 picture gives 133.
    return static_cast<int>(static_cast<double>(T) / h * w);
}

std::vector<QRect> LayOut(int T, const std::vector<QSize>& pictures)
{
    std::vector<QRect> cells;
    cells.reserve(pictures.size());
    // Widths 133 and 75 give cells at x 10 and 153, both at y kTop.
    int x = kGap;
    for (const QSize& s : pictures) {
        const int width = ThumbWidth(T, s.width(), s.height());
        cells.emplace_back(QPoint(x, kTop), QSize(width, T));
        x += width + kGap;
    }
    return cells;
}

int ScrollWidth(const std::vector<QRect>& cells)
{
    // Ends one gap past the last cell: for those two cells 10 + 143 + 85 = 238.
    int width = kGap;
    for (const QRect& c : cells)
        width += c.width() + kGap;
    return width;
}

int InsertionIndex(const std::vector<QRect>& cells, int x)
{
    if (cells.empty())
        return -1;
    const int count = static_cast<int>(cells.size());
    // QRect::right() is the last pixel; the edge is one beyond it.
    if (x >= cells.back().left() + cells.back().width())
        return count;
    if (x < 0)
        return 0;
    // Zones are contiguous, so a gap belongs to the cell after it: with right edges 143 and 228, x
    // 148 gives 1.
    int zoneLeft = 0;
    for (int i = 0; i < count; ++i) {
        const int edge = cells[i].left() + cells[i].width();
        if (x >= zoneLeft && x < edge)
            return i;
        zoneLeft = edge;
    }
    return count;
}

QRect MarkerRect(const std::vector<QRect>& cells, int k)
{
    const int count = static_cast<int>(cells.size());
    if (k < 0 || k > count || count == 0)
        return {};
    // A cell at 153 puts the marker at x 146; k equal to the count puts it 3 past the last cell.
    if (k < count)
        return QRect(cells[k].left() - kMarkerBefore, cells[k].top(), kMarkerWidth, cells[k].height());
    const QRect& last = cells.back();
    return QRect(last.left() + last.width() + kMarkerAfter, last.top(), kMarkerWidth, last.height());
}

int MoveTarget(int count, int s, int t)
{
    // With 5 items, moving 1 before 4 ends at 3; moving 1 before 2 ends at 1, itself, so -1.
    if (s == t || s < 0 || s >= count || t < 0 || t > count)
        return -1;
    const int final = t > s ? t - 1 : t;
    return final == s ? -1 : final;
}

QPoint HotspotDot(int cellX, int T, int boxHeight, int x, int y, double scaleX, double scaleY,
                  double boxScaleX, double boxScaleY, int boxOffsetX, int boxOffsetY)
{
    // Box height 480, T 100 and point (320, 240) with unit scales and no offsets give (cellX + 66,
    // 30 + 50).
    const double k = boxHeight > 0 ? static_cast<double>(T) / boxHeight : 1.0;
    const int bx = static_cast<int>(x * scaleX * boxScaleX) + boxOffsetX;
    const int by = static_cast<int>(y * scaleY * boxScaleY) + boxOffsetY;
    return QPoint(cellX + static_cast<int>(k * bx), kTop + static_cast<int>(k * by));
}

} // namespace thumbs

namespace compose {

Fit FitPicture(QSize client, int panelHeight, int w, int h, bool originalSize)
{
    Fit fit;
    const int W = client.width() - 2 * kMargin;
    const int H = client.height() - panelHeight - 2 * kMargin;
    int width = w, height = h;
    if (!originalSize && w > 0 && h > 0 && W > 0 && H > 0) {
        const double dw = w, dh = h;
        const bool wideFits = w <= W, highFits = h <= H;
        if (wideFits == highFits) {
            // Both fit (enlarge) or both overflow (shrink): fill the height
            // first, then the width when the height leaves it too wide.
            height = H;
            width = static_cast<int>(H / dh * dw);
            if (width > W) {
                width = W;
                height = static_cast<int>(W / dw * dh);
            }
        } else if (!wideFits) {
            // Only the width overflows: an 800 x 300 picture in a 600 x 400 area becomes 600 x
            // 225.
            width = W;
            height = static_cast<int>(W / dw * dh);
        } else {
            height = H;
            width = static_cast<int>(H / dh * dw);
        }
    }
    // Zoom comes from the height alone, so truncated widths do not affect it.
    fit.zoom = h > 0 ? static_cast<double>(height) / h : 1.0;
    fit.offset = QPoint(std::max((W - width) / 2, 0), std::max((H - height) / 2, 0));
    fit.image = QRect(fit.offset.x() + kMargin, panelHeight + fit.offset.y() + kMargin, width, height);
    fit.scroll = QSize(width + fit.offset.x() + 2 * kMargin, panelHeight + height + fit.offset.y() + 2 * kMargin);
    return fit;
}

QPoint LinkPoint(const Fit& fit, double scaleX, double scaleY, int x, int y)
{
    return QPoint(static_cast<int>(x * fit.zoom * scaleX) + fit.image.left(),
                  static_cast<int>(y * fit.zoom * scaleY) + fit.image.top());
}

bool LinkHit(QPoint link, QPoint p)
{
    return p.x() >= link.x() - kLinkHalfWidth && p.x() <= link.x() + kLinkHalfWidth &&
           p.y() >= link.y() - kLinkHalfHeight && p.y() <= link.y() + kLinkHalfHeight;
}

QPoint PicturePoint(const Fit& fit, double scaleX, double scaleY, QPoint p, int originalWidth,
                    int originalHeight)
{
    // A scale of 0 or below counts as 1, so the division is not by zero unless the zoom is.
    const double zx = fit.zoom * (scaleX > 0 ? scaleX : 1.0);
    const double zy = fit.zoom * (scaleY > 0 ? scaleY : 1.0);
    int x = zx > 0 ? static_cast<int>((p.x() - fit.image.left()) / zx) : 0;
    int y = zy > 0 ? static_cast<int>((p.y() - fit.image.top()) / zy) : 0;
    x = std::clamp(x, 0, std::max(originalWidth, 0));
    y = std::clamp(y, 0, std::max(originalHeight, 0));
    return QPoint(x, y);
}

QRect LabelRect(const Fit& fit, double scaleX, double scaleY, int x, int y)
{
    const QPoint c = LinkPoint(fit, scaleX, scaleY, x, y);
    return QRect(c.x() - kLinkHalfWidth, c.y() - kLinkHalfHeight, kLabelWidth, kLabelHeight);
}
} // namespace compose
