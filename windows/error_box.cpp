// Shows a start-up error in a message box when standard error leads nowhere,
// as for a game started from Explorer or the Start menu, which has no console.
//
// The game itself just writes its one line to stderr. Before main runs, this
// file checks whether stderr has a handle; if not, it sends stderr to a
// scratch file, and at exit shows whatever landed there in a message box.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* box_title = "Dovrik: MORDAVEX";
constexpr size_t longest_message = 4096;

std::string scratch_path;

bool stderr_leads_somewhere()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void show_what_was_written()
{
    std::fflush(stderr);
    std::FILE* written = std::fopen(scratch_path.c_str(), "rb");
    std::string text;
    if (written != nullptr) {
        char buffer[longest_message];
        const size_t length = std::fread(buffer, 1, sizeof buffer - 1, written);
        text.assign(buffer, length);
        std::fclose(written);
    }
    std::fclose(stderr);
    DeleteFileA(scratch_path.c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        MessageBoxA(nullptr, text.c_str(), box_title, MB_OK | MB_ICONERROR);
}

bool catch_stderr()
{
    if (stderr_leads_somewhere())
        return false;
    char folder[MAX_PATH];
    char file[MAX_PATH];
    if (GetTempPathA(MAX_PATH, folder) == 0 || GetTempFileNameA(folder, "mdx", 0, file) == 0)
        return false;
    scratch_path = file;
    if (std::freopen(file, "wb", stderr) == nullptr)
        return false;
    std::atexit(show_what_was_written);
    return true;
}

const bool caught = catch_stderr();

}  // namespace
