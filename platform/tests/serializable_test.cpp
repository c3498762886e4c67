/*
 * Exercises a run-time class registry and an object archive. Classes register through the
 * XELTO_DECLARE/IMPLEMENT macros, which give each one a named RuntimeClass with a base, a schema
 * and, for serial classes, a factory. Archive writes an object graph as tags, each followed by the
 * object's own Serialize output. Writing numbers classes and objects in the order they are first
 * seen, so a repeated object becomes a short back-reference and reading it returns the same
 * pointer. The tests pin the exact tag bytes, the long tag used for high indexes, schema checks,
 * ArchiveException causes for bad tags, and cleanup of objects from failed, truncated or skipped
 * reads.
 */
#include "Serializable.h"

#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace platform;
using namespace archive_test;

// Small classes in the shapes the kit uses: a versionable point (version word
// and three doubles), a point subclass without a run-time class of its own, a
// node that owns a child object, a class with a fixed schema and one that
// cannot be created.
class TestPoint : public Serializable {
  // Stores a version word of 1 and then three doubles: 2 + 3 × 8 = 26 body bytes, a size the
  // byte-level tests below count on.
  XELTO_DECLARE_SERIAL(TestPoint)
  void Serialize(Archive& ar) override {
    if (ar.IsStoring()) {
      ar << std::uint16_t(1) << x << y << z;
    } else {
      std::uint16_t version;
      ar >> version >> x >> y >> z;
    }
  }
  double x = 0, y = 0, z = 0;
};
XELTO_IMPLEMENT_SERIAL(TestPoint, Serializable, 1 | VersionableSchema)

class TestVector : public TestPoint {};

// Serializes the point fields first and the text after them, so a label's body starts with a
// point's 26 bytes.
class TestLabel : public TestPoint {
  XELTO_DECLARE_SERIAL(TestLabel)
  void Serialize(Archive& ar) override {
    TestPoint::Serialize(ar);
    if (ar.IsStoring()) {
      ar.WriteString(text);
    } else {
      text = ar.ReadString();
    }
  }
  std::wstring text;
};
XELTO_IMPLEMENT_SERIAL(TestLabel, TestPoint, 1 | VersionableSchema)

class TestNode : public Serializable {
  XELTO_DECLARE_SERIAL(TestNode)
  ~TestNode() override { delete child; }
  void Serialize(Archive& ar) override {
    if (ar.IsStoring()) {
      ar << id;
      ar.WriteObject(child);
    } else {
      ar >> id;
      // An owned read refuses an index that was already read, as the self-loop test shows. Without
      // that, a node that is its own child would be deleted twice.
      child = ar.ReadOwnedObject(XELTO_RUNTIME_CLASS(Serializable));
    }
  }
  std::int32_t id = 0;
  Serializable* child = nullptr;
};
XELTO_IMPLEMENT_SERIAL(TestNode, Serializable, 1 | VersionableSchema)

class TestPair : public Serializable {
  XELTO_DECLARE_SERIAL(TestPair)
  ~TestPair() override {
    delete first;
    delete second;
  }
  void Serialize(Archive& ar) override {
    if (ar.IsLoading()) {
      first = ar.ReadOwnedObject(nullptr);
      second = ar.ReadOwnedObject(nullptr);
    }
  }
  Serializable* first = nullptr;
  Serializable* second = nullptr;
};
XELTO_IMPLEMENT_SERIAL(TestPair, Serializable, 1)

class TestFixed : public Serializable {
  XELTO_DECLARE_SERIAL(TestFixed)
  void Serialize(Archive& ar) override {
    schemaSeen = ar.GetObjectSchema();
    if (ar.IsStoring()) ar << value;
    else ar >> value;
  }
  std::int32_t value = 0;
  unsigned schemaSeen = 0;
};
XELTO_IMPLEMENT_SERIAL(TestFixed, Serializable, 2)

class TestVersioned : public Serializable {
  XELTO_DECLARE_SERIAL(TestVersioned)
  void Serialize(Archive& ar) override {
    if (ar.IsLoading()) {
      schemaSeen = ar.GetObjectSchema();
      schemaAgain = ar.GetObjectSchema();
    }
  }
  unsigned schemaSeen = 0;
  unsigned schemaAgain = 0;
};
XELTO_IMPLEMENT_SERIAL(TestVersioned, Serializable, 3 | VersionableSchema)

