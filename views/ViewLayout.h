#pragma once
// Geometry of the project window's two panes as pure functions of sizes:
// the film strip of thumbnails and the composition view's fitted picture,
// its hot-spot points and their hit test. Painting and mouse handling both
// use these, and the tests check them without a display.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace thumbs {

constexpr int kTop = 30;          // y of the thumbnails' top edge
constexpr int kGap = 10;          // left margin and gap between thumbnails
constexpr int kBottom = 40;       // room under the thumbnails for the names
constexpr int kMarkerBefore = 7;  // marker left of an item's left edge
constexpr int kMarkerAfter = 3;   // marker right of the last item's right edge
constexpr int kMarkerWidth = 3;
constexpr int kRaise = 3;         // offset of the raised current item

// Thumbnail height for a client height (fixed when the view first shows).
inline int ThumbHeight(int clientHeight) { return clientHeight - kBottom - kTop; }

// Width of a w x h picture shown T pixels tall (truncated); a picture of
// no height is shown square.
int ThumbWidth(int T, int w, int h);

// Rectangles of the thumbnails (x from 10, y from 30, T tall) for pictures
// of the given sizes, and the scroll width of the whole strip.
std::vector<QRect> LayOut(int T, const std::vector<QSize>& pictures);
int ScrollWidth(const std::vector<QRect>& cells);
inline int ScrollHeight(int T) { return T + kTop + kBottom; }

// Where a drop at logical x would insert: -1 with no items, the count at or
// beyond the last right edge, 0 below 0, else the item whose zone (from the
// previous item's right edge to its own right edge) holds x.
int InsertionIndex(const std::vector<QRect>& cells, int x);

// The insertion marker for index k (empty for an index out of range).
QRect MarkerRect(const std::vector<QRect>& cells, int k);

// The index an item at s ends at when moved before insertion index t, or
// -1 when the move changes nothing (s == t, s out of range, t outside
// 0..count). Moving forward lands at t - 1.
int MoveTarget(int count, int s, int t);

// Hot-spot dot centre on a thumbnail at cell x for a picture point
// (x, y), given the picture's scale and box placement, T / h truncating
// each product as drawn.
QPoint HotspotDot(int cellX, int T, int boxHeight, int x, int y, double scaleX, double scaleY,
                  double boxScaleX, double boxScaleY, int boxOffsetX, int boxOffsetY);

} // namespace thumbs

namespace compose {

constexpr int kMargin = 10;
constexpr int kPanelHeight = 100;
constexpr int kLinkHalfWidth = 15;   // hit box of a link: 30 x 16 around its point
constexpr int kLinkHalfHeight = 8;
constexpr int kLabelWidth = 30;      // caption label of a link
constexpr int kLabelHeight = 16;

struct Fit {
    QRect image;       // where the picture is drawn (logical coordinates)
    QPoint offset;     // centring offsets inside the W x H area
    double zoom = 1.0; // drawn height / picture height
    QSize scroll;      // scroll size for a panorama
};

// Lays a w x h picture into a client of the given size under a panel of
// `panelHeight`: fitted (enlarged or shrunk, aspect kept) unless
// `originalSize`, then centred; 10-pixel margins all round.
Fit FitPicture(QSize client, int panelHeight, int w, int h, bool originalSize);

// The on-screen point of a link at picture point (x, y).
QPoint LinkPoint(const Fit& fit, double scaleX, double scaleY, int x, int y);

// True when `p` lies within 15 pixels across and 8 up or down of `link`.
bool LinkHit(QPoint link, QPoint p);

// The picture point under screen point `p`, clamped to the original
// picture size.
QPoint PicturePoint(const Fit& fit, double scaleX, double scaleY, QPoint p, int originalWidth,
                    int originalHeight);

// Where the caption label of a link at picture point (x, y) sits.
QRect LabelRect(const Fit& fit, double scaleX, double scaleY, int x, int y);

} // namespace compose
