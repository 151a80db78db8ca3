/*
 * Draws the shown entry's picture under a panel host and, for panoramas, edits that picture's hot
 * spots. The view listens to the document and acts on each hint in OnDocument. CreatePanels
 * rebuilds the host only when the project kind changes. UpdateLayout computes m_fit with
 * compose::FitPicture and sets the scroll ranges from it. Link captions are QLabel children of the
 * viewport, rebuilt from the hot spots and placed from m_fit. Mouse points go from viewport to
 * logical coordinates (plus scroll) and then to picture coordinates (compose::PicturePoint). Image
 * play steps m_playIndex on a single-shot timer, and Render draws that item in place of the shown
 * one.
 */
#include "views/AuthorView.h"

#include "common/Paths.h"
#include "document/VesperAuthorDoc.h"
#include "image/PixDib.h"
#include "ui/ViewTabStrip.h"
#include "views/InfoPanels.h"
#include "views/LinkDlg.h"
#include "views/PictureCache.h"
#include "views/ViewCommon.h"
#include "views/StackWnd.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace {

// Shared by the on-screen caption style sheet, the drag cursor's box and the printed caption
// boxes, so all three match.
const QColor kLabelBack(255, 255, 100); // the captions' light yellow
// Lower bound on a play frame, so an entry whose time is 0 still shows for 40 ms instead of being
// skipped.
constexpr int kMinPlayFrameMs = 40;


// The cursor shown while a link is dragged: a four-way arrow around a
// small yellow caption box.
QCursor LinkMoveCursor()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath arrows;
    const QPointF c(16, 16);
    // One arrow head per quarter turn around the centre (16,16); each tip lies 15 px out, so the
    // whole cross fits the 32×32 pixmap.
    for (int k = 0; k < 4; ++k) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(90 * k);
        QPolygonF head({QPointF(0, -15), QPointF(-5, -9), QPointF(-1.5, -9), QPointF(-1.5, -6),
                        QPointF(1.5, -6), QPointF(1.5, -9), QPointF(5, -9)});
        arrows.addPolygon(t.map(head));
        arrows.closeSubpath();
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(arrows);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kLabelBack);
    p.drawRect(QRectF(10.5, 12.5, 11, 7));
    p.end();
    // The hot spot is the centre of the arrows, so the pointer position is where the four arrows
    // meet.
    return QCursor(pixmap, 16, 16);
}

} // namespace