class TestNotCreatable : public Serializable {
  XELTO_DECLARE_DYNAMIC(TestNotCreatable)
};
XELTO_IMPLEMENT_DYNAMIC(TestNotCreatable, Serializable)

namespace {

// Owns the result so that objects read in a test are freed, including when CauseOf catches a throw
// from the read.
std::unique_ptr<Serializable> ReadOne(const Bytes& bytes, const RuntimeClass* expected) {
  Archive in(bytes);
  return std::unique_ptr<Serializable>(in.ReadOwnedObject(expected));
}

}  // namespace

// TestVector has no macro of its own and shares TestPoint's RuntimeClass. IsKindOf follows the
// chain of base classes, and FromName matches case exactly.
TEST(Serializable, RunTimeClassesAndRegistry) {
  TestPoint point;
  TestVector vector;
  TestLabel label;
  EXPECT_STREQ(point.GetRuntimeClass()->m_className, "TestPoint");
  EXPECT_EQ(vector.GetRuntimeClass(), XELTO_RUNTIME_CLASS(TestPoint));  // no class of its own
  EXPECT_EQ(XELTO_RUNTIME_CLASS(TestVector), XELTO_RUNTIME_CLASS(TestPoint));
  EXPECT_TRUE(label.IsKindOf(XELTO_RUNTIME_CLASS(TestPoint)));
  EXPECT_TRUE(label.IsKindOf(XELTO_RUNTIME_CLASS(Serializable)));
  EXPECT_FALSE(point.IsKindOf(XELTO_RUNTIME_CLASS(TestLabel)));
  EXPECT_FALSE(point.IsKindOf(XELTO_RUNTIME_CLASS(TestNode)));

  EXPECT_EQ(RuntimeClass::FromName("TestLabel"), XELTO_RUNTIME_CLASS(TestLabel));
  EXPECT_EQ(RuntimeClass::FromName("TestNotCreatable"), XELTO_RUNTIME_CLASS(TestNotCreatable));
  EXPECT_EQ(RuntimeClass::FromName("testlabel"), nullptr);
  EXPECT_EQ(XELTO_RUNTIME_CLASS(TestNotCreatable)->m_create, nullptr);
  std::unique_ptr<Serializable> made(XELTO_RUNTIME_CLASS(TestLabel)->m_create());
  EXPECT_TRUE(made->IsKindOf(XELTO_RUNTIME_CLASS(TestLabel)));
}

