#pragma once
// The stored FTP password in protected form: encrypted (libsodium secretbox)
// with a per-user key kept in a file only its owner can read, and written as
// "sodium:" followed by base64 of nonce and ciphertext.

#include <optional>
#include <stdexcept>
#include <string>

// The key cannot be read or made, or the text cannot be encrypted.
struct EPasswordProtectionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whose settings they are: the folder is named for the organisation, the
// settings file (Qt's QSettings) and the key file for the application.
constexpr const char* kSettingsOrganisation = "Kelvra";
constexpr const char* kSettingsApplication = "Lumvik";

// $XDG_CONFIG_HOME/Kelvra, else ~/.config/Kelvra: the folder of the settings and the key.
std::string SettingsFolderPath();

// Creates the missing folders of `path` readable by their owner only, whatever
// the umask; folders that exist are left as they are.
void CreateOwnerOnlyFolders(const std::string& path);

// SettingsFolderPath() + "/Lumvik.key": the application's name, ".key".
std::string DefaultPasswordKeyPath();

// Is `stored` in the protected form?
bool IsProtectedPassword(const std::string& stored);

// The protected form of `password`; the key file is created (mode 0600) on first use.
std::string ProtectPassword(const std::string& password, const std::string& keyPath = DefaultPasswordKeyPath());

// The password held by a stored value: a value not in the protected form is the
// password itself; a protected value that cannot be opened (no key, another
// key, damaged text) gives nothing.
std::optional<std::string> UnprotectPassword(const std::string& stored,
                                             const std::string& keyPath = DefaultPasswordKeyPath());
