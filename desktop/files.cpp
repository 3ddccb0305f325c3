#include "desktop/files.hpp"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <fcntl.h>
#include <sddl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bilumo::desktop {

namespace fs = std::filesystem;

namespace {

// The error number is a parameter because close and unlink can overwrite errno: callers that clean
// up first save it and pass the saved value.
Failure system_failure(const std::string& what, const fs::path& path, int error) {
    return Failure::internal(what + " " + path.string() + ": " + std::strerror(error));
}

} // namespace

std::optional<std::string> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file gives an empty string, not nullopt: copying zero characters sets a fail flag
    // on `bytes`, and just the input stream is tested here.
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

#ifdef _WIN32

// Windows has no POSIX modes: the data folder lives in the user's own %AppData%, whose access list
// already keeps other users out, so `mode` is not applied there.
Result<void> write_file(const fs::path& file, std::string_view bytes, unsigned /*mode*/) {
    fs::path temporary = file;
    temporary += ".tmp";
    int fd = ::_wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    if (fd < 0) return system_failure("open", temporary, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // _write takes an unsigned count but returns an int, so a piece is capped at 1 GiB to keep
        // the result in range; 2.5 GiB goes out as 1, 1 and 0.5.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1U << 30);
        int n = ::_write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
        if (n < 0) {
            int error = errno;
            ::_close(fd);
            ::_wunlink(temporary.c_str());
            return system_failure("write", temporary, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::_commit(fd) != 0) {
        int error = errno;
        ::_close(fd);
        ::_wunlink(temporary.c_str());
        return system_failure("write", temporary, error);
    }
    if (::_close(fd) != 0) return system_failure("close", temporary, errno);
    // Without MOVEFILE_REPLACE_EXISTING a second save of the same file would fail, since the
    // target is already there.
    if (!::MoveFileExW(temporary.c_str(), file.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::_wunlink(temporary.c_str());
        return Failure::internal("rename " + file.string() + ": Windows error " +
                                 std::to_string(::GetLastError()));
    }
    return {};
}

namespace {

// The SDDL form of this process's user, e.g. "S-1-5-21-...".
std::optional<std::wstring> current_user_sid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    std::optional<std::wstring> sid;
    wchar_t* text = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return sid;
}

// What mode 0700 means on Windows: an access list of its own, not inherited from the parent, that
// lets in only this user, the system and administrators, passed on to everything made inside.
Result<void> restrict_to_user(const fs::path& folder) {
    auto sid = current_user_sid();
    if (!sid) return Failure::internal("restrict " + folder.string() + ": the user is unknown");
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + *sid + L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return Failure::internal("restrict " + folder.string() + ": error " +
                                 std::to_string(::GetLastError()));
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    std::wstring name = folder.wstring();
    const DWORD status =
        ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, list, nullptr);
    ::LocalFree(descriptor);
    if (status != ERROR_SUCCESS) {
        return Failure::internal("restrict " + folder.string() + ": error " +
                                 std::to_string(status));
    }
    return {};
}

} // namespace

Result<void> make_folder(const fs::path& folder, unsigned mode) {
    // As on POSIX: folders this creates get the mode's meaning (owner-only becomes an access list
    // for this user alone); existing ones are left as they are, since the user may have pointed us
    // at a folder of their own.
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (partial == partial.root_path() || partial == partial.root_name()) continue;
        std::error_code error;
        if (fs::create_directory(partial, error)) {
            if ((mode & 077) == 0) {
                if (auto restricted = restrict_to_user(partial); !restricted) return restricted;
            }
            continue;
        }
        if (error) return Failure::internal("mkdir " + partial.string() + ": " + error.message());
        if (!fs::is_directory(partial, error)) {
            return Failure::internal("mkdir " + partial.string() + ": not a folder");
        }
    }
    return {};
}

#else

Result<void> write_file(const fs::path& file, std::string_view bytes, unsigned mode) {
    fs::path temporary = file;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return system_failure("open", temporary, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal came before any byte was written; `done` is unchanged, so the same piece is
            // tried again.
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return system_failure("write", temporary, error);
        }
        // write may take fewer bytes than offered, so the next round starts after those it took.
        done += static_cast<std::size_t>(n);
    }
    // open applies the umask and ignores `mode` for a leftover temporary file, so fchmod sets it
    // again: 0666 under umask 022 would otherwise end as 0644. fsync must come before the rename,
    // or a crash could leave the new name on unwritten data.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return system_failure("write", temporary, error);
    }
    if (::close(fd) != 0) return system_failure("close", temporary, errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return system_failure("rename", file, error);
    }
    return {};
}

Result<void> make_folder(const fs::path& folder, unsigned mode) {
    // Like mkdir -p with a mode: every folder this creates gets `mode`; existing ones are left as
    // they are, since the user may have pointed us at a folder of their own.
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        // The root is not created: "/a/b" splits into "/", "a" and "b", so mkdir runs on "/a" and
        // then "/a/b".
        if (partial == partial.root_path()) continue;
        // The folder starts closed to others, and chmod then sets `mode` without the umask taking
        // part.
        if (::mkdir(partial.c_str(), 0700) == 0) {
            if (::chmod(partial.c_str(), mode) != 0) return system_failure("chmod", partial, errno);
            continue;
        }
        int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        return system_failure("mkdir", partial, error == EEXIST ? ENOTDIR : error);
    }
    return {};
}

#endif

} // namespace bilumo::desktop