// a is written twice and b once, then a null pointer, to pin the new-class tag, the back-reference
// and the class reference together.
TEST(Serializable, ObjectTagGoldenBytes) {
  TestPoint a, b;
  a.x = 1.0;
  Archive out;
  out.WriteObject(&a);   // new class (index 1), new object (index 2)
  out.WriteObject(&a);   // object seen before
  out.WriteObject(&b);   // class seen before, new object (index 3)
  out.WriteObject(nullptr);

  // The expected stream is the new-class tag with the 9-character name, a's 26-byte body, a
  // two-byte back-reference to a, a two-byte reference to the known class for b, b's body, and a
  // two-byte null tag.
  Bytes expected = Append(Hex({0xff, 0xff, 0x01, 0x00, 0x09, 0x00}), "TestPoint");
  const Bytes aBody = Hex({0x01, 0x00, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const Bytes bBody = Hex({0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expected.insert(expected.end(), aBody.begin(), aBody.end());
  for (int v : {0x02, 0x00, 0x01, 0x80}) expected.push_back(static_cast<std::uint8_t>(v));
  expected.insert(expected.end(), bBody.begin(), bBody.end());
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(out.Bytes(), expected);

  Archive in(out.Bytes());
  // Each flag starts at the opposite of its expected value, so every check proves ReadObject wrote
  // the flag.
  bool created[4] = {false, true, false, true};
  std::unique_ptr<Serializable> first(in.ReadObject(XELTO_RUNTIME_CLASS(TestPoint), &created[0]));
  // Not wrapped: this is the same pointer as first, and a second owner would delete it twice.
  Serializable* again = in.ReadObject(XELTO_RUNTIME_CLASS(TestPoint), &created[1]);
  std::unique_ptr<Serializable> second(in.ReadObject(nullptr, &created[2]));
  EXPECT_EQ(in.ReadObject(nullptr, &created[3]), nullptr);
  EXPECT_TRUE(created[0]);
  EXPECT_FALSE(created[1]);
  EXPECT_TRUE(created[2]);
  EXPECT_FALSE(created[3]);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(again, first.get());  // a reference, not a copy
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(static_cast<TestPoint*>(first.get())->x, 1.0);
}

// Three levels, root to inner node to label. The read returns a new root that owns fresh copies of
// both children.
TEST(Serializable, NestedObjectsRoundTrip) {
  auto label = std::make_unique<TestLabel>();
  label->x = -2.5;
  label->text = L"R\u00e9f";
  TestNode root;
  root.id = 7;
  auto* inner = new TestNode;
  inner->id = 8;
  inner->child = label.release();
  root.child = inner;

  Archive out;
  out.WriteObject(&root);
  Archive in(out.Bytes());
  std::unique_ptr<Serializable> read(in.ReadObject(XELTO_RUNTIME_CLASS(TestNode)));
  auto* node = dynamic_cast<TestNode*>(read.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->id, 7);
  auto* innerRead = dynamic_cast<TestNode*>(node->child);
  ASSERT_NE(innerRead, nullptr);
  EXPECT_EQ(innerRead->id, 8);
  auto* labelRead = dynamic_cast<TestLabel*>(innerRead->child);
  ASSERT_NE(labelRead, nullptr);
  EXPECT_EQ(labelRead->x, -2.5);
  EXPECT_EQ(labelRead->text, L"R\u00e9f");
}

// Tags are 16 bits wide. From index 0x7FFF on, a six-byte long tag carries the index.
TEST(Serializable, IndexesFrom0x7FFFUseTheLongTag) {
  // The point class takes index 1 and 0x7FFE points fill 2 .. 0x7FFF; the
  // label class then takes 0x8000, l1 0x8001 and l2 0x8002.
  std::vector<TestPoint> points(0x7FFE);
  TestLabel l1, l2;
  Archive out;
  for (const TestPoint& p : points) out.WriteObject(&p);
  out.WriteObject(&l1);
  out.WriteObject(&l2);
  out.WriteObject(&points.back());
  out.WriteObject(&l2);

  // l2 = class tag, 30 bytes of label, then the two references.
  const Bytes& bytes = out.Bytes();
  // 48 = 6 for l2's class tag + 30 for l1 + 6 + 6 for the two long back-references.
  const Bytes tail(bytes.end() - 48, bytes.end());
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 6), Hex({0xff, 0x7f, 0x00, 0x80, 0x00, 0x80}));  // class 0x8000
  EXPECT_EQ(Bytes(tail.end() - 12, tail.end()), Hex({0xff, 0x7f, 0xff, 0x7f, 0x00, 0x00,          // object 0x7FFF
                                                     0xff, 0x7f, 0x02, 0x80, 0x00, 0x00}));       // object 0x8002
  Archive in(bytes);
  std::vector<std::unique_ptr<Serializable>> owned;
  // 0x7FFE points + l1 + l2 are new objects. The last two reads must return stored pointers, not
  // new objects.
  for (std::size_t i = 0; i < points.size() + 2; ++i) owned.emplace_back(in.ReadObject(nullptr));
  EXPECT_EQ(in.ReadObject(nullptr), owned[points.size() - 1].get());
  EXPECT_EQ(in.ReadObject(nullptr), owned.back().get());
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_TRUE(owned.back()->IsKindOf(XELTO_RUNTIME_CLASS(TestLabel)));
}

TEST(Serializable, SchemasAreCheckedUnlessVersionable) {
  const Bytes fixed2 = Append(Hex({0xff, 0xff, 0x02, 0x00, 0x09, 0x00}), "TestFixed");
  Bytes good = fixed2;
  for (int v : {5, 0, 0, 0}) good.push_back(static_cast<std::uint8_t>(v));
  auto read = ReadOne(good, XELTO_RUNTIME_CLASS(TestFixed));
  EXPECT_EQ(static_cast<TestFixed*>(read.get())->value, 5);
  EXPECT_EQ(static_cast<TestFixed*>(read.get())->schemaSeen, 2u);

  Bytes other = good;
  // Changes the stored schema from 2 to 3. The fixed class then refuses the stream.
  other[2] = 0x03;
  EXPECT_EQ(CauseOf([&] { ReadOne(other, nullptr); }), ArchiveException::badSchema);

  const Bytes versioned = Append(Hex({0xff, 0xff, 0x07, 0x00, 0x0d, 0x00}), "TestVersioned");
  // A versionable class accepts any stored schema, here 7, and reports it once.
  auto v = ReadOne(versioned, nullptr);
  EXPECT_EQ(static_cast<TestVersioned*>(v.get())->schemaSeen, 7u);
  EXPECT_EQ(static_cast<TestVersioned*>(v.get())->schemaAgain, Archive::kNoSchema);

  // Storing writes the schema without the versionable flag.
  TestVersioned stored;
  Archive out;
  out.WriteObject(&stored);
  // Storing writes schema 3 alone, without the versionable flag.
  EXPECT_EQ(out.Bytes(), Append(Hex({0xff, 0xff, 0x03, 0x00, 0x0d, 0x00}), "TestVersioned"));
}

TEST(Serializable, BadTagsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    const RuntimeClass* expected;
    ArchiveException::Cause cause;
  };
  const Bytes point = Append(Hex({0xff, 0xff, 0x01, 0x00, 0x09, 0x00}), "TestPoint");
  Bytes pointWithBody = point;
  pointWithBody.resize(point.size() + 26, 0);
  // Unknown names, classes with no factory, names longer than 63 characters and a class other than
  // the expected one are badClass. Indexes never assigned, including 0, are badIndex. A stream cut
  // off inside a tag is endOfFile.
  const Case cases[] = {
      {"unknown class", Append(Hex({0xff, 0xff, 0x01, 0x00, 0x07, 0x00}), "Missing"), nullptr,
       ArchiveException::badClass},
      {"class that cannot be created", Append(Hex({0xff, 0xff, 0xff, 0xff, 0x10, 0x00}), "TestNotCreatable"),
       nullptr, ArchiveException::badClass},
      {"name longer than 63", Append(Hex({0xff, 0xff, 0x01, 0x00, 0x40, 0x00}), std::string(64, 'A')), nullptr,
       ArchiveException::badClass},
      {"not the expected class", pointWithBody, XELTO_RUNTIME_CLASS(TestNode), ArchiveException::badClass},
      {"class index never read", Hex({0x05, 0x80}), nullptr, ArchiveException::badIndex},
      {"class index 0", Hex({0x00, 0x80}), nullptr, ArchiveException::badIndex},
      {"object index never read", Hex({0x03, 0x00}), nullptr, ArchiveException::badIndex},
      {"long object index never read", Hex({0xff, 0x7f, 0x00, 0x00, 0x01, 0x00}), nullptr,
       ArchiveException::badIndex},
      {"truncated new class", Hex({0xff, 0xff, 0x01}), nullptr, ArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CauseOf([&] { ReadOne(c.bytes, c.expected); }), c.cause);
  }

  // A class tag used where an object is meant, and the other way round.
  Bytes classAsObject = pointWithBody;
  for (int v : {0x01, 0x00}) classAsObject.push_back(static_cast<std::uint8_t>(v));
  Archive in(classAsObject);
  std::unique_ptr<Serializable> first(in.ReadObject(nullptr));
  EXPECT_EQ(CauseOf([&] { in.ReadObject(nullptr); }), ArchiveException::badIndex);
  Bytes objectAsClass = pointWithBody;
  for (int v : {0x02, 0x80}) objectAsClass.push_back(static_cast<std::uint8_t>(v));
  Archive in2(objectAsClass);
  std::unique_ptr<Serializable> again(in2.ReadObject(nullptr));
  EXPECT_EQ(CauseOf([&] { in2.ReadObject(nullptr); }), ArchiveException::badIndex);
}

TEST(Serializable, OwnersRefuseAnObjectStoredTwice) {
  // A node whose child is the node itself would be deleted twice.
  const Bytes loop = [] {
    // The node's child tag points back to the node itself.
    Bytes b = Append(Hex({0xff, 0xff, 0x01, 0x00, 0x08, 0x00}), "TestNode");
    for (int v : {0x07, 0, 0, 0, 0x02, 0x00}) b.push_back(static_cast<std::uint8_t>(v));
    return b;
  }();
  EXPECT_EQ(CauseOf([&] { ReadOne(loop, nullptr); }), ArchiveException::badIndex);
}

TEST(Serializable, StoringAClassThatCannotBeCreatedThrows) {
  TestNotCreatable object;
  Archive out;
  // Storing is refused because an object with no factory could never be read back.
  EXPECT_EQ(CauseOf([&] { out.WriteObject(&object); }), ArchiveException::badClass);
}

// Every proper prefix of a nested object graph throws, and nothing leaks
// (the sanitizer build checks the second half).
TEST(Serializable, EveryTruncatedPrefixThrowsWithoutLeaks) {
  TestNode root;
  root.id = 1;
  auto* inner = new TestNode;
  auto* label = new TestLabel;
  label->text = L"abc";
  inner->child = label;
  root.child = inner;
  Archive out;
  out.WriteObject(&root);
  out.WriteObject(&root);
  const Bytes& bytes = out.Bytes();
  // Every length from 0 to size − 1 is tried. Some prefixes end after the first root, so the
  // failure must come from the second read. A sanitizer build reports any partial object left
  // undeleted.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Archive in(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(CauseOf([&] {
                std::unique_ptr<Serializable> first(in.ReadObject(XELTO_RUNTIME_CLASS(TestNode)));
                in.ReadObject(XELTO_RUNTIME_CLASS(TestNode));
              }),
              ArchiveException::endOfFile)
        << "prefix " << n;
  }
}