CVesperAuthorView::CVesperAuthorView(CVesperAuthorDoc& doc, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_moveCursor(LinkMoveCursor())
{
    setObjectName(QStringLiteral("CompositionView"));
    setAccessibleName(tr("Design"));
    setProperty("vesperMainView", true);
    SetUpDropPane(this);
    viewport()->setMouseTracking(true);

    ViewTabRegistry::Instance().Add(this, QString());
    ViewTabRegistry::Instance().Rename(this, tr("Design"));

    // Single-shot, because NextPlayPicture restarts the timer with each picture's own duration.
    m_playTimer.setSingleShot(true);
    connect(&m_playTimer, &QTimer::timeout, this, &CVesperAuthorView::NextPlayPicture);

    // The listener id is kept so that the destructor can remove exactly this callback.
    m_listener = m_doc.AddListener([this](DocHint hint) { OnDocument(hint); });
    CreatePanels();
    // The constructor's own CreatePanels has already set m_panelKind, so the CreatePanels inside
    // this call returns at once; the call still builds the labels, the layout and the panel
    // contents.
    OnDocument(HintAll);
}

CVesperAuthorView::~CVesperAuthorView()
{
    // Removed first, so the document cannot call OnDocument on a view that is being destroyed.
    m_doc.RemoveListener(m_listener);
    ViewTabRegistry::Instance().Remove(this);
}

// ---- panels ------------------------------------------------------------------------

void CVesperAuthorView::CreatePanels()
{
    const int kind = m_doc.m_kind;
    // m_panelKind starts at -2, so the first call always builds. After that the host is rebuilt
    // only when the kind changes, and panel state survives other updates.
    if (kind == m_panelKind)
        return;
    m_panelKind = kind;
    delete m_host;
    // Both panel pointers are reset along with the old host, so RefreshPanel and ClearPanel only
    // ever reach panels of the new host.
    m_itemPanel = nullptr;
    m_panoramaPanel = nullptr;
    m_host = new CStackWnd(viewport());
    m_host->setObjectName(QStringLiteral("PanelHost"));
    m_host->setAcceptDrops(true);
    // Drag and drop events on the host are sent to this view's own drag handlers (see
    // eventFilter).
    m_host->installEventFilter(this);
    if (kind == Panorama) {
        m_panoramaPanel = new PanoramaInfoPanel(m_doc);
        m_host->AddPanel(m_panoramaPanel, tr("Panorama Information"));
    } else {
        m_itemPanel = new ItemInfoPanel(m_doc);
        m_host->AddPanel(m_itemPanel, tr("Image Information"));
    }
    // With no valid current entry the panel starts collapsed; RefreshPanel expands it again once
    // an entry is valid.
    if (!m_doc.IsValidIndex(m_doc.m_current))
        m_host->CollapseAll();
    // Motion and Audio projects hide the host and give it zero height, so FitPicture gets the
    // whole viewport.
    const bool hidden = kind == Motion || kind == Audio;
    m_panelHeight = hidden ? 0 : compose::kPanelHeight;
    m_host->setVisible(!hidden);
    PlaceHost();
}

void CVesperAuthorView::PlaceHost()
{
    // The host is offset by minus the scroll values, so it scrolls with the content instead of
    // staying fixed at the top.
    if (m_host)
        m_host->setGeometry(-horizontalScrollBar()->value(), -verticalScrollBar()->value(),
                            viewport()->width(), m_panelHeight);
}

void CVesperAuthorView::RefreshPanel()
{
    if (!m_doc.IsValidIndex(m_doc.m_current))
        return;
    if (m_host && m_host->PanelCount() > 0 && m_host->IsCollapsed(0))
        m_host->ExpandPanel(0);
    if (m_panoramaPanel)
        m_panoramaPanel->Refresh();
    else if (m_itemPanel && m_doc.m_kind != Motion && m_doc.m_kind != Audio)
        m_itemPanel->Refresh();
}

void CVesperAuthorView::ClearPanel()
{
    if (m_panoramaPanel)
        m_panoramaPanel->Clear();
    if (m_itemPanel)
        m_itemPanel->Clear();
}

// ---- document changes ----------------------------------------------------------------

void CVesperAuthorView::OnDocument(int hint)
{
    // Page options and closing HTML do not affect this view. Cleared resets play, panel, labels
    // and layout without rebuilding panels. ItemFields refreshes the panel alone. Every other hint
    // falls through to a full rebuild.
    switch (hint) {
    case HintPageOptions:
    case HintCloseHtml:
        return;
    case HintCleared:
        StopImagePlay();
        ClearPanel();
        RebuildLabels();
        UpdateLayout();
        return;
    case HintItemFields:
        RefreshPanel();
        return;
    default:
        break;
    }
    CreatePanels();
    if (hint == HintAll || hint == HintItems)
        ThePictureCache().Prune();
    RebuildLabels();
    UpdateLayout();
    RefreshPanel();
}

const CProjectItem* CVesperAuthorView::ShownItem() const
{
    if (m_doc.m_items.empty())
        return nullptr;
    // A panorama shows m_viewItem, the picture whose hot spots are being edited; other kinds show
    // m_current. An empty list gives nullptr.
    return m_doc.GetItem(m_doc.m_kind == Panorama ? m_doc.m_viewItem : m_doc.m_current);
}

void CVesperAuthorView::PictureScale(double& sx, double& sy, int& ow, int& oh) const
{
    // Defaults are a scale of 1 and a size of 0. When the picture is missing or reports a
    // non-positive size, the item's m_size is used instead: a dib with original size 0×0 and
    // m_size 800×600 gives ow=800, oh=600.
    sx = sy = 1.0;
    ow = oh = 0;
    const CProjectItem* item = ShownItem();
    if (!item)
        return;
    if (const CPixDib* dib = item->m_picture.get()) {
        sx = dib->GetScaleX();
        sy = dib->GetScaleY();
        dib->GetOriginalSize(ow, oh);
    }
    if (ow <= 0 || oh <= 0) {
        ow = item->m_size.cx;
        oh = item->m_size.cy;
    }
}

compose::Fit CVesperAuthorView::CurrentFit() const { return m_fit; }

void CVesperAuthorView::UpdateLayout()
{
    const CProjectItem* item = ShownItem();
    QSize picture;
    if (item) {
        picture = ThePictureCache().PictureSize(*item, CPictureCache::Full);
        // The cache's full-size picture is used when it is known; otherwise the item's stored
        // m_size stands in.
        if (picture.isEmpty())
            picture = QSize(item->m_size.cx, item->m_size.cy);
    }
    const bool original = m_doc.m_kind == Panorama && m_doc.m_originalSize;
    m_fit = compose::FitPicture(viewport()->size(), m_panelHeight, picture.width(), picture.height(), original);
    m_haveFit = item != nullptr;
    // Only a panorama with a picture scrolls. Otherwise the content equals the viewport and both
    // ranges are 0. Example: fit.scroll 1600×900 in an 800×600 viewport gives ranges 800 and 300.
    const bool scrolls = m_doc.m_kind == Panorama && m_haveFit;
    const QSize content = scrolls ? m_fit.scroll : viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    PlaceHost();
    PlaceLabels();
    viewport()->update();
}

// ---- link captions ------------------------------------------------------------------

void CVesperAuthorView::RebuildLabels()
{
    // Captions are always rebuilt from scratch, and they exist only for a panorama with a shown
    // item.
    for (QLabel* label : m_labels)
        delete label;
    m_labels.clear();
    if (m_doc.m_kind != Panorama)
        return;
    const CProjectItem* item = ShownItem();
    if (!item)
        return;
    QFont font = this->font();
    font.setPixelSize(11);
    font.setBold(true);
    for (const auto& h : item->m_hotspots) {
        auto* label = new QLabel(QString::fromStdString(h->m_title), viewport());
        label->setFont(font);
        // A style sheet, so that no widget style paints over the colour.
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: black; padding-left: 1px; }")
                                 .arg(kLabelBack.name()));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFixedSize(compose::kLabelWidth, compose::kLabelHeight);
        label->setToolTip(QString::fromStdString(h->m_title + "\n" + h->m_target));
        // Mouse events pass through to the viewport, so presses on a caption reach LinkAt's hit
        // test underneath.
        label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        m_labels.push_back(label);
    }
    PlaceLabels();
}

