/*
 * Shows the document's entries as a horizontally scrolling strip of thumbnails, laid out by the
 * thumbs geometry functions and painted from the picture cache. Document hints drive LayOut, which
 * measures each entry, stores the cell rectangles in m_cells and on the items, then syncs the
 * per-entry slider and check-box widgets, the scroll range and a repaint. Cells, the drag outline
 * and the insertion marker are all in logical coordinates; Logical and Repaint convert to and from
 * the viewport using the horizontal scroll value. A left press starts a drag reorder that the
 * release turns into MoveItem, and file drops go through InsertFiles. A right click on a sound
 * stores its folder and file for PlaySound.
 */
#include "views/ThumbnailView.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "image/PixDib.h"
#include "ui/DragSession.h"
#include "views/InfoPanels.h"
#include "views/PictureCache.h"
#include "views/ViewCommon.h"
#include "warble/Wave.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QUrl>

#include <algorithm>

namespace {

// Controls sit in a 20-pixel band above the thumbnails, whose top edge is thumbs::kTop (30).
constexpr int kControlTop = 5;       // sliders and check boxes: y 5 to 25
constexpr int kControlHeight = 20;
// AutoScroll moves by how far the pointer is inside this band: a pointer 10 pixels from the right
// edge scrolls 30 pixels.
constexpr int kEdgeScroll = 40;      // auto-scroll within this of an edge
// ThumbHeight is the client height less 70, so it can be tiny or negative in a short pane; this
// floor keeps thumbnails at least 24 tall.
constexpr int kMinThumbHeight = 24;
const QColor kShadow(100, 100, 100);

// Widening of a thumbnail's rectangle that covers its raise, frame and name.
QRect Widened(const QRect& cell)
{
    // Reaches 7 pixels left and right for the insertion marker, 3 up for the raised current entry
    // and 50 down for the file name; used both to skip cells outside the clip and to invalidate a
    // single entry.
    return cell.adjusted(-thumbs::kMarkerBefore, -thumbs::kRaise, thumbs::kMarkerBefore, 50);
}


} // namespace