// After an object fails to load, the objects read inside it are gone with it:
// a later tag naming one of them is a bad index, not a dangling pointer.
TEST(Serializable, ObjectsOfAFailedLoadCannotBeReferenced) {
  // A pair whose first child, point 4, loads and whose second names an unknown class. The last two
  // bytes then name point 4 again.
  Bytes bytes = Append(Hex({0xff, 0xff, 0x01, 0x00, 0x08, 0x00}), "TestPair");   // class 1, pair 2
  bytes = Append(bytes, std::string_view("\xff\xff\x01\x00\x09\x00TestPoint", 15));  // class 3, point 4
  bytes.resize(bytes.size() + 26, 0);
  bytes = Append(bytes, std::string_view("\xff\xff\x01\x00\x07\x00Missing", 13));
  bytes.push_back(0x04);
  bytes.push_back(0x00);
  Archive in(bytes);
  EXPECT_EQ(CauseOf([&] { in.ReadObject(nullptr); }), ArchiveException::badClass);
  // The failed pair took point 4 with it, so a reference to 4 is an unknown index, not a pointer
  // to freed memory.
  EXPECT_EQ(CauseOf([&] { in.ReadObject(XELTO_RUNTIME_CLASS(TestPoint)); }), ArchiveException::badIndex);
}

