#pragma once
// The preview pane below the file browser's tree: the selected file's
// picture scaled to fit, or a placeholder for sounds and videos. Pictures
// are decoded on a worker thread; the newest request wins over any decode
// still running, so a large JPEG never holds up the tree.

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QThreadPool>

#include <atomic>

// Where a w x h picture is drawn in a pane of client size `client`: the
// largest size that fits the client less a 10-pixel margin on every side,
// keeping the aspect ratio (small pictures are enlarged too), centred.
// An empty rectangle when nothing can be drawn.
QRect PreviewRect(QSize client, QSize picture);

// The picture the pane shows for a usable file: the file itself for
// ".jpg"/".gif", the placeholder of the program folder for sounds and
// videos; "" for anything else.
QString PreviewSource(const QString& path, const QString& programDir);

class CPreView : public QFrame {
    Q_OBJECT
public:
    explicit CPreView(QWidget* parent = nullptr);
    ~CPreView() override;

    // Replaces the picture and repaints.
    void SetPicture(const QImage& picture);
    void Clear();
    const QImage& Picture() const { return m_picture; }

    // Decodes `path` off the GUI thread, then shows it; a later Load (or
    // Clear) makes this one's result be dropped.
    void Load(const QString& path);
    // True while a requested picture has not arrived yet.
    bool IsLoading() const { return m_shown != m_requested; }

signals:
    void PictureShown();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Decoded(quint64 serial, const QImage& image);

    QImage m_picture;
    QThreadPool m_pool;
    std::atomic<quint64> m_latest{0};
    quint64 m_requested = 0;
    quint64 m_shown = 0;
};