// Runs OnDocument(HintAll) once after registering, so the strip matches the document before any
// hint arrives.
CThumbnailView::CThumbnailView(CVesperAuthorDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_player(std::make_unique<CWave>())
{
    setObjectName(QStringLiteral("ThumbnailView"));
    setAccessibleName(tr("Pictures"));
    SetUpDropPane(this);
    // The strip is a single row, so only horizontal scrolling is offered.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(20);

    m_soundMenu = new QMenu(this);
    m_soundMenu->addAction(tr("&Play"), this, &CThumbnailView::PlaySound);
    m_soundMenu->addAction(tr("&Stop"), this, &CThumbnailView::StopSound);

    // The listener id is kept so the destructor can remove it; the lambda captures this.
    m_listener = m_doc.AddListener([this](DocHint hint) { OnDocument(hint); });
    OnDocument(HintAll);
}

CThumbnailView::~CThumbnailView()
{
    m_doc.RemoveListener(m_listener);
    StopSound();
}

QSlider* CThumbnailView::TimeSlider(int i) const
{
    // Null for any index outside the current set of sliders.
    return i >= 0 && i < int(m_sliders.size()) ? m_sliders[size_t(i)] : nullptr;
}

QCheckBox* CThumbnailView::IncludeBox(int i) const
{
    return i >= 0 && i < int(m_boxes.size()) ? m_boxes[size_t(i)] : nullptr;
}

int CThumbnailView::ScrollX() const { return horizontalScrollBar()->value(); }

// Adds the scroll offset to turn a viewport point into a strip point.
QPoint CThumbnailView::Logical(QPoint p) const { return p + QPoint(ScrollX(), 0); }

void CThumbnailView::SetThumbHeight(int T)
{
    // Marking the height fixed stops showEvent from replacing it later.
    m_thumbHeight = std::max(T, kMinThumbHeight);
    m_heightFixed = true;
    LayOut();
}

// ---- document changes --------------------------------------------------------

void CThumbnailView::OnDocument(int hint)
{
    // Hints that change only the selection or mode repaint, field and settings hints reload the
    // controls, and any other hint prunes the picture cache and lays the strip out again.
    switch (hint) {
    case HintCurrent:
    case HintMode:
        Repaint(QRect());
        break;
    case HintItemFields:
    case HintSettings:
        SyncControls();
        break;
    // Ignored by the strip.
    case HintPageOptions:
    case HintCloseHtml:
        break;
    default: // entries added, removed, moved, or everything
        ThePictureCache().Prune();
        LayOut();
        break;
    }
}

void CThumbnailView::LayOut()
{
    // Uses the cache's display size of each picture and falls back to the item's stored size when
    // the cache has none, so an unloaded picture still gets a width.
    std::vector<QSize> sizes;
    sizes.reserve(m_doc.m_items.size());
    for (const auto& item : m_doc.m_items) {
        QSize s = ThePictureCache().PictureSize(*item, CPictureCache::Display);
        if (s.isEmpty())
            s = QSize(item->m_size.cx, item->m_size.cy);
        sizes.push_back(s);
    }
    m_cells = thumbs::LayOut(m_thumbHeight, sizes);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const QRect& c = m_cells[i];
        // Stored as left, top, right, bottom with right one past the last pixel: a cell at x 10,
        // width 80, T 100 becomes {10, 30, 90, 130}.
        m_doc.m_items[i]->m_cell = {c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
    }
    // Follows the new cells, so PlaceControls and the scroll range read the fresh m_cells.
    SyncControls();
    UpdateScrollRange();
    Repaint(QRect());
}

void CThumbnailView::SyncControls()
{
    const size_t n = m_doc.m_items.size();
    // Surplus widgets go from the end; a widget's entry is its position in the list, not anything
    // stored on it.
    while (m_sliders.size() > n) {
        delete m_sliders.back();
        m_sliders.pop_back();
    }
    while (m_boxes.size() > n) {
        delete m_boxes.back();
        m_boxes.pop_back();
    }
    while (m_sliders.size() < n) {
        auto* slider = new QSlider(Qt::Horizontal, viewport());
        slider->setFocusPolicy(Qt::NoFocus);
        // The handler finds its slider's position by pointer on each change rather than capturing
        // an index, since the list can shrink and regrow. It writes through the document's
        // CTimeSlider and copies that slider's pos, not the raw value, into the item's m_time.
        connect(slider, &QSlider::valueChanged, this, [this, slider](int value) {
            const auto it = std::find(m_sliders.begin(), m_sliders.end(), slider);
            const int i = int(it - m_sliders.begin());
            if (it == m_sliders.end() || !m_doc.IsValidIndex(i) || size_t(i) >= m_doc.m_timeSliders.size())
                return;
            m_doc.m_timeSliders[size_t(i)].SetPos(value);
            m_doc.m_items[size_t(i)]->m_time = m_doc.m_timeSliders[size_t(i)].pos;
            slider->setToolTip(tr("%1 sec").arg(value));
            // Only the current entry's field panel shows this value, so only then is
            // HintItemFields sent.
            if (i == m_doc.m_current)
                m_doc.UpdateAllViews(HintItemFields);
            // Focus goes back to the strip so later keys reach keyPressEvent.
            setFocus(Qt::OtherFocusReason);
        });
        m_sliders.push_back(slider);
    }
    while (m_boxes.size() < n) {
        auto* box = new QCheckBox(viewport());
        box->setFocusPolicy(Qt::NoFocus);
        // Same lookup by pointer; the document stores 1 for on and 0 for off.
        connect(box, &QCheckBox::toggled, this, [this, box](bool on) {
            const auto it = std::find(m_boxes.begin(), m_boxes.end(), box);
            const size_t i = size_t(it - m_boxes.begin());
            if (it != m_boxes.end() && i < m_doc.m_includeBoxes.size())
                m_doc.m_includeBoxes[i] = on ? 1 : 0;
            setFocus(Qt::OtherFocusReason);
        });
        m_boxes.push_back(box);
    }
    for (size_t i = 0; i < n; ++i) {
        const QString file = QString::fromStdString(m_doc.m_items[i]->m_file);
        m_sliders[i]->setAccessibleName(tr("Display time of %1").arg(file));
        m_boxes[i]->setAccessibleName(tr("Include %1").arg(file));
        // Entries beyond the document's slider and box arrays keep whatever their widgets held.
        if (i < m_doc.m_timeSliders.size()) {
            const CTimeSlider& s = m_doc.m_timeSliders[i];
            // Blocks valueChanged while loading, so the load does not write back or send
            // HintItemFields.
            QSignalBlocker block(m_sliders[i]);
            m_sliders[i]->setRange(s.min, s.max);
            m_sliders[i]->setValue(s.pos);
            m_sliders[i]->setToolTip(tr("%1 sec").arg(s.pos));
        }
        if (i < m_doc.m_includeBoxes.size()) {
            QSignalBlocker block(m_boxes[i]);
            m_boxes[i]->setChecked(m_doc.m_includeBoxes[i] != 0);
        }
    }
    PlaceControls();
}

// Widgets are viewport children and do not move with the painted content, so each is shifted by
// the scroll value. The check box starts at the cell's middle less 8: for a cell 80 wide, 32
// pixels in. Sliders show only for slide shows and banners, boxes only for audio pages.
void CThumbnailView::PlaceControls()
{
    const int kind = m_doc.m_kind;
    const bool sliders = kind == SlideShow || kind == Banner;
    const bool boxes = kind == Audio;
    const int dx = ScrollX();
    // SyncControls sizes both widget lists to the entry count, so m_boxes is indexed under the
    // same bound.
    for (size_t i = 0; i < m_cells.size() && i < m_sliders.size(); ++i) {
        const QRect& c = m_cells[i];
        const QRect place(c.left() - dx, kControlTop, c.width(), kControlHeight);
        m_sliders[i]->setGeometry(place);
        m_sliders[i]->setVisible(sliders);
        m_boxes[i]->setGeometry(place.adjusted(place.width() / 2 - 8, 0, 0, 0));
        m_boxes[i]->setVisible(boxes);
    }
}

void CThumbnailView::UpdateScrollRange()
{
    const int width = thumbs::ScrollWidth(m_cells);
    QScrollBar* bar = horizontalScrollBar();
    // Maximum is the strip width less the viewport width, never below 0: a strip 1,210 wide in a
    // 600-pixel viewport scrolls 0 to 610.
    bar->setRange(0, std::max(0, width - viewport()->width()));
    bar->setPageStep(viewport()->width());
}

void CThumbnailView::Repaint(QRect logical)
{
    // A null rectangle repaints the whole viewport and is the only case counted in m_repaints; any
    // other rectangle is shifted from logical to viewport coordinates.
    if (logical.isNull()) {
        ++m_repaints;
        viewport()->update();
    } else {
        viewport()->update(logical.translated(-ScrollX(), 0));
    }
}

void CThumbnailView::RepaintItems(int a, int b)
{
    // Repaints the entries whose look changes with the selection; -1 and other out-of-range
    // indices are skipped.
    for (int i : {a, b})
        if (i >= 0 && i < int(m_cells.size()))
            Repaint(Widened(m_cells[size_t(i)]));
}

// ---- painting ------------------------------------------------------------------

void CThumbnailView::Render(QPainter& painter, int scrollX) const
{
    // The translate lets everything below draw in logical coordinates; save and restore leave the
    // caller's painter as it was.
    painter.save();
    painter.translate(-scrollX, 0);
    // Read after the translate, so the clip is in logical coordinates like the cells; with no clip
    // the viewport's span at scrollX is used.
    const QRect visible = painter.clipBoundingRect().isNull()
                              ? QRect(scrollX, 0, viewport()->width(), viewport()->height())
                              : painter.clipBoundingRect().toAlignedRect();
    const int T = m_thumbHeight;
    const bool panorama = m_doc.m_kind == Panorama;
    CPictureCache& cache = ThePictureCache();
    QFontMetrics fm(painter.font());
    for (size_t i = 0; i < m_cells.size() && i < m_doc.m_items.size(); ++i) {
        const QRect& c = m_cells[i];
        if (!Widened(c).intersects(visible))
            continue;
        const CProjectItem& item = *m_doc.m_items[i];
        // Each cell gets a grey block 3 pixels up and left; a normal entry leaves a strip of it
        // showing as a shadow, while the raised current entry covers it fully.
        const int d = int(i) == m_doc.m_current ? thumbs::kRaise : 0;
        painter.fillRect(QRect(c.left() - 3, c.top() - 3, c.width(), T), kShadow);
        const QRect picture(c.left() - d, c.top() - d, c.width(), T);
        const QPixmap& pixmap = cache.Scaled(item, CPictureCache::Display, picture.size());
        if (!pixmap.isNull())
            painter.drawPixmap(picture.topLeft(), pixmap);
        else
            painter.fillRect(picture, QColor(230, 230, 230));
        painter.setPen(Qt::black);
        painter.drawRect(picture.adjusted(-1, -1, 0, 0));
        // Elided in the middle to the cell width plus the gap less 2, so a name may run into the
        // gap but stops short of the next name.
        const QString name = fm.elidedText(QString::fromStdString(item.m_file), Qt::ElideMiddle,
                                           c.width() + thumbs::kGap - 2);
        // Baseline is the font ascent below a point 2 pixels under the thumbnail, inside the 50
        // pixels Widened allows.
        painter.drawText(QPoint(c.left(), c.top() + T + 2 + fm.ascent()), name);
        // Panorama entries get a red dot per hot spot; a hot spot at (0, 0) is skipped.
        if (panorama && !item.m_hotspots.empty()) {
            const CPixDib* dib = item.m_picture.get();
            const QSize box = cache.PictureSize(item, CPictureCache::Display);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::red);
            painter.setRenderHint(QPainter::Antialiasing, true);
            for (const auto& h : item.m_hotspots) {
                if (h->m_x == 0 && h->m_y == 0)
                    continue;
                // Without a loaded picture every scale is 1 and every offset 0, and with no cached
                // size the box height is T, so the factor is 1.
                const QPoint dot = thumbs::HotspotDot(
                    c.left(), T, box.isEmpty() ? T : box.height(), h->m_x, h->m_y,
                    dib ? dib->GetScaleX() : 1.0, dib ? dib->GetScaleY() : 1.0,
                    dib ? dib->GetBoxScaleX() : 1.0, dib ? dib->GetBoxScaleY() : 1.0,
                    dib ? dib->GetBoxOffsetX() : 0, dib ? dib->GetBoxOffsetY() : 0);
                painter.drawEllipse(QRect(dot.x() - 3, dot.y() - 3, 6, 6));
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
        }
    }
    // The red frame follows the raised picture and is drawn only when the current index names both
    // a valid item and a cell.
    if (m_doc.IsValidIndex(m_doc.m_current) && size_t(m_doc.m_current) < m_cells.size()) {
        const QRect& c = m_cells[size_t(m_doc.m_current)];
        painter.setPen(QPen(Qt::red, 1));
        painter.drawRect(c.translated(-thumbs::kRaise, -thumbs::kRaise).adjusted(-1, -1, 0, 0));
    }
    if (m_insertAt >= 0) {
        const QRect marker = thumbs::MarkerRect(m_cells, m_insertAt);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(255, 230, 0));
        painter.drawRect(marker.adjusted(0, 0, -1, -1));
        painter.setBrush(Qt::NoBrush);
    }
    if (m_reorder) {
        painter.setPen(QPen(QColor(40, 90, 200), 2, Qt::DashLine));
        painter.drawRect(m_outline.adjusted(1, 1, -1, -1));
    }
    painter.restore();
}

