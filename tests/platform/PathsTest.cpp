/*
 * Checks how the user's folders are found from environment variables, the account and the desktop
 * settings file. Each lookup has a fallback for a value that is empty, relative or missing. The
 * tests point HOME at a temporary folder where they need to create or omit entries.
 */
#include "platform/Paths.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
void MakeDir(const std::string& path)
{
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}
} // namespace

TEST(Paths, XdgHomesWithDefaults)
{
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    struct Case {
        const char* value; // null: unset
        // False means the value is ignored and the default under HOME applies. Only absolute paths
        // are used, and a trailing slash is dropped.
        bool used;
    } cases[] = {{"/custom/place", true}, {"/custom/place/", true}, {"", false}, {"relative/dir", false},
                 {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedEnv config("XDG_CONFIG_HOME", c.value);
        ScopedEnv data("XDG_DATA_HOME", c.value);
        EXPECT_EQ(GetConfigHome(), c.used ? "/custom/place" : home.Path() + "/.config");
        EXPECT_EQ(GetDataHome(), c.used ? "/custom/place" : home.Path() + "/.local/share");
    }
}

TEST(Paths, HomeFallsBackToTheAccount)
{
    // An empty HOME counts as no answer, so the folder must come from elsewhere and still be
    // absolute.
    ScopedEnv homeEnv("HOME", "");
    const std::string home = GetHomeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0], '/');
}

TEST(Paths, RuntimeFolder)
{
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/77");
        EXPECT_EQ(GetRuntimeFolder(), "/run/user/77");
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", "not/absolute");
    const std::string fallback = GetRuntimeFolder();
    ASSERT_FALSE(fallback.empty());
    struct stat info;
    // lstat does not follow a symbolic link, so a link in place of the folder would fail the
    // directory check.
    ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 077 covers the group and other bits: mode 0700 passes, 0755 does not.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_EQ(info.st_uid, ::getuid());
}

TEST(Paths, DesktopFolder)
{
    TempFolder home;
    ScopedEnv homeEnv("HOME", home.Path().c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", home.File("cfg").c_str());
    EXPECT_EQ(GetDesktopFolder(), ""); // neither folder exists

    MakeDir(home.File("Desktop"));
    EXPECT_EQ(GetDesktopFolder(), home.File("Desktop"));

    // Desktop exists from here on, so a result of Desktop below means that the configured line was
    // not used.
    MakeDir(home.File("cfg"));
    MakeDir(home.File("Bureau"));
    MakeDir(home.File("My Desk"));
    struct Case {
        std::string line;
        std::string expected;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"", home.File("Bureau")},
        {"  XDG_DESKTOP_DIR=\"" + home.File("My Desk") + "/\"", home.File("My Desk")},
        {"XDG_DESKTOP_DIR=\"$HOME/My\\ Desk\"", home.File("My Desk")},
        {"XDG_DESKTOP_DIR=\"$HOME/Missing\"", home.File("Desktop")},  // configured but absent
        {"XDG_DESKTOP_DIR=\"relative\"", home.File("Desktop")},
        {"#XDG_DESKTOP_DIR=\"$HOME/Bureau\"", home.File("Desktop")},
        {"XDG_DESKTOP_DIR=\"$HOMEBureau\"", home.File("Desktop")},
        {"XDG_DESKTOP_DIR=\"$HOME/Bureau", home.File("Desktop")},  // unterminated
        {"XDG_DOWNLOAD_DIR=\"$HOME/Bureau\"", home.File("Desktop")},
    };
    // Each case rewrites the file with an unrelated entry first, so the reader has to get past it.
    // "$HOMEBureau" is refused because $HOME must end at a slash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(WriteFileBytes(home.File("cfg/user-dirs.dirs"), "XDG_MUSIC_DIR=\"$HOME/Music\"\n" + c.line + "\n"));
        EXPECT_EQ(GetDesktopFolder(), c.expected);
    }
}
