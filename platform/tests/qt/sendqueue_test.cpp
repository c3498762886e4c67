// The whole-frame send queue of a watched socket holds what still waits and
// no more: a peer that reads steadily but never quite catches up must not
// make the queue keep every byte ever sent. The program counts its own
// allocations to see that.
#include "AppHost.h"
#include "MessagePump.h"
#include "SocketTestSupport.h"
#include "SocketWatch.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_largestAllocation{0};

}  // namespace

void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    std::size_t largest = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_largestAllocation.compare_exchange_weak(largest, size)) {
    }
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

using namespace platform;
using namespace platform::testing;

namespace {

constexpr std::size_t kFrame = 64u << 10;

char LetterOfFrame(std::size_t index) { return static_cast<char>('a' + index % 26); }

TEST(SendQueue, KeepsOnlyWhatStillWaitsWhileFramesKeepComing) {
  EnsureApplication();
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  NotificationLog log;
  std::string received;
  {
    SocketWatch watch(ends[0], log.GetHandle(), NotificationLog::kMessage, FD_WRITE);
    std::size_t frames = 0;
    auto topUp = [&] {
      while (watch.QueuedBytes() < (1u << 20)) {
        const std::string frame(kFrame, LetterOfFrame(frames++));
        ASSERT_TRUE(watch.SendWhole(frame.data(), frame.size()));
      }
    };
    auto drainPeer = [&] {
      char sink[65536];
      ssize_t count;
      while ((count = ::recv(ends[1], sink, sizeof sink, 0)) > 0) received.append(sink, static_cast<std::size_t>(count));
    };

    // 32 MiB go through while the queue never once runs empty.
    received.reserve(40u << 20);
    g_counting = true;
    topUp();
    while (frames * kFrame < (32u << 20)) {
      drainPeer();
      const std::size_t waiting = watch.QueuedBytes();
      ASSERT_GT(waiting, 0u);
      ASSERT_EQ(MessagePump::Instance().Run(10000, [&] { return watch.QueuedBytes() < waiting; }),
                PumpEnd::Condition);
      topUp();
    }
    g_counting = false;
    EXPECT_LT(g_largestAllocation.load(), std::size_t{4u << 20});

    // Everything arrives, whole and in order.
    ASSERT_EQ(MessagePump::Instance().Run(10000, [&] {
      drainPeer();
      return received.size() == frames * kFrame;
    }), PumpEnd::Condition);
    for (std::size_t offset = 0; offset < received.size(); offset += kFrame) {
      const std::size_t index = offset / kFrame;
      ASSERT_EQ(std::count(received.begin() + static_cast<std::ptrdiff_t>(offset),
                           received.begin() + static_cast<std::ptrdiff_t>(offset + kFrame), LetterOfFrame(index)),
                static_cast<std::ptrdiff_t>(kFrame))
          << "frame " << index;
    }
  }
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
