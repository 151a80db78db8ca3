#pragma once
// The progress window of publishing and of the server checks: a small
// top-most window with a few text lines, a bar and Cancel. While it exists
// its owner takes no input, so nothing can be closed under the job; the job
// calls PumpMessages after each step, which keeps the windows painting and
// lets Cancel (or Escape) through.
//
// Besides the job's own text it shows the file in flight, the bytes sent of
// its size and the transfer rate, as users of FTP programs expect.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextLines = 4;
    static constexpr int kWidth = 390;  // at the standard font
    static constexpr int kHeight = 130;

    CProgressPopup();
    ~CProgressPopup() override; // stores the position, gives the owner its input back

    // Shows the window over `owner` (which takes no input meanwhile). With
    // `keepPosition` the window opens where it was last closed when that
    // place is on a screen, else centred on the owner.
    void Create(QWidget* owner, const QString& title, bool keepPosition);
    // Until a range is set the bar only shows that work goes on.
    void SetRange(int lower, int upper, int step = 1);
    bool HasRange() const { return m_lower < m_upper; }
    // Moves the bar; the caption shows the percentage: "Progress [42%]".
    void SetPos(int pos);
    void SetText(const QString& text);
    // The file in flight: its name and size; its bytes sent so far.
    void SetFile(const QString& name, qint64 bytes);
    void SetBytes(qint64 sent, qint64 total);
    // Lets pending events through; Escape cancels when `escapeCancels`.
    void PumpMessages(bool escapeCancels = true);
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }

    QString Text() const;
    QString FileLine() const;
    QString BytesLine() const;
    int Pos() const { return m_pos; }
    QPushButton* CancelButton() const { return m_cancel; }

    // "12.0 KB", "3.4 MB": sizes as the window shows them.
    static QString SizeText(qint64 bytes);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Release();

    QLabel* m_text;
    QLabel* m_file;
    QLabel* m_bytes;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    QPointer<QWidget> m_owner;
    QString m_title;
    int m_lower = 0, m_upper = 0, m_pos = 0; // no range yet: the bar shows it is busy
    int m_shownPercent = -1;
    bool m_cancelled = false;
    bool m_modal = false;
    bool m_keepPosition = false;
    bool m_escapeCancels = true;
    bool m_ownerWasEnabled = true;
    QElapsedTimer m_fileClock; // since the file in flight started
};