void CThumbnailView::paintEvent(QPaintEvent* e)
{
    QPainter painter(viewport());
    // Clipping to the damaged area lets Render skip cells outside it.
    painter.setClipRect(e->rect());
    Render(painter, ScrollX());
}

void CThumbnailView::showEvent(QShowEvent* e)
{
    QAbstractScrollArea::showEvent(e);
    // Sets the height only on the first show with a real size and only if SetThumbHeight has not
    // already fixed it: a 200-pixel viewport gives 200 - 40 - 30 = 130.
    if (!m_heightFixed && viewport()->height() > 0) {
        // Fixed here, the first time the pane has its real size.
        m_thumbHeight = std::max(thumbs::ThumbHeight(viewport()->height()), kMinThumbHeight);
        m_heightFixed = true;
        LayOut();
    }
}

// Cells do not depend on the pane width; only the scroll range and the control positions do.
void CThumbnailView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
    PlaceControls();
}

// The deltas are ignored because Render and PlaceControls read the scroll value themselves.
void CThumbnailView::scrollContentsBy(int, int)
{
    PlaceControls();
    viewport()->update();
}

// ---- mouse ----------------------------------------------------------------------

int CThumbnailView::ItemAt(QPoint logical) const
{
    // Tests only the thumbnail rectangles, so a click on a name or in a gap gives -1.
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].contains(logical))
            return int(i);
    return -1;
}

