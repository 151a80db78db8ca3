#pragma once
// The document's commands that need dialogs of their own: Publish (the
// Publish dialog, then the job with its progress window), Settings (the
// "Options" sheet) and Configure Server ("Server Information"). Installing
// their handlers enables them by the document's rules.

#include <functional>

class CMainFrame;
class CVesperAuthorDoc;

void InstallPublishCommands(CMainFrame& frame, std::function<CVesperAuthorDoc*()> document);
