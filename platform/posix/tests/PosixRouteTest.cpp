#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PosixRoute.h"
#include "PosixSeam.h"

namespace {

// Serves "/routed/..." with descriptors of /dev/null that read as 'r' bytes.
class FakeRoute : public seam::Route {
 public:
  bool Serves(const char* path) const override { return std::strncmp(path, "/routed/", 8) == 0; }
  int Open(const char* path, int, mode_t) override {
    if (std::strcmp(path, "/routed/missing") == 0) {
      errno = ENOTSUP;  // Linux 95, Darwin 45
      return -1;
    }
    ++opens;
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  ssize_t Read(int, void* buf, size_t count) override {
    std::memset(buf, 'r', count);
    return ssize_t(count);
  }
  int Dup(int fd) override { return ::dup(fd); }
  int Close(int fd) override {
    ++closes;
    return ::close(fd);
  }
  int Adopt(const char*, int, int) override {
    ++adopted;
    return 0;
  }
  int opens = 0, closes = 0, adopted = 0;
};

struct ScopedRoute {
  explicit ScopedRoute(seam::Route* r) : route(r) { seam::AddRoute(r); }
  ~ScopedRoute() { seam::RemoveRoute(route); }
  seam::Route* route;
};

TEST(PosixRoute, PathsAndTheirDescriptorsGoToTheRoute) {
  FakeRoute route;
  ScopedRoute scoped(&route);

  int fd = seam::open("/routed/a", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(route.opens, 1);
  char buf[4] = {};
  ASSERT_EQ(seam::read(fd, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "rrrr");

  int copy = seam::dup(fd);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(seam::RouteForDescriptor(copy), &route);
  EXPECT_EQ(seam::close(fd), 0);
  EXPECT_EQ(seam::RouteForDescriptor(fd), nullptr);
  ASSERT_EQ(seam::read(copy, buf, 1), 1);
  EXPECT_EQ(buf[0], 'r');
  EXPECT_EQ(seam::close(copy), 0);
  EXPECT_EQ(route.closes, 2);

  // The route's Linux errno leaves the seam in Darwin's numbering.
  EXPECT_EQ(seam::open("/routed/missing", O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kENOTSUP);
  // Defaults refuse what the route does not serve.
  EXPECT_EQ(seam::unlink("/routed/a"), -1);
  EXPECT_EQ(errno, darwin::kEROFS);
  EXPECT_EQ(seam::rename("/routed/a", "/tmp/x"), -1);
  EXPECT_EQ(errno, darwin::kEXDEV);
}

TEST(PosixRoute, AdoptedDescriptorsAreRoutedAndOthersLeftAlone) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(seam::AdoptDescriptor("/routed/x", fd, O_RDONLY), 0);
  EXPECT_EQ(route.adopted, 1);
  char c = 0;
  EXPECT_EQ(seam::read(fd, &c, 1), 1);
  EXPECT_EQ(c, 'r');
  EXPECT_EQ(seam::close(fd), 0);

  int plain = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(seam::AdoptDescriptor("/dev/null", plain, O_RDONLY), 0);
  EXPECT_EQ(seam::RouteForDescriptor(plain), nullptr);
  EXPECT_EQ(seam::read(plain, &c, 1), 0);
  seam::close(plain);
}

TEST(PosixRoute, RemovingARouteForgetsItsDescriptors) {
  FakeRoute route;
  seam::AddRoute(&route);
  int fd = seam::open("/routed/b", O_RDONLY);
  ASSERT_GE(fd, 0);
  seam::RemoveRoute(&route);
  EXPECT_EQ(seam::RouteForDescriptor(fd), nullptr);
  EXPECT_EQ(seam::RouteForPath("/routed/b"), nullptr);
  ::close(fd);
}

}  // namespace