void CThumbnailView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint p = Logical(e->position().toPoint());
    const int i = ItemAt(p);
    // A right click opens the sound menu only over an audio entry and never starts a reorder.
    if (e->button() == Qt::RightButton) {
        const CProjectItem* item = m_doc.GetItem(i);
        if (item && item->m_media == MediaAudio) {
            m_soundDir = item->m_dir;
            m_soundFile = item->m_file;
            m_soundMenu->popup(e->globalPosition().toPoint());
        }
        return;
    }
    if (e->button() != Qt::LeftButton || i < 0)
        return;
    const int old = m_doc.m_current;
    if (i != old) {
        // Repaints old and new before the document changes the selection.
        RepaintItems(old, i);
        m_doc.SetCurrent(i);
    }
    // Every left press on an entry starts a reorder; a release without movement finds the entry's
    // own zone, where MoveTarget gives -1.
    m_reorder = true;
    m_reorderFrom = i;
    m_outline = m_cells[size_t(i)];
    m_outlineStartX = p.x();
    SetMarker(thumbs::InsertionIndex(m_cells, m_outline.left()));
}

void CThumbnailView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_reorder)
        return;
    const QPoint vp = e->position().toPoint();
    const QRect before = m_outline;
    const QPoint p = Logical(vp);
    // Moves by the pointer's change since the last event, in logical coordinates, so scrolling
    // during the drag carries the outline along.
    m_outline.translate(p.x() - m_outlineStartX, 0);
    m_outlineStartX = p.x();
    // Two pixels to spare on each side cover the 2-pixel dashed pen.
    Repaint(before.adjusted(-2, -2, 2, 2));
    Repaint(m_outline.adjusted(-2, -2, 2, 2));
    // Keep the outline in sight: scroll when it leaves the visible strip.
    const int left = m_outline.left() - ScrollX(), right = m_outline.right() - ScrollX();
    // AutoScroll uses the pointer's viewport x, so it scrolls only once the pointer itself is near
    // an edge.
    if (right > viewport()->width() || left < 0)
        AutoScroll(vp.x());
    SetMarker(thumbs::InsertionIndex(m_cells, m_outline.left()));
}

