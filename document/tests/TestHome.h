#pragma once
// A private program directory for one test: settings files written here,
// removed afterwards.

#include "common/Paths.h"

#include <filesystem>
#include <string>
#include <unistd.h>

class TestHome {
public:
    TestHome()
    {
        char tmpl[] = "/tmp/vesper-doc-XXXXXX";
        m_dir = std::string(mkdtemp(tmpl)) + "/";
        vesper::SetProgramDir(m_dir);
    }
    ~TestHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        vesper::SetProgramDir("");
    }
    const std::string& dir() const { return m_dir; }

private:
    std::string m_dir;
};
