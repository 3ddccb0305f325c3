#include "framework/auth/password.hpp"

#include "framework/crypto/crypto.hpp"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace bilumo::framework::auth {

namespace {

// Seven characters of prefix and cost such as "$2y$12$", then 22 of salt and 31 of digest: 7 + 22
// + 31 = 60.
constexpr std::size_t kHashLength = 60;
constexpr int kMinimumCost = 4;
constexpr int kMaximumCost = 31;

bool is_bcrypt_character(char c) {
    return c == '.' || c == '/' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= '0' && c <= '9');
}

// The same two limits that hash_password reports separately, folded into one answer because the
// verifying functions give no reason for a false.
bool acceptable(std::string_view password) {
    return password.size() <= kMaxPasswordBytes && password.find('\0') == std::string_view::npos;
}

// crypt_rn with its 32 KiB work area on the heap (one per call, so threads never share it).
// Nothing when libxcrypt refuses the setting.
std::optional<std::string> run_crypt(const std::string& password, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    // libxcrypt expects the work area to be zeroed before its first use.
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* output =
        crypt_rn(password.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
    // libxcrypt signals failure with NULL or a text starting with "*".
    if (output == nullptr || output[0] == '*') return std::nullopt;
    // The output points into the work area, which is freed on return, so the text has to be copied
    // out here.
    return std::string(output);
}

std::optional<std::string> new_setting(int cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // The salt comes from our own random source: libxcrypt's fallback reads "/dev/urandom", which
    // on Windows names a file on the current drive that anyone could put there.
    const std::string salt = crypto::random_bytes(16);
    if (crypt_gensalt_rn("$2y$", static_cast<unsigned long>(cost), salt.data(),
                         static_cast<int>(salt.size()), setting, sizeof setting) == nullptr) {
        return std::nullopt;
    }
    return std::string(setting);
}

} // namespace

bool is_bcrypt_hash(std::string_view text) {
    if (text.size() != kHashLength) return false;
    const std::string_view prefix = text.substr(0, 4);
    if (prefix != "$2y$" && prefix != "$2b$" && prefix != "$2a$") return false;
    // The length check above guarantees that indexes 4 to 6 exist. Only the shape of the cost is
    // tested here, not its range.
    if (text[4] < '0' || text[4] > '9' || text[5] < '0' || text[5] > '9' || text[6] != '$') {
        return false;
    }
    for (char c : text.substr(7)) {
        if (!is_bcrypt_character(c)) return false;
    }
    return true;
}

Result<std::string> hash_password(std::string_view password, int cost) {
    // An overlong password is something the user can correct, so it is refused with a field and
    // code; a NUL byte or a bad cost is reported as an internal failure.
    if (password.size() > kMaxPasswordBytes) {
        return Failure::refused("password", std::string(kPasswordTooLong));
    }
    if (password.find('\0') != std::string_view::npos) {
        return Failure::internal("password hash: the password holds a NUL byte");
    }
    if (cost < kMinimumCost || cost > kMaximumCost) {
        return Failure::internal("password hash: cost " + std::to_string(cost) +
                                 " is out of range");
    }
    auto setting = new_setting(cost);
    if (!setting) return Failure::internal("password hash: no bcrypt salt could be made");
    auto hashed = run_crypt(std::string(password), *setting);
    if (!hashed || hashed->size() != kHashLength) {
        return Failure::internal("password hash: bcrypt failed");
    }
    // Other libraries write "$2a$"/"$2b$" for the same algorithm; stored hashes all read "$2y$".
    hashed->replace(0, 4, "$2y$");
    return *hashed;
}

bool verify_password(std::string_view password, std::string_view hash) {
    if (!is_bcrypt_hash(hash)) return false;
    if (!acceptable(password)) {
        // Still one computation against the stored hash: a refusal must take as long as any other,
        // or its speed tells that the account exists.
        (void)run_crypt(std::string(), std::string(hash));
        return false;
    }
    const std::string stored(hash);
    auto computed = run_crypt(std::string(password), stored);
    return computed && crypto::equal_constant_time(*computed, stored);
}

bool verify_password_or_spend(std::string_view password, std::string_view stored, int cost) {
    if (is_bcrypt_hash(stored)) return verify_password(password, stored);
    // An out-of-range cost would make new_setting fail and skip the computation, so the default
    // takes its place.
    if (cost < kMinimumCost || cost > kMaximumCost) cost = kDefaultPasswordCost;
    // The result is thrown away; only the time counts. An unacceptable password is swapped for an
    // empty one so that the work is still done.
    if (auto setting = new_setting(cost)) {
        (void)run_crypt(acceptable(password) ? std::string(password) : std::string(), *setting);
    }
    return false;
}

} // namespace bilumo::framework::auth
