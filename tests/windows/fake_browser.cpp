// Stands in for Chrome in the Windows tests: writes its arguments, one per line, to
// arguments.txt beside itself, and ends with the status written in exit-status.txt there (0 when
// there is none).
#include <windows.h>

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>

int main() {
    wchar_t own[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::filesystem::path folder =
        std::filesystem::path(std::wstring(own, length)).parent_path();
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Written aside and renamed, so a reader never sees half of it.
    std::ofstream record(folder / "arguments.part", std::ios::binary);
    for (int i = 1; i < count; ++i) {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), size, nullptr, nullptr);
        record << text << "\n";
    }
    record.close();
    ::MoveFileExW((folder / "arguments.part").c_str(), (folder / "arguments.txt").c_str(),
                  MOVEFILE_REPLACE_EXISTING);
    int status = 0;
    std::ifstream(folder / "exit-status.txt") >> status;
    return status;
}
