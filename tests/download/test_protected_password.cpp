/*
 * Checks how a password becomes stored text and is read back with a key kept in a file. Protecting
 * makes the key file and its folders when they are missing; reading only uses an existing key and
 * gives an empty result when a protected value cannot be opened. Text without the protected form
 * is passed through as the password. The tests work in temporary folders, and those that change
 * the environment or the umask, which belong to the whole process, put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "download/ProtectedPassword.h"

using testsupport::TempDir;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits, so a folder's 040700 compares as 0700.
    return st.st_mode & 07777;
}

}  // namespace

TEST(ProtectedPassword, RoundTripThroughAnOwnerOnlyKeyFile) {
    TempDir dir;
    const std::string key = dir.file("Kelvra/Lumvik.key");
    for (const std::string password : {"s3cret-Lösen", "", "-", "with;semicolon and \"quotes\""}) {
        const std::string stored = ProtectPassword(password, key);
        EXPECT_TRUE(IsProtectedPassword(stored)) << stored;
        // An empty text is found at position 0 of every string, so the search says nothing for it.
        if (password.size() > 1) {
            EXPECT_EQ(stored.find(password), std::string::npos) << stored;
        }
        EXPECT_EQ(UnprotectPassword(stored, key), password);
    }
    EXPECT_EQ(ModeOf(key), 0600u);
    // A fresh nonce each time: the same password never gives the same text.
    EXPECT_NE(ProtectPassword("same", key), ProtectPassword("same", key));
}

TEST(ProtectedPassword, PlainStoredValueIsThePasswordItself) {
    TempDir dir;
    const std::string key = dir.file("k.key");
    EXPECT_EQ(UnprotectPassword("clear text", key), "clear text");
    EXPECT_EQ(UnprotectPassword("-", key), "-");
    EXPECT_FALSE(std::filesystem::exists(key));  // reading a value never makes a key
}

TEST(ProtectedPassword, ValueThatCannotBeOpenedGivesNothing) {
    TempDir dir;
    const std::string key = dir.file("k.key"), otherKey = dir.file("other.key");
    const std::string stored = ProtectPassword("pw", key);
    std::string tampered = stored;
    // 'A' becomes 'B' and anything else 'A', so the text differs whatever stood there.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(UnprotectPassword(tampered, key).has_value());
    EXPECT_FALSE(UnprotectPassword("sodium:not base64 !", key).has_value());
    EXPECT_FALSE(UnprotectPassword("sodium:", key).has_value());
    EXPECT_FALSE(UnprotectPassword(stored, dir.file("missing.key")).has_value());
    // This makes the second key file, so the next check meets a wrong key, not a missing one.
    ProtectPassword("x", otherKey);
    EXPECT_FALSE(UnprotectPassword(stored, otherKey).has_value());
}

TEST(ProtectedPassword, KeyFileReadableByOthersIsRefused) {
    TempDir dir;
    const std::string key = dir.file("k.key");
    const std::string stored = ProtectPassword("pw", key);
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    // Protecting throws on such a key, while opening reports it as an empty result.
    EXPECT_THROW(ProtectPassword("pw", key), EPasswordProtectionError);
    EXPECT_FALSE(UnprotectPassword(stored, key).has_value());
}

TEST(ProtectedPassword, DefaultKeyLivesInTheUserConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // A copy is needed because setenv may invalidate the text behind the pointer; afterwards `old`
    // only tells whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg-test", 1);
    EXPECT_EQ(DefaultPasswordKeyPath(), "/tmp/cfg-test/Kelvra/Lumvik.key");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(DefaultPasswordKeyPath(), std::string(std::getenv("HOME")) + "/.config/Kelvra/Lumvik.key");
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(ProtectedPassword, FoldersOfTheKeyAreOwnerOnlyWhateverTheUmask) {
    TempDir dir;
    // With no umask a plain mkdir with 0777 would stay 0777, so the 0700 below must come from the
    // code itself.
    const mode_t old = umask(0);
    ProtectPassword("pw", dir.file("config/Kelvra/Lumvik.key"));
    CreateOwnerOnlyFolders(dir.file("other/Kelvra"));
    umask(old);
    for (const char* folder : {"config", "config/Kelvra", "other", "other/Kelvra"})
        EXPECT_EQ(ModeOf(dir.file(folder)), 0700u) << folder;
    EXPECT_EQ(ModeOf(dir.file("config/Kelvra/Lumvik.key")), 0600u);
}
