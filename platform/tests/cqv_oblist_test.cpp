#include "CQV_ObList.h"

#include "Archive.h"
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using archive_test::CauseOf;

namespace {
int g_alive = 0;
}  // namespace

// An element that counts the living instances, so ownership shows.
class CountedItem : public Serializable {
  XELTO_DECLARE_SERIAL(CountedItem)
  CountedItem() { ++g_alive; }
  explicit CountedItem(std::int32_t v) : value(v) { ++g_alive; }
  ~CountedItem() override { --g_alive; }
  void Serialize(Archive& ar) override {
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  std::int32_t value = 0;
};
XELTO_IMPLEMENT_SERIAL(CountedItem, Serializable, 1)

namespace {

std::int32_t ValueOf(const Serializable* e) { return static_cast<const CountedItem*>(e)->value; }

class CQV_ObListTest : public ::testing::Test {
 protected:
  void SetUp() override { g_alive = 0; }
  void TearDown() override { EXPECT_EQ(g_alive, 0) << "an element leaked"; }

  // The stored form of a list of items with these values.
  static std::vector<std::uint8_t> Stored(std::initializer_list<std::int32_t> values) {
    CQV_ObList list;
    for (std::int32_t v : values) list.AddTail(new CountedItem(v));
    Archive store;
    list.Serialize(store);
    return store.Bytes();
  }
};

TEST_F(CQV_ObListTest, OwnsItsElements) {
  {
    CQV_ObList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
    list.AddTail(new CountedItem(2));
    list.AddHead(new CountedItem(1));
    list.AddTail(new CountedItem(3));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(ValueOf(list.GetHead()), 1);
    EXPECT_EQ(ValueOf(list.GetTail()), 3);
    std::unique_ptr<Serializable> taken(list.RemoveHead());
    EXPECT_EQ(ValueOf(taken.get()), 1);
    EXPECT_EQ(g_alive, 3);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(g_alive, 1);
    list.AddTail(taken.release());
    list.AddTail(new CountedItem(4));
    Serializable* detached = list.GetTail();
    EXPECT_TRUE(list.Detach(detached));
    EXPECT_FALSE(list.Detach(detached));
    delete detached;
  }  // the destructor deletes the rest
}

TEST_F(CQV_ObListTest, FindIfStopsAtTheFirstNullElement) {
  CQV_ObList list;
  list.AddTail(new CountedItem(1));
  list.AddTail(nullptr);
  list.AddTail(new CountedItem(3));
  struct Walk { int calls = 0; std::int32_t wanted = 0; } walk;
  const auto matches = [](Serializable* e, void* data) {
    auto* w = static_cast<Walk*>(data);
    ++w->calls;
    return ValueOf(e) == w->wanted;
  };
  walk.wanted = 3;
  EXPECT_EQ(list.FindIf(matches, &walk), nullptr);  // the third is never looked at
  EXPECT_EQ(walk.calls, 1);
  walk = {0, 1};
  EXPECT_EQ(ValueOf(list.FindIf(matches, &walk)), 1);
  EXPECT_EQ(list.FindIf(nullptr, &walk), nullptr);
}

TEST_F(CQV_ObListTest, StoresCountThenTaggedObjects) {
  const std::vector<std::uint8_t> stored = Stored({7, 8});
  const std::vector<std::uint8_t> expected = {
      0x02, 0x00,                                   // count
      0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00,           // new class, schema 1, name length 11
      'C', 'o', 'u', 'n', 't', 'e', 'd', 'I', 't', 'e', 'm',
      0x07, 0x00, 0x00, 0x00,                       // first object
      0x01, 0x80,                                   // class met before (index 1)
      0x08, 0x00, 0x00, 0x00};
  EXPECT_EQ(stored, expected);

  CQV_ObList loaded;
  loaded.AddTail(new CountedItem(6));
  Archive load(stored);
  loaded.Serialize(load);  // appends, as the class library's list does
  ASSERT_EQ(loaded.GetCount(), 3);
  std::vector<std::int32_t> values;
  for (const Serializable* e : loaded) values.push_back(ValueOf(e));
  EXPECT_EQ(values, (std::vector<std::int32_t>{6, 7, 8}));
}

TEST_F(CQV_ObListTest, AFailedLoadLeavesTheListAsItWas) {
  const std::vector<std::uint8_t> good = Stored({1, 2});
  // Every truncated prefix fails cleanly.
  for (std::size_t n = 0; n < good.size(); ++n) {
    CQV_ObList target;
    target.AddTail(new CountedItem(9));
    Archive load(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_THROW(target.Serialize(load), ArchiveException) << n;
    ASSERT_EQ(target.GetCount(), 1) << n;
    EXPECT_EQ(ValueOf(target.GetHead()), 9);
  }
  // A huge count is refused before anything is read.
  Archive huge(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
  CQV_ObList target;
  EXPECT_THROW(target.Serialize(huge), ArchiveException);
  // The same object twice would be owned twice: refused.
  std::vector<std::uint8_t> twice(good.begin(), good.begin() + 23);
  twice[0] = 2;
  twice.push_back(0x02);  // back-reference to the object of index 2
  twice.push_back(0x00);
  Archive again(twice);
  EXPECT_THROW(target.Serialize(again), ArchiveException);
  EXPECT_TRUE(target.IsEmpty());
}

TEST_F(CQV_ObListTest, TheListItselfIsASerialObject) {
  Archive store;
  CQV_ObList inner;
  inner.AddTail(new CountedItem(5));
  store.WriteObject(&inner);
  Archive load(store.Bytes());
  std::unique_ptr<Serializable> read(load.ReadObject(XELTO_RUNTIME_CLASS(CQV_ObList)));
  ASSERT_TRUE(read);
  auto* list = dynamic_cast<CQV_ObList*>(read.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(ValueOf(list->GetHead()), 5);
  EXPECT_STREQ(XELTO_RUNTIME_CLASS(CQV_ObList)->m_className, "CQV_ObList");
  EXPECT_EQ(XELTO_RUNTIME_CLASS(CQV_ObList)->m_schema, 1 | VersionableSchema);
}

}  // namespace

namespace {
// Lists nested depth deep, each holding the next one: the stored form of a
// chain of CQV_ObList objects, built byte by byte.
std::vector<std::uint8_t> NestedLists(int depth) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00};
  for (char c : std::string_view("CQV_ObList")) bytes.push_back(static_cast<std::uint8_t>(c));
  for (int level = 1; level < depth; ++level) {
    bytes.insert(bytes.end(), {0x01, 0x00});  // one element...
    bytes.insert(bytes.end(), {0x01, 0x80});  // ...of the class met before
  }
  bytes.insert(bytes.end(), {0x00, 0x00});  // the innermost list is empty
  return bytes;
}
}  // namespace

// A stored chain of lists inside lists loads up to the archive's depth; a
// deeper one, however long, is refused instead of exhausting the stack.
TEST_F(CQV_ObListTest, NestingIsLimitedToTheArchivesDepth) {
  Archive deepest(NestedLists(Archive::kMaxObjectDepth));
  std::unique_ptr<Serializable> read(deepest.ReadObject(XELTO_RUNTIME_CLASS(CQV_ObList)));
  ASSERT_TRUE(read);
  EXPECT_EQ(deepest.Remaining(), 0u);
  for (const int depth : {int(Archive::kMaxObjectDepth) + 1, 1000000}) {
    Archive load(NestedLists(depth));
    EXPECT_EQ(CauseOf([&] { delete load.ReadObject(nullptr); }), ArchiveException::generic) << depth;
  }
}
