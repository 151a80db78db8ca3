#pragma once
// The publish job's question when files it would send are already on the
// server: the files as a "Path" / "File" list under "Following files
// already exist." and "Do you want to overwrite them?", answered with
// "&Yes" (overwrite) or "&No".

#include <QDialog>

#include <string>
#include <vector>

class QTreeWidget;

class CExistingFilesDialog : public QDialog {
    Q_OBJECT
public:
    // `files` are full server paths; each is shown split at its last "/".
    CExistingFilesDialog(const std::string& question, const std::vector<std::string>& files,
                         QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list;
};