void CThumbnailView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_reorder)
        return;
    m_reorder = false;
    Repaint(m_outline.adjusted(-2, -2, 2, 2));
    const int count = m_doc.GetItemCount();
    // The drop index comes from the outline's left edge, as the marker did during the drag.
    const int t = thumbs::InsertionIndex(m_cells, m_outline.left());
    SetMarker(-1);
    const int s = m_reorderFrom;
    m_reorderFrom = -1;
    if (thumbs::MoveTarget(count, s, t) < 0)
        return; // dropped onto its own zone: nothing moves, nothing repaints
    m_doc.m_previous = m_doc.m_current;
    // The new current index is t - 1 when dropping at the end or after the previous current entry,
    // else t: with 5 entries, a drop at 5 gives 4, and a drop at 2 with the previous current at 3
    // gives 2.
    m_doc.m_current = (t == count || m_doc.m_previous < t) ? t - 1 : t;
    m_doc.MoveItem(s, t);
}

void CThumbnailView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int i = ItemAt(Logical(e->position().toPoint()));
    const CProjectItem* item = m_doc.GetItem(i);
    if (!item)
        return;
    // In a panorama a double click on an image makes it the viewed item and refreshes every view,
    // without changing the selection.
    if (m_doc.m_kind == Panorama) {
        if (item->m_media == MediaImage && m_doc.m_viewItem != i) {
            m_doc.m_viewItem = i;
            m_doc.UpdateAllViews(HintAll);
        }
        return;
    }
    if (i != m_doc.m_current) {
        RepaintItems(m_doc.m_current, i);
        m_doc.SetCurrent(i);
    }
}