void CVesperAuthorView::PlaceLabels()
{
    const CProjectItem* item = ShownItem();
    // A count mismatch means the labels are out of date (for example, a hot spot was added but the
    // labels were not yet rebuilt), so placing is skipped.
    if (!item || m_labels.size() != item->m_hotspots.size())
        return;
    double sx, sy;
    int ow, oh;
    PictureScale(sx, sy, ow, oh);
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const CHotspot& h = *item->m_hotspots[i];
        // LabelRect works in logical coordinates; subtracting the scroll gives the caption's
        // position in the viewport.
        const QRect r = compose::LabelRect(m_fit, sx, sy, h.m_x, h.m_y).translated(-scroll);
        m_labels[i]->move(r.topLeft());
        m_labels[i]->setVisible(m_haveFit);
        m_labels[i]->raise();
    }
    // The host is raised last, so captions never cover the information panel.
    if (m_host)
        m_host->raise();
}

QPoint CVesperAuthorView::Logical(QPoint p) const
{
    // Viewport to logical coordinates: with scroll (100,0), the point (10,20) becomes (110,20).
    return p + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int CVesperAuthorView::LinkAt(QPoint viewportPoint) const
{
    const CProjectItem* item = ShownItem();
    if (!item || !m_haveFit)
        return -1;
    double sx, sy;
    int ow, oh;
    PictureScale(sx, sy, ow, oh);
    const QPoint p = Logical(viewportPoint);
    for (size_t i = 0; i < item->m_hotspots.size(); ++i) {
        const CHotspot& h = *item->m_hotspots[i];
        // The first hit in hot-spot order wins, so where links overlap the lower index is edited
        // or moved.
        if (compose::LinkHit(compose::LinkPoint(m_fit, sx, sy, h.m_x, h.m_y), p))
            return int(i);
    }
    return -1;
}

// ---- painting --------------------------------------------------------------------------

void CVesperAuthorView::Render(QPainter& painter, QSize client, QPoint scroll)
{
    painter.save();
    painter.translate(-scroll);
    const CProjectItem* item = ShownItem();
    // During image play, the item at m_playIndex replaces the shown item.
    if (m_playIndex >= 0)
        item = m_doc.GetItem(m_playIndex);
    if (item) {
        QRect target = m_fit.image;
        if (m_playIndex >= 0) {
            // Each picture at the zoom of the one last laid out.
            const QSize s = ThePictureCache().PictureSize(*item, CPictureCache::Full);
            // Keeps m_fit.image's top-left but sizes by the cached size times m_fit.zoom: a
            // 1000×800 picture at zoom 0.5 is drawn at 500×400.
            target.setSize(QSize(int(s.width() * m_fit.zoom), int(s.height() * m_fit.zoom)));
        }
        const QPixmap& pixmap = ThePictureCache().Scaled(*item, CPictureCache::Full, target.size());
        if (!pixmap.isNull())
            painter.drawPixmap(target.topLeft(), pixmap);
    } else if (m_doc.m_kind == Panorama && !m_doc.m_items.empty()) {
        painter.setPen(QColor(110, 110, 110));
        painter.drawText(QRect(0, m_panelHeight, client.width(), client.height() - m_panelHeight),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Double-click a picture in the strip above to place its hot spots."));
    }
    painter.restore();
}

void CVesperAuthorView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    Render(painter, viewport()->size(), QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void CVesperAuthorView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The base class updates the viewport first, so UpdateLayout fits to the new size.
    UpdateLayout();
}

void CVesperAuthorView::scrollContentsBy(int, int)
{
    // dx and dy are ignored. Positions are recomputed from the scroll bar values, and because this
    // override replaces the default viewport scroll, a full repaint is requested.
    PlaceHost();
    PlaceLabels();
    viewport()->update();
}

void CVesperAuthorView::Print(QPrinter& printer)
{
    QPainter painter(&printer);
    if (!painter.isActive())
        return;
    const CProjectItem* item = ShownItem();
    if (!item)
        return;
    const QRect page = painter.viewport();
    const QSize s = ThePictureCache().PictureSize(*item, CPictureCache::Full);
    // The print fit uses the printer's viewport with no panel and no original size, so the picture
    // fills the page at its fitted scale.
    const compose::Fit fit = compose::FitPicture(page.size(), 0, s.width(), s.height(), false);
    const QImage& image = ThePictureCache().Image(*item, CPictureCache::Full);
    painter.drawImage(fit.image, image);
    if (m_doc.m_kind != Panorama)
        return;
    double sx, sy;
    int ow, oh;
    PictureScale(sx, sy, ow, oh);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    for (const auto& h : item->m_hotspots) {
        const QPoint c = compose::LinkPoint(fit, sx, sy, h->m_x, h->m_y);
        const QString title = QString::fromStdString(h->m_title);
        // Each printed caption is the title's text bounds padded by 4 px sideways and 2 px
        // vertically, centred on the link point.
        QRect box = painter.fontMetrics().boundingRect(title).adjusted(-4, -2, 4, 2);
        box.moveCenter(c);
        painter.fillRect(box, kLabelBack);
        painter.setPen(Qt::black);
        painter.drawRect(box);
        painter.drawText(box, Qt::AlignCenter, title);
    }
}

// ---- mouse --------------------------------------------------------------------------------

void CVesperAuthorView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    // Any press during image play only stops it and does nothing else.
    if (m_playIndex >= 0) {
        StopImagePlay();
        return;
    }
    if (e->button() != Qt::LeftButton || m_doc.m_kind != Panorama)
        return;
    if (!m_doc.IsValidIndex(m_doc.m_current) || !ShownItem() || !m_haveFit)
        return;
    const QPoint vp = e->position().toPoint();
    // Presses outside the picture rectangle are ignored. A press on a link starts a move; a press
    // elsewhere on the picture adds a link.
    if (!m_fit.image.contains(Logical(vp)))
        return;
    const int hit = LinkAt(vp);
    if (hit >= 0) {
        m_movingLink = hit;
        viewport()->setCursor(m_moveCursor);
        return;
    }
    AddLinkAt(Logical(vp));
}

void CVesperAuthorView::mouseMoveEvent(QMouseEvent* e)
{
    // Bounds are checked against m_labels, because the labels can be rebuilt while a drag is in
    // progress.
    if (m_movingLink < 0 || size_t(m_movingLink) >= m_labels.size())
        return;
    // The caption follows the pointer while the link is dragged.
    QRect r(0, 0, compose::kLabelWidth, compose::kLabelHeight);
    // Only the caption follows the pointer, in viewport coordinates; the hot spot itself changes
    // on release.
    r.moveCenter(e->position().toPoint());
    m_labels[size_t(m_movingLink)]->move(r.topLeft());
}

void CVesperAuthorView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_movingLink < 0)
        return;
    const int index = m_movingLink;
    m_movingLink = -1;
    viewport()->unsetCursor();
    const CProjectItem* item = ShownItem();
    if (!item || size_t(index) >= item->m_hotspots.size())
        return;
    double sx, sy;
    int ow, oh;
    PictureScale(sx, sy, ow, oh);
    // The release point is converted to picture coordinates and stored. HintCurrent then rebuilds
    // and places the captions at the new spot.
    const QPoint p = compose::PicturePoint(m_fit, sx, sy, Logical(e->position().toPoint()), ow, oh);
    CHotspot& h = *item->m_hotspots[size_t(index)];
    h.m_x = p.x();
    h.m_y = p.y();
    m_doc.UpdateAllViews(HintCurrent);
}

