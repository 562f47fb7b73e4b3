/*
 * Encrypts a password into a text that settings can hold and turns it back, with a key kept in a
 * file. ProtectPassword has LoadKey create a missing key, while UnprotectPassword only reads an
 * existing one, since a new key could not open old text. The key lives in a TKey for the length of
 * one call. Key trouble is thrown on the protecting side; the unprotecting side turns a failure of
 * LoadKey into an empty result.
 */
#include "download/ProtectedPassword.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

const std::string kPrefix = "sodium:";

// Key bytes that are wiped when they go out of scope.
class TKey {
public:
    TKey() : bytes_(crypto_secretbox_KEYBYTES) {}
    ~TKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;
    unsigned char* data() { return bytes_.data(); }

private:
    // Sized once in the constructor: growing the vector would move the key and leave an unwiped
    // copy behind.
    std::vector<unsigned char> bytes_;
};

void InitSodium() {
    if (sodium_init() < 0) throw EPasswordProtectionError("Cannot start the encryption library");
}

[[noreturn]] void KeyFail(const std::string& path, const std::string& what) {
    throw EPasswordProtectionError("Password key file \"" + path + "\": " + what);
}

// Reads the key from an open descriptor, checking that only its owner can read it.
bool ReadKey(int fd, const std::string& path, TKey& key) {
    // The checks go by the open descriptor, not the path, so the file checked is the file read.
    // Mask 077 covers every right of group and others: mode 0600 passes, 0640 does not.
    struct stat st {};
    if (fstat(fd, &st) != 0) KeyFail(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) KeyFail(path, "not a regular file");
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) KeyFail(path, "readable by others than its owner");
    if (st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES)) KeyFail(path, "wrong size");
    size_t got = 0;
    while (got < crypto_secretbox_KEYBYTES) {
        const ssize_t n = read(fd, key.data() + got, crypto_secretbox_KEYBYTES - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) KeyFail(path, "cannot be read");
        got += static_cast<size_t>(n);
    }
    return true;
}

// Makes a new key file; false when one appeared meanwhile.
bool CreateKey(const std::string& path, TKey& key) {
    CreateOwnerOnlyFolders(std::filesystem::path(path).parent_path().string());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) return false;
    if (fd < 0) KeyFail(path, std::strerror(errno));
    crypto_secretbox_keygen(key.data());
    const bool ok = write(fd, key.data(), crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
    if (close(fd) != 0 || !ok) {
        // A partly written key would fail the size check on later runs, so it is removed.
        unlink(path.c_str());
        KeyFail(path, "cannot be written");
    }
    return true;
}

// Loads the key; a missing file is created when `create` is set, else gives false.
bool LoadKey(const std::string& path, bool create, TKey& key) {
    InitSodium();
    // Two rounds settle a race: when open finds no file but CreateKey then meets one, the second
    // round reads that file instead of replacing its key.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            try {
                ReadKey(fd, path, key);
            } catch (...) {
                close(fd);
                throw;
            }
            close(fd);
            return true;
        }
        if (errno != ENOENT) KeyFail(path, std::strerror(errno));
        if (!create) return false;
        if (CreateKey(path, key)) return true;  // else another process made it: read that one
    }
    KeyFail(path, "cannot be opened");
}

}  // namespace

std::string SettingsFolderPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative or empty XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/" + kSettingsOrganisation;
}

void CreateOwnerOnlyFolders(const std::string& path) {
    std::filesystem::path partial;
    // For "/a/b" this tries "/", "/a" and "/a/b"; mkdir fails on those that exist and leaves their
    // mode alone.
    for (const auto& part : std::filesystem::path(path)) {
        partial /= part;
        // A failure shows later, when a file in the folder cannot be made.
        mkdir(partial.c_str(), 0700);
    }
}

std::string DefaultPasswordKeyPath() { return SettingsFolderPath() + "/" + kSettingsApplication + ".key"; }

bool IsProtectedPassword(const std::string& stored) { return stored.rfind(kPrefix, 0) == 0; }

std::string ProtectPassword(const std::string& password, const std::string& keyPath) {
    TKey key;
    LoadKey(keyPath, true, key);
    // Holds the nonce (24 bytes), the MAC (16) and a ciphertext as long as the password. Eight
    // characters give 48 bytes, so 64 characters of base64.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
    unsigned char* nonce = box.data();
    // A nonce must not repeat under one key; a fresh random one also makes equal passwords give
    // different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(), nonce, key.data());
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the closing zero byte, which must not end up in the stored text.
    b64.resize(std::strlen(b64.c_str()));
    return kPrefix + b64;
}

std::optional<std::string> UnprotectPassword(const std::string& stored, const std::string& keyPath) {
    if (!IsProtectedPassword(stored)) return stored;
    const std::string b64 = stored.substr(kPrefix.size());
    if (b64.empty()) return std::nullopt;
    InitSodium();
    std::vector<unsigned char> box(b64.size());
    size_t boxLen = 0;
    // A result shorter than nonce and MAC is refused here, as the length subtractions below would
    // wrap.
    if (sodium_base642bin(box.data(), box.size(), b64.data(), b64.size(), nullptr, &boxLen, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        boxLen < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    TKey key;
    try {
        if (!LoadKey(keyPath, false, key)) return std::nullopt;
    } catch (const EPasswordProtectionError&) {
        return std::nullopt;
    }
    std::string password(boxLen - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                   box.data() + crypto_secretbox_NONCEBYTES, boxLen - crypto_secretbox_NONCEBYTES,
                                   box.data(), key.data()) != 0)
        return std::nullopt;
    return password;
}
