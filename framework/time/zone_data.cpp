#include "framework/time/zone_data.hpp"

#ifdef BILUMO_EMBEDDED_TZDATA
#include <windows.h>

#include <date/tz.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#endif

namespace bilumo::time {

#ifdef BILUMO_EMBEDDED_TZDATA

namespace {

namespace fs = std::filesystem;

// date/tz on Windows insists on a Windows-to-IANA mapping file next to the data. Zones are always
// named by their IANA name here, so an empty mapping is enough.
constexpr std::string_view kEmptyWindowsZones =
    "<supplementalData>\n<windowsZones>\n<mapTimezones otherVersion=\"0\" typeVersion=\"0\">\n"
    "</mapTimezones>\n</windowsZones>\n</supplementalData>\n";

bool holds(const fs::path& file, std::string_view text) {
    std::error_code error;
    if (fs::file_size(file, error) != text.size() || error) return false;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(text.size(), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return in && bytes == text;
}

// Several processes (parallel tests, a second copy of the program) may fill the same folder: each
// writes a file of its own and renames it into place, so no reader sees half a file.
void put(const fs::path& file, std::string_view text) {
    if (holds(file, text)) return;
    fs::path temporary = file;
    temporary += "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
}

std::string version_of(std::span<const ZoneDataFile> files) {
    for (const auto& file : files) {
        if (file.name != "version") continue;
        std::string version(file.text.substr(0, file.text.find('\n')));
        if (!version.empty()) return version;
    }
    return "unknown";
}

} // namespace

void prepare_zone_database() {
    static std::once_flag once;
    std::call_once(once, [] {
        const auto files = embedded_zone_data();
        wchar_t temporary[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
        fs::path folder = length > 0 ? fs::path(std::wstring(temporary, length)) : fs::path(L".");
        folder /= "bilumo-tzdata-" + version_of(files);
        std::error_code error;
        fs::create_directories(folder, error);
        for (const auto& file : files) put(folder / file.name, file.text);
        put(folder / "windowsZones.xml", kEmptyWindowsZones);
        if (error)
            std::fprintf(stderr, "bilumo: time zone data folder: %s\n", error.message().c_str());
        // date/tz opens the files through narrow paths, which are UTF-8 here: the program's
        // manifest selects the UTF-8 code page.
        date::set_install(folder.string());
    });
}

#else

void prepare_zone_database() {}

#endif

} // namespace bilumo::time
