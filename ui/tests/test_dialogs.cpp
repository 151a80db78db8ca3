// The settings and publishing dialogs driven as a user drives them, against
// real settings files in a scratch program directory, a local HTTP server
// and pyftpdlib: the "Options" sheet, "Server Information", "Publish" and
// the progress window.
#include "TestServers.h"

#include "common/Paths.h"
#include "common/RecordingPrompt.h"
#include "document/IniFile.h"
#include "document/VesperAuthorDoc.h"
#include "publish/ServerConfig.h"
#include "ui/OptionSheet.h"
#include "ui/ProgressPopup.h"
#include "ui/PublishDialog.h"
#include "ui/Resources.h"
#include "ui/ServerInfoDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <sys/stat.h>

using vesper::ServerField;

namespace {

// Scratch folder made in initTestCase and deleted in cleanupTestCase. It serves as both the
// program directory and the QSettings profile, so every settings file the dialogs read or write
// lives in it.
QTemporaryDir* g_home = nullptr;

std::string HomeFile(const std::string& name) { return g_home->path().toStdString() + "/" + name; }

void WriteHome(const std::string& name, const std::string& text)
{
    // Clears anything at that name first, including the directory that
    // sheetWriteFailureKeepsItOpen puts in place of Vesper.ini. A failed open returns from this
    // helper only, through QVERIFY, and marks the test failed.
    std::filesystem::remove_all(HomeFile(name));
    QFile f(QString::fromStdString(HomeFile(name)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

std::string Ini(const char* file, const std::string& section, const std::string& key)
{
    CIniFile ini;
    ini.Load(HomeFile(file));
    // The value starts as "(missing)" and comes back as that when GetString leaves it alone; tests
    // compare against it for keys that must not have been written.
    std::string value = "(missing)";
    ini.GetString(section, key, value);
    return value;
}

// Two groups, Home with Main and Backup and Work with Lab, and one section per page kind.
// ShowWindow names its server "main" in lower case, and VesperBanner names a group "Gone" that is
// not listed; pageServerChoice uses both.
const char* const kVesperIni =
    "[INFORMATION]\nGroups = Home:Work:\n"
    "[Groups]\nHome = Main:Backup:\nWork = Lab:\n"
    "[ShowWindow]\nHTMLName = slides.html\nServer = main\nGroup = Home\nHTMLPath = /slides\n"
    "ImagePath = /slides/images\nMaxTimebar = 60\nMinTimebar = 1\n"
    "[VesperBanner]\nHTMLName = banner.html\nServer = Gone\nGroup = Gone\nHTMLPath = /banner\n"
    "ImagePath = /banner/images\nMaxTimebar = 30\nMinTimebar = 2\n"
    "[VesperPanorama]\nHTMLName = hall.html\nServer = Lab\nGroup = Work\nHTMLPath = /pano\n"
    "ImagePath = /pano/images\nWidth = 400\nHeight = 200\nDistortion = 0.927000\n"
    "[VesperMotion]\nHTMLName = motion.html\nServer = Main\nGroup = Home\nHTMLPath = /motion\n"
    "ImagePath = /motion/images\n"
    "[VesperAudio]\nHTMLName = audio.html\nServer = Main\nGroup = Home\nHTMLPath = /audio\n"
    "ImagePath = /audio/sounds\nName = vaudio\n";

std::string CategoryIni(int ftpPort = 21, const std::string& password = "secret")
{
    return "[Home-Main]\nServerURL = http://www.example.com/\nRootPath = /site/\nUserid = bob\nPasswd = " +
           ScramblePassword(password) + "\nFtpHost = 127.0.0.1\nFtpPort = " + std::to_string(ftpPort) +
           "\n[Home-Backup]\nServerURL = backup.example.com\nRootPath = /b/\nUserid = b\nPasswd = " +
           ScramblePassword("x") + "\n[Work-Lab]\nServerURL = lab.example.com\nRootPath = /lab/\n"
           "Userid = l\nPasswd = " + ScramblePassword("y") + "\n";
}

// A page field by the names of the rows below.
QLineEdit* PageField(COptionPageBase* page, const QString& field)
{
    if (field == "htmlName") return page->HtmlName();
    if (field == "htmlPath") return page->HtmlPath();
    if (field == "imagePath") return page->ImagePath();
    // Any other name is read as "k" plus an index: "k2" drops the "k" and asks for KindField(2).
    return page->KindField(field.mid(1).toInt()); // "k0", "k1", ...
}

// The sheet as the Settings command opens it, saving through the document.
struct Sheet {
    CVesperAuthorDoc doc;
    std::unique_ptr<COptionSheetDlg> dlg;
    explicit Sheet(int kind)
    {
        doc.m_kind = kind;
        doc.LoadOptionSheet();
        // The lambda captures this, so OK copies the edited sheet into this Sheet's doc and hands
        // back SaveOptionSheet's result; sheetWriteFailureKeepsItOpen shows a failed write keeping
        // the sheet open.
        dlg = std::make_unique<COptionSheetDlg>(doc.m_optionSheet, [this](const COptionSheet& v) {
            doc.m_optionSheet = v;
            return doc.SaveOptionSheet();
        });
        dlg->show();
    }
    COptionPageBase* page(int kind) const { return dlg->Page(kind); }
};

// "Home", "Home/Backup", ...: the tree as the user sees it.
QStringList TreeText(QTreeWidget* tree)
{
    // Groups come in tree order, each followed by its servers as "group/server": Home,
    // Home/Backup, Home/Main.
    QStringList rows;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = tree->topLevelItem(g);
        rows << group->text(0);
        for (int s = 0; s < group->childCount(); ++s)
            rows << group->text(0) + "/" + group->child(s)->text(0);
    }
    return rows;
}

QTreeWidgetItem* TreeItem(QTreeWidget* tree, const QString& group, const QString& server = QString())
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* item = tree->topLevelItem(g);
        if (item->text(0) != group)
            continue;
        // An empty server name returns the group item itself; when nothing matches, the result is
        // null.
        if (server.isEmpty())
            return item;
        for (int s = 0; s < item->childCount(); ++s)
            if (item->child(s)->text(0) == server)
                return item->child(s);
    }
    return nullptr;
}

// Cancels the progress window after a few pumps, as a user pressing Cancel
// while a check waits.
class CancellingPrompt : public vesper::RecordingPrompt {
public:
    int looks = 0;
    bool ProgressCancelled() override
    {
        // The fifth poll since the last ProgressBegin sets cancelProgress; ProgressBegin resets
        // the count, so every check is cancelled after its own five polls.
        if (++looks >= 5)
            cancelProgress = true;
        return cancelProgress;
    }
    void ProgressBegin(const std::string&) override { cancelProgress = false; looks = 0; }
};

} // namespace