void CVesperAuthorView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_doc.m_kind != Panorama || !ShownItem() || !m_haveFit)
        return;
    const QPoint vp = e->position().toPoint();
    if (!m_fit.image.contains(Logical(vp)))
        return;
    const int hit = LinkAt(vp);
    if (hit >= 0)
        EditLink(hit);
}

void CVesperAuthorView::AddLinkAt(QPoint logical)
{
    const CProjectItem* current = m_doc.GetItem(m_doc.m_current);
    if (!current)
        return;
    double sx, sy;
    int ow, oh;
    PictureScale(sx, sy, ow, oh);
    const QPoint p = compose::PicturePoint(m_fit, sx, sy, logical, ow, oh);
    LinkValues v;
    v.x = p.x();
    v.y = p.y();
    // The link type follows the current entry's file: sound gives LinkAudio, video gives
    // LinkVideo, anything else gives LinkImage. Title and target default to that file name.
    v.type = IsSoundFile(current->m_file) ? LinkAudio : IsVideoFile(current->m_file) ? LinkVideo : LinkImage;
    v.target = v.title = QString::fromStdString(current->m_file);
    bool ok = false;
    // A test hook, when set, replaces the modal CLinkDlg; it edits v in place and returns whether
    // it was accepted.
    if (m_newLinkDialog) {
        ok = m_newLinkDialog(v);
    } else {
        CLinkDlg dlg(v, this);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok)
            v = dlg.Values();
    }
    if (!ok)
        return;
    // The target is normalised for its type before storing. The link goes onto m_viewItem, while
    // its default values came from m_current.
    v.target = QString::fromStdString(CVesperAuthorDoc::HotspotTarget(v.type, v.target.toStdString()));
    m_doc.AddHotspot(m_doc.m_viewItem, v.x, v.y, v.title.toStdString(), v.target.toStdString(), v.type,
                     v.width, v.height, v.frame.toStdString(), -1);
    m_doc.UpdateAllViews(HintCurrent);
}

