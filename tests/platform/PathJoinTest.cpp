/*
 * Checks that joining puts exactly one slash between folder and name, turns backslashes in either
 * part into slashes, and adds no leading slash for an empty folder, so that a bare Login.dat stays
 * a relative path.
 */
#include "platform/PathJoin.h"

#include <gtest/gtest.h>

using platform::JoinPath;

namespace {

TEST(PathJoinTest, FolderWithOrWithoutSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"/srv/pelox", "20261218.msg", "/srv/pelox/20261218.msg"},
        {"/srv/pelox/", "20261218.msg", "/srv/pelox/20261218.msg"},
        {"D:\\PELOX\\", "Login.dat", "D:/PELOX/Login.dat"},
        {"D:\\PELOX", "Login.dat", "D:/PELOX/Login.dat"},
        {"", "Login.dat", "Login.dat"},
        {"/srv/pelox", "sub\\file.txt", "/srv/pelox/sub/file.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name).string(), c.joined) << c.folder;
}

} // namespace