// prompt records every message and progress text; scope installs it for one test at a time.
class DialogsTest : public QObject {
    Q_OBJECT
    vesper::RecordingPrompt prompt;
    std::unique_ptr<vesper::ScopedUserPrompt> scope;

private slots:
    void initTestCase()
    {
        g_home = new QTemporaryDir;
        QVERIFY(g_home->isValid());
        // The program directory is given with a trailing "/" so that it and HomeFile name the same
        // files.
        vesper::SetProgramDir(g_home->path().toStdString() + "/");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // QSettings writes INI files under the scratch profile, where progressWindowKeepsItsPlace
        // reads the saved window position.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_home->path() + "/profile");
        InitVesperResources();
    }
    void cleanupTestCase()
    {
        vesper::SetProgramDir("");
        delete g_home;
    }
    void init()
    {
        // Every test gets a fresh prompt and freshly written settings files, so none sees messages
        // or settings left by another. The prompt is reset before the scope is made around it.
        prompt = vesper::RecordingPrompt();
        scope = std::make_unique<vesper::ScopedUserPrompt>(prompt);
        WriteHome("Vesper.ini", kVesperIni);
        WriteHome("Category.ini", CategoryIni());
    }
    // Releasing the scope removes the prompt before the next init installs a new one.
    void cleanup() { scope.reset(); }

    // ---- the "Options" sheet ----------------------------------------------------

    void sheetOpensOnTheProjectsPage()
    {
        Sheet s(Panorama);
        QCOMPARE(s.dlg->windowTitle(), QString("Options"));
        QCOMPARE(s.dlg->Tabs()->count(), 5);
        const QStringList captions{"VSlide", "VBanner", "VPanorama", "VMotion", "VAudio"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s.dlg->Tabs()->tabText(i), captions[i]);
        // The sheet opens on the page of the document's kind, and Panorama is the third tab.
        QCOMPARE(s.dlg->Tabs()->currentIndex(), int(Panorama));
    }

