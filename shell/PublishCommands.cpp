#include "shell/PublishCommands.h"

#include "common/UserPrompt.h"
#include "document/Commands.h"
#include "document/VesperAuthorDoc.h"
#include "publish/PublishJob.h"
#include "shell/MainFrame.h"
#include "shell/QtUserPrompt.h"
#include "ui/OptionSheet.h"
#include "ui/PublishDialog.h"
#include "ui/ServerInfoDialog.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

namespace {

// While a job talks to the server it lets the windows paint, so the main
// window must not take commands meanwhile (a closed project would leave the
// job without its document). Dialogs and the progress window, windows of
// their own, keep their input.
class CFrameInputGuard : public QObject {
public:
    explicit CFrameInputGuard(QWidget* frame) : m_frame(frame) { qApp->installEventFilter(this); }
    ~CFrameInputGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::Wheel: case QEvent::Close:
        case QEvent::Shortcut: case QEvent::ShortcutOverride:
            break;
        default:
            return false;
        }
        if (qobject_cast<QAction*>(receiver))
            return true; // the frame's shortcuts
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != m_frame)
            return false;
        event->ignore(); // a close refused, not one that went through unseen
        return true;
    }

private:
    QWidget* m_frame;
};

void OnPublish(CMainFrame& frame, CVesperAuthorDoc& doc)
{
    CFrameInputGuard guard(&frame);
    auto dialog = [&frame](CVesperAuthorDoc& d, vesper::PublishDialogValues& values) {
        return CPublishDlg::Run(d, values, &frame);
    };
    // The progress window names each file as it starts.
    auto showFile = [](const vesper::FileStep& step) {
        if (auto* prompt = dynamic_cast<CQtUserPrompt*>(&vesper::UserPrompt()))
            prompt->ProgressFile(step.target, step.bytes);
    };
    vesper::OnPublish(doc, dialog, showFile);
}

void OnSettings(CMainFrame& frame, CVesperAuthorDoc& doc)
{
    doc.LoadOptionSheet();
    COptionSheetDlg sheet(doc.m_optionSheet, [&doc](const COptionSheet& values) {
        doc.m_optionSheet = values;
        return doc.SaveOptionSheet(); // says so, with the file's name, when it fails
    }, &frame);
    sheet.exec();
}

void OnConfigureServer(CMainFrame& frame, CVesperAuthorDoc& doc)
{
    CServerInfoDlg dlg(doc.m_group, doc.m_server, &frame);
    dlg.exec();
    // OK or Cancel: server values may have been stored either way.
    doc.ReadSettings();
}

} // namespace

void InstallPublishCommands(CMainFrame& frame, std::function<CVesperAuthorDoc*()> document)
{
    const std::pair<int, void (*)(CMainFrame&, CVesperAuthorDoc&)> commands[] = {
        {ID_PUBLISH, OnPublish},
        {ID_SETTINGS, OnSettings},
        {ID_CONFIGURE_SERVER, OnConfigureServer},
    };
    for (const auto& [id, run] : commands)
        frame.SetCommandHandler(id, [&frame, document, run = run] {
            if (CVesperAuthorDoc* doc = document())
                run(frame, *doc);
        });
}
