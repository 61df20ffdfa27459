// What the display thread sleeps on: the connection kept out of its sleep
// while another thread presents, and the devices' folders watched for plugs.
#include "frontends/window/sdl_wait_set.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pc::sdl {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(ConnectionWatchTest, DataWakesOnlyWhileWatchedAndWhatIsLeftWakesWhenWatchedAgain) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  {
    ConnectionWatch watch(pair[0]);
    ASSERT_NE(watch.Fd(), pair[0]) << "no epoll set was made";
    EXPECT_FALSE(Readable(watch.Fd()));
    ASSERT_EQ(write(pair[1], "r", 1), 1);
    EXPECT_TRUE(Readable(watch.Fd()));
    watch.Watch(false);  // another thread's present waits for its reply
    EXPECT_FALSE(Readable(watch.Fd()));
    ASSERT_EQ(write(pair[1], "e", 1), 1);
    EXPECT_FALSE(Readable(watch.Fd()));
    watch.Watch(true);  // unread data: the sleeper wakes at once
    EXPECT_TRUE(Readable(watch.Fd()));
    char buffer[4];
    ASSERT_EQ(read(pair[0], buffer, sizeof buffer), 2);
    EXPECT_FALSE(Readable(watch.Fd()));
  }
  close(pair[0]);
  close(pair[1]);
}

class PlugWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zk-plug-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dev_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dev_); }
  void Touch(const std::filesystem::path& file) { std::ofstream{file}.put('x'); }
  std::filesystem::path dev_;
};

TEST_F(PlugWatchTest, SeesTheInputFolderComeAndEveryNodeMadeChangedOrRemovedInIt) {
  PlugWatch watch(dev_.string());
  ASSERT_TRUE(watch.Works());
  EXPECT_FALSE(watch.Drain());
  // No input folder at first, as on a machine that never had a device.
  std::filesystem::create_directory(dev_ / "input");
  EXPECT_TRUE(Readable(watch.Fd()));
  EXPECT_TRUE(watch.Drain());
  EXPECT_FALSE(watch.Drain());
  Touch(dev_ / "input" / "event7");  // a node in the folder now watched
  EXPECT_TRUE(watch.Drain());
  chmod((dev_ / "input" / "event7").c_str(), 0660);  // its permissions set up after
  EXPECT_TRUE(watch.Drain());
  std::filesystem::remove(dev_ / "input" / "event7");
  EXPECT_TRUE(watch.Drain());
  Touch(dev_ / "hidraw3");  // beside the folder
  EXPECT_TRUE(watch.Drain());
  // The folder gone and made again is watched again.
  std::filesystem::remove_all(dev_ / "input");
  EXPECT_TRUE(watch.Drain());
  std::filesystem::create_directory(dev_ / "input");
  EXPECT_TRUE(watch.Drain());
  Touch(dev_ / "input" / "event8");
  EXPECT_TRUE(watch.Drain());
  EXPECT_FALSE(Readable(watch.Fd()));
}

TEST_F(PlugWatchTest, DoesNotWorkWithoutTheDevicesFolder) {
  PlugWatch watch((dev_ / "missing").string());
  EXPECT_FALSE(watch.Works());
  EXPECT_FALSE(watch.Drain());
}

}  // namespace
}  // namespace pc::sdl
