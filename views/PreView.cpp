#include "views/PreView.h"

#include "common/Paths.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kMargin = 10;
// Pictures are decoded no smaller than this box, so that a pane made
// larger later still shows a sharp picture.
constexpr int kMinDecodeBox = 400;

// Reads `path` no larger than needed for `box`: JPEG scales while decoding.
QImage DecodeFor(const QString& path, QSize box)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace

QRect PreviewRect(QSize client, QSize picture)
{
    const int W = client.width() - 2 * kMargin;
    const int H = client.height() - 2 * kMargin;
    const int w = picture.width();
    const int h = picture.height();
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return {};
    // Height first; when the width then overflows, the width decides.
    int height = H;
    int width = static_cast<int>(double(H) / h * w);
    if (width > W) {
        width = W;
        height = static_cast<int>(double(W) / w * h);
    }
    const int x = std::max((W - width) / 2, 0) + kMargin;
    const int y = std::max((H - height) / 2, 0) + kMargin;
    return QRect(x, y, width, height);
}

QString PreviewSource(const QString& path, const QString& programDir)
{
    const std::string name = path.toStdString();
    using vesper::HasEndingNoCase;
    if (HasEndingNoCase(name, ".jpg") || HasEndingNoCase(name, ".gif"))
        return path;
    if (HasEndingNoCase(name, ".mpg") || HasEndingNoCase(name, ".avi"))
        return programDir + QStringLiteral("videoimage.jpg");
    if (HasEndingNoCase(name, ".gsm") || HasEndingNoCase(name, ".wav"))
        return programDir + QStringLiteral("audioimage.jpg");
    return {};
}

CPreView::CPreView(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(40, 40);
    m_pool.setMaxThreadCount(1);
}

CPreView::~CPreView()
{
    m_latest = ~quint64(0); // queued decodes see they are stale and skip
    m_pool.clear();
    m_pool.waitForDone();
}

void CPreView::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CPreView::Clear()
{
    m_shown = m_requested = ++m_latest;
    SetPicture(QImage());
}

void CPreView::Load(const QString& path)
{
    const quint64 serial = ++m_latest;
    m_requested = serial;
    const QSize box = contentsRect().size().expandedTo(QSize(kMinDecodeBox, kMinDecodeBox)) * devicePixelRatio();
    m_pool.start([this, serial, path, box] {
        if (m_latest.load() != serial)
            return; // a newer selection came while this one waited
        QImage image = DecodeFor(path, box);
        if (m_latest.load() != serial)
            return;
        // The pane waits for its decodes before it goes, and a queued call
        // to a pane that is gone is dropped.
        QMetaObject::invokeMethod(this, [this, serial, image] { Decoded(serial, image); }, Qt::QueuedConnection);
    });
}

void CPreView::Decoded(quint64 serial, const QImage& image)
{
    if (serial != m_latest.load())
        return;
    m_shown = serial;
    SetPicture(image); // an unreadable file leaves the pane empty
    emit PictureShown();
}

void CPreView::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (m_picture.isNull())
        return;
    const QRect client = contentsRect();
    const QRect target = PreviewRect(client.size(), m_picture.size()).translated(client.topLeft());
    if (target.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}