// ---- keys -----------------------------------------------------------------------

void CThumbnailView::EnsureVisible(int index, bool rightEdge)
{
    // Scrolls so the cell and one gap either side are in view; with rightEdge the right side is
    // checked first. For a cell at 500, width 80, viewport 400 at scroll 0, the value becomes 500
    // + 80 + 10 - 400 = 190.
    if (index < 0 || index >= int(m_cells.size()))
        return;
    const QRect& c = m_cells[size_t(index)];
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    if (rightEdge && c.left() + c.width() + thumbs::kGap > bar->value() + width)
        bar->setValue(c.left() + c.width() + thumbs::kGap - width);
    else if (c.left() - thumbs::kGap < bar->value())
        bar->setValue(c.left() - thumbs::kGap);
    else if (c.left() + c.width() + thumbs::kGap > bar->value() + width)
        bar->setValue(c.left() + c.width() + thumbs::kGap - width);
}

void CThumbnailView::StepTo(int index, bool ensureRight)
{
    const int old = m_doc.m_current;
    RepaintItems(old, index);
    m_doc.SetCurrent(index);
    EnsureVisible(index, ensureRight);
}

void CThumbnailView::keyPressEvent(QKeyEvent* e)
{
    const int c = m_doc.m_current, n = m_doc.GetItemCount();
    // Navigation and Delete need a valid current entry; with none they do nothing.
    const bool valid = c >= 0 && c < n;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Repaint(QRect());
        return;
    case Qt::Key_Home:
        if (valid)
            StepTo(0, false);
        return;
    case Qt::Key_End:
        if (valid)
            StepTo(std::max(n - 1, 0), true);
        return;
    case Qt::Key_Left:
        if (valid && c - 1 >= 0)
            StepTo(c - 1, false);
        return;
    case Qt::Key_Right:
        if (valid && c + 1 < n)
            StepTo(c + 1, true);
        return;
    case Qt::Key_Delete:
        if (valid)
            m_doc.RemoveItem(c);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

// ---- sounds ----------------------------------------------------------------------

void CThumbnailView::PlaySound()
{
    // Does nothing until a right click has stored a sound; folder and file are joined with no
    // separator added.
    if (m_soundDir.empty() || m_soundFile.empty())
        return;
    m_player->Open(m_soundDir + m_soundFile);
    m_player->Play(0);
}

void CThumbnailView::StopSound()
{
    m_player->Stop();
    m_player->Close();
}

// ---- drops ------------------------------------------------------------------------

bool CThumbnailView::AcceptsFile(const QString& path)
{
    // Case-insensitive, so "A.JPG" is accepted; other endings are refused.
    static const char* const kEndings[] = {".jpg", ".gif", ".gsm", ".wav", ".mpg", ".avi"};
    for (const char* ending : kEndings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList CThumbnailView::LocalFiles(const QMimeData* mime) const
{
    QStringList files;
    // Only local-file URLs count; any other URL is dropped.
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

// Sounds dragged from the file browser are refused over the strip of a
// slide show, banner or motion project: those pages have no sound entries.
bool CThumbnailView::DragRefused(const QMimeData* mime) const
{
    const QStringList files = LocalFiles(mime);
    // A drag with no local files is refused. Otherwise refusal needs a slide show, banner or
    // motion page and every file a sound; one picture among the sounds lets the whole drag
    // through.
    if (files.isEmpty())
        return true;
    const int kind = m_doc.m_kind;
    if (kind != SlideShow && kind != Banner && kind != Motion)
        return false;
    return std::all_of(files.begin(), files.end(), [](const QString& f) { return IsSoundPath(f); });
}

void CThumbnailView::SetMarker(int index)
{
    // An unchanged index repaints nothing; otherwise the old and new marker areas, a pixel wider
    // each way, are repainted.
    if (index == m_insertAt)
        return;
    Repaint(thumbs::MarkerRect(m_cells, m_insertAt).adjusted(-1, -1, 1, 1));
    m_insertAt = index;
    Repaint(thumbs::MarkerRect(m_cells, m_insertAt).adjusted(-1, -1, 1, 1));
}

void CThumbnailView::AutoScroll(int x)
{
    QScrollBar* bar = horizontalScrollBar();
    const int right = viewport()->width();
    // The scroll bar clamps the new value to its range, so scrolling stops at either end.
    if (x > right - kEdgeScroll)
        bar->setValue(bar->value() + (x - right + kEdgeScroll));
    else if (x < kEdgeScroll)
        bar->setValue(bar->value() - (kEdgeScroll - x));
}

void CThumbnailView::dragEnterEvent(QDragEnterEvent* e)
{
    if (DragRefused(e->mimeData())) {
        e->ignore();
        return;
    }
    // Accepting here is what lets move and drop events follow.
    e->acceptProposedAction();
}

void CThumbnailView::dragMoveEvent(QDragMoveEvent* e)
{
    if (DragRefused(e->mimeData())) {
        // A refused drag hides the marker.
        SetMarker(-1);
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const QPoint vp = e->position().toPoint();
    AutoScroll(vp.x());
    // Drags from the file browser insert at the marker; files from other
    // programs are appended.
    if (TheDragSession().dragging)
        SetMarker(thumbs::InsertionIndex(m_cells, Logical(vp).x()));
}

void CThumbnailView::dragLeaveEvent(QDragLeaveEvent*) { SetMarker(-1); }

void CThumbnailView::dropEvent(QDropEvent* e)
{
    const QStringList files = LocalFiles(e->mimeData());
    // The marker index is read before SetMarker(-1) clears it; -1 makes InsertFiles append.
    const int at = TheDragSession().dragging ? m_insertAt : -1;
    SetMarker(-1);
    if (files.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    InsertFiles(files, at);
}

// Files are skipped when AcceptsFile refuses them or SplitPath leaves no file name. Each accepted
// file is appended when index is -1 or past the last entry, else inserted before index; index then
// moves on by one so the files keep their order, e.g. two files at 2 land at 2 and 3.
int CThumbnailView::InsertFiles(const QStringList& paths, int index)
{
    int added = 0;
    for (const QString& path : paths) {
        if (!AcceptsFile(path))
            continue;
        std::string folder, file;
        vesper::SplitPath(path.toStdString(), folder, file);
        if (file.empty())
            continue;
        // Read for each file, since every insert grows the count.
        const int count = m_doc.GetItemCount();
        int n = 0;
        if (index < 0 || index >= count)
            n = m_doc.AddItem(folder, file);
        else
            n = m_doc.InsertItem(folder, file, index);
        if (n > 0 && index >= 0)
            index += 1;
        added += n;
    }
    // When nothing was current, the first entry becomes current after a successful drop.
    if (added > 0 && m_doc.m_current < 0)
        m_doc.SetCurrent(0);
    if (added > 0)
        Repaint(QRect());
    return added;
}