    void pageFieldsLoadAndSave_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // Each row holds the page kind and field, the value loaded from kVesperIni, the value
        // typed, and the section, key and text that OK writes. The minimum accepts a negative
        // number, and the distortion is written with six decimals, so "0.5" becomes "0.500000".
        QTest::newRow("VSlide HTML name") << 0 << "htmlName" << "slides.html" << "show.html" << "ShowWindow" << "HTMLName" << "show.html";
        QTest::newRow("VSlide max") << 0 << "k0" << "60" << "45" << "ShowWindow" << "MaxTimebar" << "45";
        QTest::newRow("VSlide min") << 0 << "k1" << "1" << "-3" << "ShowWindow" << "MinTimebar" << "-3";
        QTest::newRow("VBanner max") << 1 << "k0" << "30" << "20" << "VesperBanner" << "MaxTimebar" << "20";
        QTest::newRow("VPanorama width") << 2 << "k0" << "400" << "640" << "VesperPanorama" << "Width" << "640";
        QTest::newRow("VPanorama height") << 2 << "k1" << "200" << "240" << "VesperPanorama" << "Height" << "240";
        QTest::newRow("VPanorama distortion") << 2 << "k2" << "0.927" << "0.5" << "VesperPanorama" << "Distortion" << "0.500000";
        QTest::newRow("VMotion image path") << 3 << "imagePath" << "/motion/images" << "/m/img" << "VesperMotion" << "ImagePath" << "/m/img";
        QTest::newRow("VAudio name") << 4 << "k0" << "vaudio" << "tune" << "VesperAudio" << "Name" << "tune";
        QTest::newRow("VAudio HTML path") << 4 << "htmlPath" << "/audio" << "/a/" << "VesperAudio" << "HTMLPath" << "/a/";
    }
    void pageFieldsLoadAndSave()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, loaded);
        QFETCH(QString, typed);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        Sheet s(kind);
        QLineEdit* edit = PageField(s.page(kind), field);
        QVERIFY(edit);
        QCOMPARE(edit->text(), loaded);
        edit->setText(typed);
        s.dlg->accept();
        QCOMPARE(s.dlg->result(), int(QDialog::Accepted));
        QVERIFY(prompt.messages.empty());
        // The typed value reaches Vesper.ini only through the sheet's save callback, which calls
        // the document's SaveOptionSheet.
        QCOMPARE(QString::fromStdString(Ini("Vesper.ini", section.toStdString(), key.toStdString())), stored);
        // The other pages went back as they came.
        QCOMPARE(Ini("Vesper.ini", "VesperMotion", "HTMLName"), std::string("motion.html"));
        // The audio name is "tune" only in the row that types it; every other row expects the
        // loaded "vaudio".
        QCOMPARE(Ini("Vesper.ini", "VesperAudio", "Name"), std::string(kind == Audio && field == "k0" ? "tune" : "vaudio"));
    }

    void valueChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // "" = accepted
        // Integer fields refuse letters, an empty field and a fraction, but blanks around " 7 "
        // are accepted. The distortion must be a number from 0 to 1, both ends allowed. The audio
        // name takes any text.
        QTest::newRow("max 12a") << 0 << "k0" << "12a" << "Please enter an integer.";
        QTest::newRow("min empty") << 1 << "k1" << "" << "Please enter an integer.";
        QTest::newRow("min 2.5") << 0 << "k1" << "2.5" << "Please enter an integer.";
        QTest::newRow("width with blanks") << 2 << "k0" << " 7 " << "";
        QTest::newRow("height x") << 2 << "k1" << "x" << "Please enter an integer.";
        QTest::newRow("distortion abc") << 2 << "k2" << "abc" << "Please enter a number.";
        QTest::newRow("distortion 1.5") << 2 << "k2" << "1.5" << "Please enter a number between 0 and 1.";
        QTest::newRow("distortion -0.1") << 2 << "k2" << "-0.1" << "Please enter a number between 0 and 1.";
        QTest::newRow("distortion 0") << 2 << "k2" << "0" << "";
        QTest::newRow("distortion 1") << 2 << "k2" << "1" << "";
        QTest::newRow("audio name is free text") << 4 << "k0" << "1.5x" << "";
    }
    void valueChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Sheet s(kind);
        QLineEdit* edit = PageField(s.page(kind), field);
        edit->setText(typed);
        s.dlg->accept();
        if (message.isEmpty()) {
            QVERIFY(prompt.messages.empty());
            QCOMPARE(s.dlg->result(), int(QDialog::Accepted));
            return;
        }
        // A refused value gives exactly one message and leaves the sheet open with the focus on
        // that field. Nothing is written: MaxTimebar still reads 60 from kVesperIni.
        QCOMPARE(prompt.messages, std::vector<std::string>{message.toStdString()});
        QVERIFY(s.dlg->isVisible());
        QCOMPARE(s.dlg->focusWidget(), edit);
        QCOMPARE(Ini("Vesper.ini", "ShowWindow", "MaxTimebar"), std::string("60")); // nothing written
    }

    // Leaving a page checks it; a page loaded with a bad value is shown
    // with the focus on it when OK finds it.
    void leavingAPageChecksIt()
    {
        Sheet s(SlideShow);
        PageField(s.page(SlideShow), "k0")->setText("ten");
        // Leaving a page that holds "ten" is refused: the tab stays on SlideShow and the integer
        // message is shown.
        s.dlg->Tabs()->setCurrentIndex(Banner);
        QCOMPARE(s.dlg->Tabs()->currentIndex(), int(SlideShow));
        QCOMPARE(prompt.messages, std::vector<std::string>{"Please enter an integer."});

        // An empty section is appended, then a Distortion of 2.5 is written through CIniFile, so
        // the page loads a value its check refuses. A sheet opened on SlideShow finds it at OK,
        // switches to the Panorama tab and focuses that field.
        WriteHome("Vesper.ini", std::string(kVesperIni) + "[VesperPanorama]\n");
        CIniFile ini;
        ini.Load(HomeFile("Vesper.ini"));
        ini.WriteDouble("VesperPanorama", "Distortion", 2.5);
        QVERIFY(ini.Save(HomeFile("Vesper.ini")));
        prompt.messages.clear();
        Sheet t(SlideShow);
        t.dlg->accept();
        QCOMPARE(prompt.messages, std::vector<std::string>{"Please enter a number between 0 and 1."});
        QCOMPARE(t.dlg->Tabs()->currentIndex(), int(Panorama));
        QCOMPARE(t.dlg->focusWidget(), PageField(t.page(Panorama), "k2"));
    }

    // The group and server lists of a page, the root path beside the paths,
    // and what OK writes for each choice.
    void pageServerChoice()
    {
        Sheet s(SlideShow);
        COptionPageBase* page = s.page(SlideShow);
        // The group and server come from ShowWindow; the root "/site/" comes from Home-Main in
        // Category.ini.
        QCOMPARE(page->Groups()->currentText(), QString("Home"));
        QCOMPARE(page->Servers()->count(), 2);
        QCOMPARE(page->Servers()->currentItem()->text(), QString("Main")); // "main" in the file
        QCOMPARE(page->HtmlRoot()->text(), QString("/site/"));
        // 6 is the length of "/site/", so the cursor sits just after the root.
        QCOMPARE(page->ImageRoot()->cursorPosition(), 6);

        // Another group lists its servers with none selected, and the root stays empty until a
        // server is picked; picking Lab shows "/lab/".
        page->Groups()->setCurrentText("Work");
        QCOMPARE(page->Servers()->count(), 1);
        QVERIFY(page->Servers()->selectedItems().isEmpty());
        QCOMPARE(page->HtmlRoot()->text(), QString());
        page->Servers()->setCurrentRow(0);
        QCOMPARE(page->ImageRoot()->text(), QString("/lab/"));
        s.dlg->accept();
        QCOMPARE(Ini("Vesper.ini", "ShowWindow", "Group"), std::string("Work"));
        QCOMPARE(Ini("Vesper.ini", "ShowWindow", "Server"), std::string("Lab"));
        // A page never shown keeps its values, even a group no longer listed.
        QCOMPARE(Ini("Vesper.ini", "VesperBanner", "Group"), std::string("Gone"));

        // No server chosen: both written empty.
        Sheet t(SlideShow);
        // The second sheet reads what the first wrote, Work and Lab. Going back to Home leaves no
        // server selected, so OK writes both keys empty.
        t.page(SlideShow)->Groups()->setCurrentText("Home");
        t.dlg->accept();
        QCOMPARE(Ini("Vesper.ini", "ShowWindow", "Group"), std::string(""));
        QCOMPARE(Ini("Vesper.ini", "ShowWindow", "Server"), std::string(""));
    }

    void sheetWriteFailureKeepsItOpen()
    {
        Sheet s(Motion);
        s.page(Motion)->HtmlName()->setText("kept.html");
        // A directory at the file's path makes the save fail: the message names the path, and the
        // sheet stays open and unaccepted. Once the directory is gone, a second OK saves, and the
        // text typed before the failure is what gets written.
        std::filesystem::remove(HomeFile("Vesper.ini"));
        std::filesystem::create_directory(HomeFile("Vesper.ini")); // cannot be written as a file
        s.dlg->accept();
        QCOMPARE(prompt.messages,
                 std::vector<std::string>{"The settings could not be saved to \"" + HomeFile("Vesper.ini") + "\"."});
        QVERIFY(s.dlg->isVisible());
        QVERIFY(s.dlg->result() != QDialog::Accepted);
        std::filesystem::remove(HomeFile("Vesper.ini"));
        s.dlg->accept();
        QCOMPARE(s.dlg->result(), int(QDialog::Accepted));
        QCOMPARE(Ini("Vesper.ini", "VesperMotion", "HTMLName"), std::string("kept.html"));
    }

    // ---- "Server Information" ---------------------------------------------------

    void serverTreeEdits()
    {
        CServerInfoDlg dlg("Home", "Main");
        // Answers for the name dialog, taken one per ask in this order. "a:b" is refused for its
        // colon, "Away" adds a group and "Box" a server in it. "Crate" renames Box, "Work" is
        // refused as taken, and "House" renames Home.
        std::deque<QString> names{"a:b", "Away", "Box", "Crate", "Work", "House"};
        QStringList asked;
        dlg.m_askName = [&](const QString& title, const QString& label, const QString& group) -> std::optional<QString> {
            asked << title + "|" + label + "|" + group;
            QString n = names.front();
            names.pop_front();
            return n;
        };
        QCOMPARE(TreeText(dlg.Tree()), (QStringList{"Home", "Home/Backup", "Home/Main", "Work", "Work/Lab"}));
        QCOMPARE(dlg.Field(ServerField::ServerUrl)->text(), QString("http://www.example.com/"));
        QCOMPARE(dlg.Field(ServerField::Password)->text(), QString("secret"));
        QCOMPARE(dlg.Field(ServerField::Password)->echoMode(), QLineEdit::Password);

        dlg.OnAddGroup(); // "a:b" is refused
        QCOMPARE(prompt.messages, std::vector<std::string>{"A name cannot contain ':'."});
        // The refused name still counts as an ask, which is why asked starts with two "Add Group"
        // entries.
        dlg.OnAddGroup();
        // The new group Away is current, so the server goes into it. The tree is sorted, Away
        // before Home, and the new server becomes current.
        dlg.OnAddServer();
        QCOMPARE(TreeText(dlg.Tree()), (QStringList{"Away", "Away/Box", "Home", "Home/Backup", "Home/Main", "Work", "Work/Lab"}));
        QCOMPARE(dlg.Tree()->currentItem(), TreeItem(dlg.Tree(), "Away", "Box"));
        dlg.Field(ServerField::ServerUrl)->setText("box.example.org");
        dlg.Field(ServerField::RootPath)->setText("/pub/");
        dlg.Field(ServerField::UserId)->setText("me");
        // The values typed for Box survive the rename and are read back from Away-Crate after OK.
        dlg.Field(ServerField::Password)->setText("pw");
        dlg.OnRename(); // Box -> Crate
        dlg.Tree()->setCurrentItem(TreeItem(dlg.Tree(), "Home"));
        QVERIFY(!dlg.Field(ServerField::ServerUrl)->isEnabled()); // a group has no fields
        dlg.OnRename(); // "Work" is taken: nothing changes
        QCOMPARE(prompt.messages.back(), std::string("A group of that name already exists."));
        QCOMPARE(TreeItem(dlg.Tree(), "Home"), dlg.Tree()->currentItem());
        dlg.OnRename(); // Home -> House, its servers' values go along
        dlg.Tree()->setCurrentItem(TreeItem(dlg.Tree(), "House", "Backup"));
        // The recorded prompt lets the confirmation go through, as the tree without House/Backup
        // shows.
        dlg.OnDelete();
        // Group dialogs pass an empty group; server dialogs pass the group the server is in.
        QCOMPARE(asked, (QStringList{"Add Group|Group Name :|", "Add Group|Group Name :|", "Add Server|Server Name :|Away",
                                     "Rename Server|Server Name :|Away", "Rename Group|Group Name :|", "Rename Group|Group Name :|"}));
        QCOMPARE(prompt.messages.back(), std::string("Do you want to delete the server?"));
        QCOMPARE(TreeText(dlg.Tree()), (QStringList{"Away", "Away/Crate", "House", "House/Main", "Work", "Work/Lab"}));
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // Group and server lists are written as names each followed by ":". The renamed House
        // keeps Main with all its values, the password and FTP host included.
        QCOMPARE(Ini("Vesper.ini", "INFORMATION", "Groups"), std::string("Away:House:Work:"));
        QCOMPARE(Ini("Vesper.ini", "Groups", "Away"), std::string("Crate:"));
        QCOMPARE(Ini("Vesper.ini", "Groups", "House"), std::string("Main:"));
        const vesper::ServerValues crate = vesper::ReadServerValues("Away", "Crate");
        QCOMPARE(crate.serverUrl + "|" + crate.rootPath + "|" + crate.userId + "|" + crate.password,
                 std::string("box.example.org|/pub/|me|pw"));
        // The password is stored scrambled, and Category.ini ends up readable and writable by its
        // owner only (mode 0600).
        QCOMPARE(Ini("Category.ini", "Away-Crate", "Passwd"), ScramblePassword("pw"));
        const vesper::ServerValues main = vesper::ReadServerValues("House", "Main");
        QCOMPARE(main.serverUrl + "|" + main.password + "|" + main.ftpHostKey, std::string("http://www.example.com/|secret|127.0.0.1"));
        struct stat st{};
        QCOMPARE(stat(HomeFile("Category.ini").c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }

    void connectionChoicesReachTheServersSection()
    {
        CServerInfoDlg dlg("Home", "Main");
        // A stored server starts on FTP, with the key file field disabled.
        QCOMPARE(dlg.ProtocolBox()->currentIndex(), int(CServerInfoDlg::ProtocolFtp));
        QVERIFY(!dlg.KeyFileEdit()->isEnabled());
        dlg.ChooseProtocol(CServerInfoDlg::ProtocolFtpsExplicit);
        dlg.PassiveBox()->click(); // stored servers start in active mode: now passive
        QVERIFY(dlg.PassiveBox()->isChecked());
        // Moving to Backup keeps Main's choices while the dialog is open; they are shown again on
        // return and written at OK.
        dlg.Tree()->setCurrentItem(TreeItem(dlg.Tree(), "Home", "Backup"));
        // SFTP disables the passive box and enables the key file field.
        dlg.ChooseProtocol(CServerInfoDlg::ProtocolSftp);
        QVERIFY(!dlg.PassiveBox()->isEnabled());
        QVERIFY(dlg.KeyFileEdit()->isEnabled());
        // The replaced chooser stands in for the file dialog, and the key button is found by its
        // accessible name.
        dlg.m_chooseKeyFile = [](const QString&) { return QString("/home/me/.ssh/id_ed25519"); };
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->accessibleName() == "Choose the key file")
                b->click();
        // Back on Main: what was chosen there is shown again.
        dlg.Tree()->setCurrentItem(TreeItem(dlg.Tree(), "Home", "Main"));
        QCOMPARE(dlg.ProtocolBox()->currentIndex(), int(CServerInfoDlg::ProtocolFtpsExplicit));
        dlg.accept();
        // Main gets explicit FTPS and passive mode; Backup gets SFTP and the key file.
        QCOMPARE(Ini("Category.ini", "Home-Main", "FtpTls"), std::string("explicit"));
        QCOMPARE(Ini("Category.ini", "Home-Main", "FtpPassive"), std::string("1"));
        QCOMPARE(Ini("Category.ini", "Home-Backup", "Protocol"), std::string("sftp"));
        QCOMPARE(Ini("Category.ini", "Home-Backup", "SshKeyFile"), std::string("/home/me/.ssh/id_ed25519"));
        QCOMPARE(Ini("Category.ini", "Work-Lab", "Protocol"), std::string("(missing)")); // untouched servers gain no keys
    }

    void addServerNeedsASelection()
    {
        // Empty group and server open with nothing selected. Adding a server then only shows the
        // message, and the tree keeps its five rows.
        CServerInfoDlg dlg("", "");
        dlg.m_askName = [](const QString&, const QString&, const QString&) -> std::optional<QString> { return "x"; };
        QVERIFY(!dlg.Tree()->currentItem());
        dlg.OnAddServer();
        QCOMPARE(prompt.messages, std::vector<std::string>{"Please select an item."});
        QCOMPARE(TreeText(dlg.Tree()).size(), 5);
    }

    void checkFetchesTheAddress()
    {
        ScratchFolder log;
        ChildServer http;
        // A Python HTTP server run as a child process answers the first check; the second goes to
        // a port nothing listens on and gets the failure message.
        QVERIFY(http.Start(PlainPython(), TestScript("http_test_server.py"), {log.Path() + "agents"}));
        CServerInfoDlg dlg("Home", "Main");
        dlg.Field(ServerField::ServerUrl)->setText(QString("127.0.0.1:%1/").arg(http.Port()));
        dlg.CheckButton()->click();
        dlg.Field(ServerField::ServerUrl)->setText(QString("127.0.0.1:%1/").arg(FreePortForTest()));
        dlg.CheckButton()->click();
        QCOMPARE(prompt.messages, (std::vector<std::string>{"OK!", "Can not connect to the URL!"}));
        // The progress text shows the address as it was typed in the field.
        QCOMPARE(prompt.progressTexts.front(), "Connecting to 127.0.0.1:" + std::to_string(http.Port()) + "/");
    }

    void confirmAgainstPyftpdlib()
    {
        // Skipped when no Python with pyftpdlib is found.
        if (PyftpdPython().empty())
            QSKIP("python3-pyftpdlib is not installed");
        ScratchFolder site;
        std::filesystem::create_directory(site.Path() + "site");
        ChildServer ftp;
        QVERIFY(ftp.Start(PyftpdPython(), TestScript("pyftpd_server.py"), {site.Path()}));
        // Home-Main's FTP port now points at the child server, whose folder holds "site" to match
        // the root "/site/". intro.html in the program directory is the file Confirm uploads.
        WriteHome("Category.ini", CategoryIni(ftp.Port()));
        WriteHome("intro.html", "<html>intro</html>");
        CServerInfoDlg dlg("Home", "Main");
        dlg.show();
        dlg.ConfirmButton()->click();
        QCOMPARE(prompt.messages, std::vector<std::string>{"No problem!\nYou can use this configuration."});
        // A passing Confirm leaves intro.html in both vespernet and Test under the root.
        QCOMPARE(site.Read("site/vespernet/intro.html"), std::string("<html>intro</html>"));
        QCOMPARE(site.Read("site/Test/intro.html"), std::string("<html>intro</html>"));

        prompt.messages.clear();
        dlg.Field(ServerField::Password)->setText("wrong");
        dlg.ConfirmButton()->click();
        // A wrong password gives the login message and moves the focus to the user id field.
        QCOMPARE(prompt.messages, std::vector<std::string>{"Server login failure."});
        QCOMPARE(dlg.focusWidget(), dlg.Field(ServerField::UserId));
    }

    // A server that accepts and then says nothing: Cancel ends both checks
    // at once, with no message.
    void checksStopAtCancel()
    {
        // Accepts connections on localhost but never answers, so without the cancel both checks
        // would wait.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        WriteHome("Category.ini", CategoryIni(silent.serverPort()));
        CancellingPrompt cancelling;
        // Installed inside the test's own scope, so this prompt takes the messages for the rest of
        // the test.
        vesper::ScopedUserPrompt use(cancelling);
        CServerInfoDlg dlg("Home", "Main");
        QElapsedTimer clock;
        clock.start();
        dlg.Field(ServerField::ServerUrl)->setText(QString("127.0.0.1:%1/").arg(silent.serverPort()));
        dlg.CheckButton()->click();
        // 20 seconds is only the bound the test allows; the cancel comes after five polls of the
        // progress window.
        QVERIFY2(clock.elapsed() < 20000, "a cancelled Check must not wait for the server");
        dlg.ConfirmButton()->click();
        QVERIFY2(clock.elapsed() < 20000, "a cancelled Confirm Connection must not wait for the server");
        QVERIFY(cancelling.messages.empty());
    }

    // ---- "Publish" --------------------------------------------------------------

    void publishDialogChoosesAServer()
    {
        CVesperAuthorDoc doc;
        doc.m_group = "Home";
        doc.m_server = "Backup";
        // The stored URL has a slash at each end; the dialog shows it without them.
        doc.m_serverUrl = "/backup.example.com/";
        doc.m_imagePath = "/img/";
        doc.m_htmlPath = "web";
        doc.m_htmlName = "index.html";
        CPublishDlg dlg(doc, vesper::PublishDialogFromDocument(doc));
        QCOMPARE(dlg.Groups()->currentText(), QString("Home"));
        QCOMPARE(dlg.Servers()->currentItem()->text(), QString("Backup"));
        QCOMPARE(dlg.ServerUrl()->text(), QString("backup.example.com"));
        QCOMPARE(dlg.HtmlFile()->text(), QString("index.html"));
        QVERIFY(dlg.Preview()->isChecked());

        // Another group: its first server is chosen and goes into the document.
        dlg.Groups()->setCurrentText("Work");
        // Choosing Work picks its first server, Lab, and copies Lab's user, password and root path
        // into the document.
        QCOMPARE(dlg.Servers()->currentItem()->text(), QString("Lab"));
        QCOMPARE(dlg.ServerUrl()->text(), QString("lab.example.com"));
        QCOMPARE(doc.m_userId + "|" + doc.m_password + "|" + doc.m_rootPath, std::string("l|y|/lab/"));
        dlg.ImagePath()->setText("pics");
        dlg.Preview()->setChecked(false);
        // Values returns the fields as edited; browse follows the Preview box, which is unchecked
        // here.
        const vesper::PublishDialogValues v = dlg.Values();
        QCOMPARE(v.serverUrl + "|" + v.imagePath + "|" + v.htmlPath + "|" + v.htmlName + "|" + v.group + "|" + v.server,
                 std::string("lab.example.com|pics|web|index.html|Work|Lab"));
        QVERIFY(!v.browse);
    }

    // ---- the progress window ----------------------------------------------------

    void progressWindow_data()
    {
        // The three ways a user cancels: Escape, the Cancel button and the title bar's close.
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("title bar close") << "close";
    }
    void progressWindow()
    {
        QFETCH(QString, how);
        QWidget owner;
        owner.show();
        auto popup = std::make_unique<CProgressPopup>();
        popup->SetRange(0, 100);
        // Creating the popup over owner disables owner; the title then shows the position as a
        // percentage.
        popup->Create(&owner, "Progress", false);
        QVERIFY(!owner.isEnabled());
        QVERIFY(popup->isVisible());
        popup->SetPos(42);
        QCOMPARE(popup->windowTitle(), QString("Progress [42%]"));
        popup->SetText("Image Files : 2/3");
        popup->SetFile("site/images/walk2.jpg", 4096);
        popup->SetBytes(2048, 4096);
        QCOMPARE(popup->Text(), QString("Image Files : 2/3"));
        QCOMPARE(popup->FileLine(), QString("site/images/walk2.jpg"));
        // 2048 of 4096 bytes are shown as 2.0 KB of 4.0 KB.
        QVERIFY2(popup->BytesLine().startsWith("2.0 KB of 4.0 KB"), qPrintable(popup->BytesLine()));

        if (how == "escape")
            QTest::keyClick(popup.get(), Qt::Key_Escape);
        else if (how == "button")
            QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
        else
            popup->close();
        // Pumping lets the popup see the cancel. It is then hidden, yet owner stays disabled until
        // the popup is destroyed.
        popup->PumpMessages();
        QVERIFY(popup->IsCancelled());
        QVERIFY(!popup->isVisible());
        QVERIFY(!owner.isEnabled()); // until the job lets go of it
        popup.reset();
        QVERIFY(owner.isEnabled());
    }

    void progressWindowKeepsItsPlace()
    {
        QWidget owner;
        owner.setGeometry(0, 0, 600, 400);
        owner.show();
        {
            // The first popup is moved and then destroyed at the end of this block, which saves
            // its position. A popup created after it opens where the first was left, and the x is
            // stored in QSettings under Settings/X.
            CProgressPopup popup;
            popup.Create(&owner, "Progress", true);
            popup.move(40, 50);
        }
        CProgressPopup again;
        again.Create(&owner, "Progress", true);
        QCOMPARE(again.pos(), QPoint(40, 50));
        QCOMPARE(QSettings().value("Settings/X").toInt(), 40);
    }

private:
    static int FreePortForTest()
    {
        QTcpServer probe;
        // Listening without a port lets the system pick a free one. Once probe is destroyed,
        // nothing listens there, which checkFetchesTheAddress relies on for its failing check.
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort(); // closed again when probe goes
    }
};

QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
