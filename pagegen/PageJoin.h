#pragma once
// The published page: the kind's sample template, three line feeds, then
// the fragment the page writer left in the program directory. Nothing is
// put into the template and nothing follows the fragment.

#include <string>

class CVesperAuthorDoc;

namespace vesper {

// Sample template of a kind ("showwindow.sam" ...); null for no valid kind.
const char* TemplateFileOf(int kind);

// Joins `templateFile` + "\n\n\n" + `fragmentFile` into `outputFile`, all
// three named relative to the program directory and all in text mode (CR LF
// on disk). The output is opened first: when that fails nothing happens. A
// missing template is created empty; when that fails too the output is left
// empty. A missing fragment leaves the template and the line feeds. A read
// error ends the copy of that file ("Read error" on standard error).
// True when the output was opened, both present inputs copied and every
// write succeeded.
bool JoinPage(const std::string& templateFile, const std::string& fragmentFile,
              const std::string& outputFile);

// JoinPage with the kind's template and fragment into doc.m_htmlName.
// False for no valid kind or an empty page name.
bool JoinKindPage(const CVesperAuthorDoc& doc);

} // namespace vesper
