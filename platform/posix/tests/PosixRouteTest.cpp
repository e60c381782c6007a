/*
 * Checks that the seam sends each path and descriptor to the right place, using fake routes that
 * count calls and record arguments. A descriptor opened through a route, or adopted by it, must
 * keep reaching that route, as must its duplicates, until it is closed or the route is removed;
 * what no route serves goes to Linux. The seam is given pointers to the routes, so a route must be
 * removed before it is destroyed.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"

namespace {

// Serves "/routed/..." with descriptors of /dev/null that read as 'r' bytes.
class FakeRoute : public seam::Route {
 public:
  // The eight characters include the closing slash, so "/routed" alone is not served.
  bool Serves(const char* path) const override { return std::strncmp(path, "/routed/", 8) == 0; }
  int Open(const char* path, int, mode_t) override {
    if (std::strcmp(path, "/routed/missing") == 0) {
      errno = ENOTSUP;  // Linux 95, Darwin 45
      return -1;
    }
    ++opens;
    // A real descriptor gives a number the kernel will not hand out again while it is open. Linux
    // itself reads no bytes from /dev/null, so any 'r' proves that the route answered.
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

// Removes the route even when a failed ASSERT leaves the test early. Declare it after the route,
// so that it is destroyed first and the seam never keeps a pointer to a dead route.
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
  // The number must be forgotten on close, since the kernel may give it to an unrelated file next.
  // The duplicate has its own entry and goes on working.
  EXPECT_EQ(seam::RouteForDescriptor(fd), nullptr);
  ASSERT_EQ(seam::read(copy, buf, 1), 1);
  EXPECT_EQ(buf[0], 'r');
  EXPECT_EQ(seam::close(copy), 0);
  // One close for the original and one for the duplicate.
  EXPECT_EQ(route.closes, 2);

  // The route's Linux errno leaves the seam in Darwin's numbering.
  EXPECT_EQ(seam::open("/routed/missing", O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kENOTSUP);
  // Defaults refuse what the route does not serve.
  EXPECT_EQ(seam::unlink("/routed/a"), -1);
  EXPECT_EQ(errno, darwin::kEROFS);
  // Only the source is served by the route, so no single back-end could do the rename.
  EXPECT_EQ(seam::rename("/routed/a", "/tmp/x"), -1);
  EXPECT_EQ(errno, darwin::kEXDEV);
}

TEST(PosixRoute, AdoptedDescriptorsAreRoutedAndOthersLeftAlone) {
  FakeRoute route;
  ScopedRoute scoped(&route);
  // Opened behind the seam's back, so the seam knows nothing of it until it is adopted.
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
  // End of file at once is Linux's own answer for /dev/null; the route would have given an 'r'.
  EXPECT_EQ(seam::read(plain, &c, 1), 0);
  seam::close(plain);
}

TEST(PosixRoute, RemovingARouteForgetsItsDescriptors) {
  FakeRoute route;
  // Added by hand because the removal is what the test is about and comes in its middle.
  seam::AddRoute(&route);
  int fd = seam::open("/routed/b", O_RDONLY);
  ASSERT_GE(fd, 0);
  seam::RemoveRoute(&route);
  EXPECT_EQ(seam::RouteForDescriptor(fd), nullptr);
  EXPECT_EQ(seam::RouteForPath("/routed/b"), nullptr);
  ::close(fd);
}

// A route with renames, its own directory streams and reservations.
class NamingRoute : public FakeRoute {
 public:
  int Rename(const char* from, const char* to) override {
    renamed = std::string(from) + ">" + to;
    return 0;
  }
  // The address only serves as a handle. It is no real DIR, so handing it to libc's readdir or
  // closedir would be undefined; the seam has to bring it back here.
  DIR* Opendir(const char*) override { return reinterpret_cast<DIR*>(&stream); }
  struct dirent* Readdir(DIR* dir) override {
    EXPECT_EQ(dir, reinterpret_cast<DIR*>(&stream));
    if (stream.left == 0) return nullptr;
    --stream.left;
    // The count has already dropped: 2 becomes 1 and gives "two", 1 becomes 0 and gives "one", and
    // the next call ends the stream. Both share one entry, so a name must be copied before the
    // next read.
    std::strcpy(stream.entry.d_name, stream.left ? "two" : "one");
    return &stream.entry;
  }
  int Closedir(DIR*) override {
    ++streamsClosed;
    return 0;
  }
  int Preallocate(int, darwin::Fstore* store) override {
    // Copied before the answer is written, so the test sees the request as the seam passed it.
    last = *store;
    store->fst_bytesalloc = store->fst_length;
    return 0;
  }
  int Fstat(int, struct stat* st) override {
    *st = {};
    st->st_blocks = 8;  // 4 KB held
    return 0;
  }
  struct {
    struct dirent entry {};
    int left = 2;
  } stream;
  std::string renamed;
  int streamsClosed = 0;
  darwin::Fstore last{};
};

TEST(PosixRoute, RenamesStreamsAndReservationsOfARoute) {
  NamingRoute route;
  ScopedRoute scoped(&route);
  EXPECT_EQ(seam::rename("/routed/a", "/routed/b"), 0);
  EXPECT_EQ(route.renamed, "/routed/a>/routed/b");
  EXPECT_EQ(seam::rename("/tmp/a", "/routed/b"), -1);
  EXPECT_EQ(errno, darwin::kEXDEV);

  DIR* dir = seam::opendir("/routed/folder");
  ASSERT_NE(dir, nullptr);
  std::vector<std::string> names;
  while (struct dirent* e = seam::readdir(dir)) names.push_back(e->d_name);
  EXPECT_EQ(names, (std::vector<std::string>{"two", "one"}));
  EXPECT_EQ(seam::closedir(dir), 0);
  EXPECT_EQ(route.streamsClosed, 1);

  int fd = seam::open("/routed/file", O_RDWR);
  ASSERT_GE(fd, 0);
  // Asks for 65536 bytes in one run at 1 MB on the volume; position mode and offset must reach the
  // route unchanged.
  darwin::Fstore store{darwin::kF_ALLOCATECONTIG, darwin::kF_VOLPOSMODE, 1 << 20, 65536, 0};
  ASSERT_EQ(seam::fcntl(fd, darwin::kF_PREALLOCATE, &store), 0);
  EXPECT_EQ(store.fst_bytesalloc, 65536);
  EXPECT_EQ(route.last.fst_posmode, darwin::kF_VOLPOSMODE);
  EXPECT_EQ(route.last.fst_offset, 1 << 20);
  // The plain reservation asks for what the range lacks beyond the 4 KB held.
  ASSERT_EQ(seam::preallocate(fd, 0, 10000), 0);
  EXPECT_EQ(route.last.fst_posmode, darwin::kF_PEOFPOSMODE);
  // Eight blocks of 512 bytes are 4096, so 5904 of the 10000 bytes are still to be reserved.
  EXPECT_EQ(route.last.fst_length, 10000 - 4096);
  seam::close(fd);
}

// Read-ahead advice: Linux's answer for its own descriptors, the route's
// (in Darwin's numbering) for routed ones, taken and ignored by default.
TEST(PosixRoute, ReadAheadAdviceGoesWhereTheDescriptorLives) {
  struct AdvisedRoute : FakeRoute {
    int Fadvise(int, off_t offset, off_t length, int advice) override {
      asked = {offset, length, advice};
      // The error is the return value, not errno, so the seam has to translate the result itself.
      return ENOTSUP;  // Linux 95, Darwin 45
    }
    std::vector<long> asked;
  } advised;
  FakeRoute plain;
  {
    // Both routes serve the same prefix, so each is registered in a block of its own and is gone
    // before the next one comes.
    ScopedRoute scoped(&advised);
    int fd = seam::open("/routed/a", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(seam::posix_fadvise(fd, 4096, 1 << 20, POSIX_FADV_SEQUENTIAL), darwin::kENOTSUP);
    EXPECT_EQ(advised.asked, (std::vector<long>{4096, 1 << 20, POSIX_FADV_SEQUENTIAL}));
    seam::close(fd);
  }
  {
    ScopedRoute scoped(&plain);
    int fd = seam::open("/routed/b", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(seam::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL), 0);
    seam::close(fd);
  }
  char path[] = "/tmp/halvik-advice-XXXXXX";
  int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  EXPECT_EQ(seam::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL), 0);
  EXPECT_EQ(seam::posix_fadvise(file, 0, 0, 12345), darwin::kEINVAL) << "no such advice";
  ::close(file);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // A pipe has no file offsets to give advice about, and Linux's refusal must come through.
  EXPECT_EQ(seam::posix_fadvise(pipeEnds[0], 0, 0, POSIX_FADV_SEQUENTIAL), darwin::kESPIPE);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST(PosixRoute, LinuxFilesReserveFromTheirPhysicalEnd) {
  char path[] = "/tmp/halvik-prealloc-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  darwin::Fstore store{0, darwin::kF_PEOFPOSMODE, 0, 1 << 20, 0};
  int answer = seam::fcntl(fd, darwin::kF_PREALLOCATE, &store);
  if (answer != 0 && errno == darwin::kENOTSUP) GTEST_SKIP() << "no reservations on this file system";
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(store.fst_bytesalloc, 1 << 20);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  // The reservation lies past the end of the file, so the length stays 0 while blocks are held.
  EXPECT_EQ(st.st_size, 0);
  // st_blocks counts units of 512 bytes; the file system may round the reservation up, hence "at
  // least".
  EXPECT_GE(st.st_blocks * 512, 1 << 20);
  // This overload takes only the preallocate command, so a lock command with a store record is
  // refused.
  EXPECT_EQ(seam::fcntl(fd, darwin::kF_GETLK, &store), -1);
  EXPECT_EQ(errno, darwin::kEINVAL);
  // One run is more than Linux can promise: refused, nothing reserved.
  darwin::Fstore contiguous{darwin::kF_ALLOCATECONTIG, darwin::kF_PEOFPOSMODE, 0, 4 << 20, 0};
  EXPECT_EQ(seam::fcntl(fd, darwin::kF_PREALLOCATE, &contiguous), -1);
  EXPECT_EQ(errno, darwin::kENOTSUP);
  EXPECT_EQ(contiguous.fst_bytesalloc, 0);
  struct stat after;
  ASSERT_EQ(::fstat(fd, &after), 0);
  // The same block count as before shows that the refused request left no partial reservation
  // behind.
  EXPECT_EQ(after.st_blocks, st.st_blocks);
  ::close(fd);
}

}  // namespace
