/*
 * Checks which addresses may be handed to the browser: web addresses that have a host, and file
 * addresses that stay inside the data folder. The fixture builds a small temporary tree and
 * replaces the launcher with a lambda that records each address, so its tests start no browser.
 * The table test puts every address to both the plain check and the opening function, and expects
 * one launch exactly when the answer is yes. The last test has no fixture and relies on the
 * headless environment instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/window/UrlOpener.h"

namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() / ("tolvane-url-" + std::to_string(::getpid()) + info->name());
        std::filesystem::create_directories(root / "data" / "help");
        // This folder shares the prefix "data" with the permitted one, so a bare text comparison
        // of the two paths would let it through.
        std::filesystem::create_directories(root / "data-other");
        std::ofstream(root / "data" / "help" / "index.html") << "x";
        data = (root / "data").string();
        // The lambda holds this, so TearDown has to reset the launcher before the fixture is
        // destroyed.
        SetUrlLauncher([this](const std::string& url) {
            launched.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        SetUrlLauncher({});
        std::filesystem::remove_all(root);
    }

    std::filesystem::path root;
    std::string data;
    std::vector<std::string> launched;
};

}  // namespace

TEST_F(UrlOpenerTest, OnlyWebAddressesAndFilesOfTheDataFolderAreOpened)
{
    struct Case {
        std::string url;
        bool allowed;
    };
    const std::string inside = "file://" + data + "/help/index.html";
    // "%2F..%2F..%2Fetc" decodes to "/../../etc", so escapes must be decoded before the folder
    // check. new%20page.html is not in the tree and is still allowed: the check is on the path,
    // not on the file's existence.
    const Case cases[] = {
        {"http://example.org/", true},
        {"https://example.org/path?q=1#top", true},
        {"HTTPS://Example.org", true},
        {inside, true},
        {"file://localhost" + data + "/help/index.html", true},
        {"file://" + data + "/help/new%20page.html", true},
        {"file://" + data + "/../data-other/x.html", false},
        {"file://" + data + "%2F..%2F..%2Fetc/passwd", false},
        {"file://" + root.string() + "/data-other/x.html", false},
        {"file:///etc/passwd", false},
        {"file://" + data, false},  // the folder itself is no page
        {"http://", false},
        {"https:///nohost", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"mailto:someone@example.org", false},
        {"xdg-open", false},
        {"/usr/bin/xterm", false},
        {"http://example.org/ -e sh", false},
        {"http://example.org/\n--help", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsOpenableUrl(c.url, data), c.allowed) << c.url;
        // Emptied for each case, so the size below counts the launches of this address alone.
        launched.clear();
        EXPECT_EQ(OpenUrlInBrowser(c.url, data), c.allowed) << c.url;
        EXPECT_EQ(launched.size(), c.allowed ? 1u : 0u) << c.url;
    }
}

TEST_F(UrlOpenerTest, FileAddressesNeedADataFolder)
{
    EXPECT_FALSE(IsOpenableUrl("file://" + data + "/help/index.html", ""));
    EXPECT_TRUE(IsOpenableUrl("https://example.org/", ""));
}

TEST(UrlOpener, WithoutADisplayNothingIsStarted)
{
    // The tests run with TOLVANE_HEADLESS=1: the address is reported, not opened.
    EXPECT_FALSE(OpenUrlInBrowser("https://example.org/", ""));
}