// A skipped object is deleted with what it holds, and a later tag naming
// either is a bad index; a skipped reference leaves its object where it was.
TEST(Serializable, SkippedObjectsCannotBeReferenced) {
  TestNode node;
  node.id = 5;
  node.child = new TestPoint;
  TestPoint kept;
  Archive out;
  out.WriteObject(&kept);   // class 1, object 2
  out.WriteObject(&node);   // class 3, node 4, class 5, child 6
  out.WriteObject(&kept);   // a reference to object 2
  // The first skip consumes the node together with its child. Index 4 names the node and 6 names
  // the child, and after the skip both are unknown.
  for (std::uint8_t tag : {0x04, 0x06}) {
    Archive in(Concat(out.Bytes(), Hex({tag, 0x00})));
    std::unique_ptr<Serializable> first(in.ReadObject(nullptr));
    in.SkipObject();
    in.SkipObject();
    EXPECT_EQ(CauseOf([&] { in.ReadObject(XELTO_RUNTIME_CLASS(Serializable)); }), ArchiveException::badIndex)
        << int(tag);
  }
  // The second skip passes over only a reference, so object 2, still owned by first, can be
  // referenced again.
  Archive in(Concat(out.Bytes(), Hex({0x02, 0x00})));
  std::unique_ptr<Serializable> first(in.ReadObject(nullptr));
  in.SkipObject();
  in.SkipObject();
  EXPECT_EQ(in.ReadObject(nullptr), first.get());
}