void CVesperAuthorView::EditLink(int index)
{
    CHotspot* h = m_doc.GetHotspot(m_doc.m_viewItem, index);
    // Null when m_viewItem or index does not name a hot spot.
    if (!h)
        return;
    LinkValues v;
    v.x = h->m_x;
    v.y = h->m_y;
    v.title = QString::fromStdString(h->m_title);
    v.target = QString::fromStdString(h->m_target);
    v.type = h->m_link;
    v.width = h->m_popupWidth;
    v.height = h->m_popupHeight;
    v.frame = QString::fromStdString(h->m_frame);
    bool ok = false, remove = false;
    if (m_updateLinkDialog) {
        ok = m_updateLinkDialog(v, remove);
    } else {
        CUpdateLinkDlg dlg(v, this);
        ok = dlg.exec() == QDialog::Accepted;
        if (ok) {
            v = dlg.Values();
            remove = dlg.DeletePressed();
        }
    }
    if (!ok)
        return;
    // Delete removes the link. Otherwise every field is written back into the same hot spot in
    // place.
    if (remove) {
        m_doc.RemoveHotspot(m_doc.m_viewItem, index);
    } else {
        v.target = QString::fromStdString(CVesperAuthorDoc::HotspotTarget(v.type, v.target.toStdString()));
        h->m_x = v.x;
        h->m_y = v.y;
        h->m_title = v.title.toStdString();
        h->m_target = v.target.toStdString();
        h->m_link = v.type;
        h->m_popupWidth = v.width;
        h->m_popupHeight = v.height;
        h->m_frame = v.frame.toStdString();
    }
    m_doc.UpdateAllViews(HintCurrent);
}

// ---- keys, image play -------------------------------------------------------------------

void CVesperAuthorView::keyPressEvent(QKeyEvent* e)
{
    // Escape is taken only during play; all other keys go to the scroll area.
    if (e->key() == Qt::Key_Escape && m_playIndex >= 0) {
        StopImagePlay();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CVesperAuthorView::ImagePlay()
{
    if (m_doc.m_items.empty() || !m_haveFit)
        return;
    // Set to -1 so that NextPlayPicture's increment starts play at item 0.
    m_playIndex = -1;
    setFocus(Qt::OtherFocusReason);
    NextPlayPicture();
}

void CVesperAuthorView::NextPlayPicture()
{
    ++m_playIndex;
    // Stepping past the last item ends play.
    if (m_playIndex >= m_doc.GetItemCount()) {
        StopImagePlay();
        return;
    }
    viewport()->update();
    const CProjectItem* item = m_doc.GetItem(m_playIndex);
    // Duration is m_time × 1000 ms, with a floor of 40 ms: a time of 3 gives 3000 ms, and a
    // missing item gives 40 ms.
    const int ms = std::max(item ? item->m_time * kPlayMsPerTimeUnit : 0, kMinPlayFrameMs);
    m_playTimer.start(ms);
}

void CVesperAuthorView::StopImagePlay()
{
    m_playTimer.stop();
    // The timer is stopped even when play is not running; a repaint happens only when play was
    // active.
    if (m_playIndex < 0)
        return;
    m_playIndex = -1;
    viewport()->update();
}

// ---- drops of a sound -------------------------------------------------------------------

QString CVesperAuthorView::DroppedSound(const QMimeData* mime) const
{
    // Accepts only a drop of exactly one URL while a valid entry is current; that URL must be a
    // local file with a sound path.
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !m_doc.IsValidIndex(m_doc.m_current))
        return {};
    const QUrl url = mime->urls().front();
    return url.isLocalFile() && IsSoundPath(url.toLocalFile()) ? url.toLocalFile() : QString();
}

void CVesperAuthorView::dragEnterEvent(QDragEnterEvent* e)
{
    if (DroppedSound(e->mimeData()).isEmpty())
        e->ignore();
    else
        e->acceptProposedAction();
}

void CVesperAuthorView::dropEvent(QDropEvent* e)
{
    const QString path = DroppedSound(e->mimeData());
    CProjectItem* item = m_doc.GetItem(m_doc.m_current);
    if (path.isEmpty() || !item) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    std::string folder, file;
    // The path is split into folder and file on the current entry. HintItemFields makes this view
    // refresh only its panel.
    vesper::SplitPath(path.toStdString(), folder, file);
    item->m_audioDir = folder;
    item->m_audioFile = file;
    m_doc.UpdateAllViews(HintItemFields);
}

// Drags over the panel host behave as over the view.
bool CVesperAuthorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::DragEnter) {
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            // Returning true stops the host from handling the event itself, so the view's accept
            // or ignore decision is final.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}
