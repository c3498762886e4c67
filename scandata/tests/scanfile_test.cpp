// The chunked scan-file container: reading the blocks through the view and
// through the file, the comment and info blocks, the factory of the file
// kinds, the reference frame and its comment, the archive form, and the
// stripe base with its lazy box and plane.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "Archive.h"
#include "MessageBox.h"
#include "TazFixture.h"

namespace {

using namespace taztest;

// Opens the file with flags 0 through a bare CQV_File. It answers null when OpenFile fails, so a
// test can tell refused headers from accepted ones.
std::unique_ptr<CQV_File> OpenBase(const std::string& path) {
  auto file = std::make_unique<CQV_File>();
  file->SetName(platform::Utf8ToWide(path));
  if (!file->OpenFile(0)) return nullptr;
  return file;
}

// Each case builds a file from a versioned signature, blocks added by AddChunk and optional
// trailing bytes. It then checks what ReadChunks answers and how much of the comment was read
// before reading stopped.
TEST(ScanFileReadTest, BlocksEndExactlyAtTheEndOfTheFile) {
  TempFolder folder;
  auto image = [](std::initializer_list<std::pair<std::uint16_t, Bytes>> blocks, const Bytes& tail = {}) {
    Bytes out = Signature("HOV_____________", 4);
    for (const auto& [type, payload] : blocks) AddChunk(out, type, payload);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  const Bytes hello = CommentPayload(L"Hello");
  // Dropping the last two bytes removes the UTF-16 terminator, so the comment is stored without
  // its 0.
  Bytes unterminated = hello;
  unterminated.resize(unterminated.size() - 2);
  // A six-byte block header padded to 16 bytes, whose stated length runs past the end of the file.
  Bytes beyond = {7, 0, 100, 0, 0, 0};
  beyond.resize(16);
  struct Case {
    const char* what;
    Bytes image;
    bool answer;
    std::wstring comment;
  };
  // Blocks of type 0, type 255 or length 0 stop reading before the Hello block, so the comment
  // stays empty. Failures found after that block still leave Hello read, and the unknown type 7 is
  // skipped.
  const Case cases[] = {
      {"header only", image({}), true, L""},
      {"unknown type skipped", image({{7, Bytes(10, 0xAB)}, {1, hello}}), true, L"Hello"},
      {"last block passes the end", image({{1, hello}}, beyond), false, L"Hello"},
      {"refused last block", image({{1, hello}, {12, Bytes(127, 0)}}), false, L"Hello"},
      {"type 0", image({{0, Bytes(4, 0)}, {1, hello}}), false, L""},
      {"type 255", image({{255, Bytes(4, 0)}, {1, hello}}), false, L""},
      {"length 0", image({{1, {}}, {1, hello}}), false, L""},
      {"three stray bytes", image({{1, hello}}, Bytes(3, 0)), false, L"Hello"},
      {"a kind's block refused by the base", image({{1, hello}, {50, Bytes(73, 0)}}), false, L"Hello"},
      {"comment without its 0", image({{1, unterminated}}), true, L"Hello"},
      {"comment cut at its 0", image({{1, CommentPayload(std::wstring(L"ab\0cd", 5))}}), true, L"ab"},
  };
  for (const Case& c : cases) {
    const auto file = OpenBase(folder.Put("case.hov", Text(c.image)));
    ASSERT_NE(file, nullptr) << c.what;
    // GetVersionRef reports the version written by Signature, 4 in every case.
    EXPECT_EQ(file->GetVersionRef(), 4) << c.what;
    EXPECT_EQ(file->ReadChunks(), c.answer) << c.what;
    EXPECT_EQ(file->GetComment(), c.comment) << c.what;
  }
}

// The info block keeps all 128 bytes as written. Files of 19 bytes or of none fail to open without
// showing any message box.
TEST(ScanFileReadTest, InfoBlockAndShortHeaders) {
  TempFolder folder;
  Bytes image = Signature();
  Bytes info(128);
  for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<std::uint8_t>(i);
  AddChunk(image, CQV_File::chunkInfo, info);
  const auto file = OpenBase(folder.Put("info.taz", Text(image)));
  ASSERT_TRUE(file->ReadChunks());
  EXPECT_EQ(file->GetInfoBlockRef()[127], 127);

  // The scripted responder records each message box, so the test can assert that none was shown.
  platform::ScriptedMessageBoxResponder boxes;
  EXPECT_EQ(OpenBase(folder.Put("short.taz", std::string(19, 'T'))), nullptr);
  EXPECT_EQ(OpenBase(folder.Put("empty.taz", "")), nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
}

// A TAZ file that reads its blocks through the file instead of a view.
class StreamedTaz : public CQV_ZEBFile {
 public:
  using CQV_ZEBFile::CQV_ZEBFile;
  // GetMappedView stays null after OpenWithoutView, so ReadChunks here reads every block from the
  // file itself.
  bool OpenStreamed() { return OpenWithoutView() && ReadChunks(); }
};

// A criteria block of a leading 1 and the int16 values 7, 8 and 9 reads as CRT_CALIB:7 8 9 on both
// paths. Both paths also give the same three z values for the single stripe.
TEST(ScanFileReadTest, ViewAndFileReadTheSameBlocks) {
  TempFolder folder;
  Bytes image = TazImage({3});
  Bytes criteria = {1};
  for (std::int16_t v : {7, 8, 9}) Put(criteria, v);
  AddChunk(image, CQV_File::chunkCrt, criteria);
  const std::string path = folder.Put("crt.taz", Text(image));

  const auto viewed = ReadTaz(path);
  StreamedTaz streamed(platform::Utf8ToWide(path), nullptr);
  ASSERT_TRUE(streamed.OpenStreamed());
  EXPECT_EQ(streamed.GetMappedView(), nullptr);
  for (CQV_ZEBFile* file : {viewed.get(), static_cast<CQV_ZEBFile*>(&streamed)}) {
    EXPECT_EQ(file->GetCriteriaText(), L"CRT_CALIB:7 8 9\n");
    EXPECT_EQ(file->GetComment(), L"");
    EXPECT_EQ(file->GetStripeCount(), 1);
  }
  const auto fromView = viewed->GetListStripe()->GetAt(0)->GetListPoint();
  const auto fromFile = streamed.GetListStripe()->GetAt(0)->GetListPoint();
  ASSERT_EQ(fromFile->GetSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ((*fromFile)[i].z, (*fromView)[i].z);
  // Record addresses and changes in place need the view.
  EXPECT_EQ(streamed.GetListStripe()->GetAt(0)->GetFlaggedListPoint(), nullptr);
  // LoadPoints is refused on the streamed file even when it is handed the points read through the
  // view.
  EXPECT_FALSE(streamed.GetListStripe()->GetAt(0)->LoadPoints(fromView.get()));
}

// The signature takes 20 bytes and an empty comment adds none. Hello then becomes a two-byte type
// 1, a four-byte length and five UTF-16 letters with their 0, which is 6 × 2 = 12 bytes.
TEST(ScanFileWriteTest, CommentBlock) {
  TempFolder folder;
  const std::string path = folder / "comment.taz";
  CQV_File file;
  file.SetName(platform::Utf8ToWide(path));
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteSignature(CQV_File::MakeSignature(CQV_File::kindTAZ, 1)));
  ASSERT_TRUE(file.WriteCommentChunk(L""));
  EXPECT_EQ(file.GetLength(), 20u);
  ASSERT_TRUE(file.WriteCommentChunk(L"Hello"));
  ASSERT_TRUE(file.CloseFile());
  const Bytes bytes = FileBytes(path);
  const Bytes expected = {1, 0, 12, 0, 0, 0, 'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0, 0};
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.end()), expected);
  // Only the first 16 bytes are text; the remaining four signature bytes are not checked here.
  EXPECT_EQ(Text(Bytes(bytes.begin(), bytes.begin() + 16)), "TAZ_____________");
}

// A path at which open() fails even for root: a Unix socket.
std::string MakeSocket(const TempFolder& folder) {
  const std::string path = folder / "socket.taz";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // strncpy stops one byte short of sun_path, so the zero-initialised address keeps its
  // terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  return path;
}

// For a missing file the kind argument picks the class, but for an existing file the signature
// does, whatever kind is passed. HOV and SNY files are made only when their runtime classes are
// registered. MIRE, kinds 8 and -1 and a bare 16-byte file are not made in these cases. The error
// text is empty exactly when a file is made, and a made file keeps the given path but is not open.
TEST(ScanFileFactoryTest, KindsAndTags) {
  TempFolder folder;
  const bool hov = platform::RuntimeClass::FromName("CQV_HOVFile") != nullptr;
  const bool sny = platform::RuntimeClass::FromName("CQV_SNYFile") != nullptr;
  struct Case {
    const char* what;
    std::string path;
    int kind;
    bool made;
  };
  const Case cases[] = {
      {"missing TAZ", folder / "new.taz", CQV_File::kindTAZ, true},
      {"missing HOV", folder / "new.hov", CQV_File::kindHOV, hov},
      {"missing SNY", folder / "new.sny", CQV_File::kindSNY, sny},
      {"missing MIRE", folder / "new.mir", CQV_File::kindMIRE, false},
      {"missing kind 8", folder / "new.x", 8, false},
      {"missing kind -1", folder / "new.y", -1, false},
      {"existing TAZ", folder.Put("a.dat", Text(Signature())), CQV_File::kindMIRE, true},
      {"existing HOV", folder.Put("b.dat", Text(Signature("HOV_____________", 4))), CQV_File::kindTAZ, hov},
      {"existing SNY", folder.Put("c.dat", Text(Signature("SNY_____________"))), CQV_File::kindTAZ, sny},
      {"existing MIRE", folder.Put("d.dat", Text(Signature("MIRE____________"))), CQV_File::kindTAZ, false},
      {"existing short", folder.Put("e.dat", "TAZ_____________"), CQV_File::kindTAZ, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto file = CQV_File::OpenScanFile(platform::Utf8ToWide(c.path), nullptr, c.kind, &error);
    EXPECT_EQ(file != nullptr, c.made) << c.what;
    EXPECT_EQ(error.empty(), c.made) << c.what << ": " << error;
    if (file) {
      EXPECT_EQ(platform::WideToUtf8(file->GetFileName()), c.path) << c.what;
      EXPECT_FALSE(file->IsOpen()) << c.what;
    }
  }
  // The error argument can be left out, and the TAZ kind yields a CQV_ZEBFile.
  const auto taz = CQV_File::OpenScanFile(platform::Utf8ToWide(folder / "t.taz"), nullptr, CQV_File::kindTAZ);
  EXPECT_TRUE(taz->IsKindOf(XELTO_RUNTIME_CLASS(CQV_ZEBFile)));

  platform::ScriptedMessageBoxResponder boxes;
  // The socket path exists but cannot be opened. OpenScanFile answers null and shows one message
  // box with only an OK button.
  EXPECT_EQ(CQV_File::OpenScanFile(platform::Utf8ToWide(MakeSocket(folder)), nullptr, CQV_File::kindTAZ), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].flags & platform::MB_TYPEMASK, platform::MB_OK);
}

// A file under a missing directory fails with flags 0 and with modeCreate alike. Each failure
// shows a box whose text starts with the full path.
TEST(ScanFileOpenTest, FailuresAreShownAndBareNamesBecomeFullPaths) {
  TempFolder folder;
  platform::ScriptedMessageBoxResponder boxes;
  for (unsigned flags : {0u, CQV_File::modeCreate}) {
    CQV_ZEBFile file(platform::Utf8ToWide(folder / "missing/scan.taz"), nullptr);
    EXPECT_FALSE(file.OpenFile(flags));
    EXPECT_FALSE(file.IsOpen());
  }
  ASSERT_EQ(boxes.Shown().size(), 2u);
  const std::wstring expected = L"The file " + platform::Utf8ToWide(folder / "missing/scan.taz") + L" could not be opened: ";
  EXPECT_EQ(boxes.Shown()[0].text.substr(0, expected.size()), expected);

  // A bare name is resolved against the working directory at open time. The name checked after the
  // previous directory is restored still holds the folder path.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  CQV_ZEBFile bare(L"bare.taz", nullptr);
  EXPECT_TRUE(bare.OpenFile(CQV_File::modeCreate));
  std::filesystem::current_path(previous);
  EXPECT_EQ(platform::WideToUtf8(bare.GetFileName()), folder / "bare.taz");
}

// Each step sets a frame or null and checks the answer, the status, the comment and the minimum x
// of the file box. The frame already held, or null with none held, answers false with status 0. A
// moved frame of the same name gives 1, another name on the same matrix 2, and a new name and
// matrix 3. The translation of 5 moves the box to x = 5, and clearing brings it back to 0.
TEST(ScanFileReferenceTest, StatusesAndComment) {
  TempFolder folder;
  const auto file = ReadTaz(folder.Put("ref.taz", Text(TazImage({4}))));
  file->SetComment(L"Scan");
  const CQV_Matrix m1(0, 0, 0, 0, 0, 0);
  const CQV_Matrix m2(5, 0, 0, 0, 0, 0);
  const CQV_Matrix m3(5, 0, 0, 90, 0, 0);
  const CQV_Reference a(m1, L"A", L"");
  const CQV_Reference aMoved(m2, L"A", L"");
  const CQV_Reference b(m2, L"B", L"");
  const CQV_Reference c(m3, L"C", L"");
  struct Step {
    const CQV_Reference* frame;
    bool answer;
    int status;
    std::wstring comment;
    double minX;  // of the file's box in its new frame
  };
  const Step steps[] = {
      {&a, true, 3, L"Scan & A", 0.0},          {&a, false, 0, L"Scan & A\nA", 0.0},
      {&aMoved, true, 1, L"Scan & A\nA", 5.0},  {&b, true, 2, L"Scan & A\nB", 5.0},
      {&c, true, 3, L"Scan & A\nC", 5.0}, {nullptr, true, 3, L"Scan & A", 0.0},
      {nullptr, false, 0, L"Scan & A", 0.0},
  };
  CQV_Stripe* stripe = file->GetListStripe()->GetAt(0);
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    const Step& s = steps[k];
    const CQV_BoundingBox* before = stripe->GetBoundingBox();
    // kept copies the box, so its contents can be compared with those held after the call.
    const CQV_BoundingBox kept = *before;
    int status = -1;
    EXPECT_EQ(file->SetReference(s.frame, &status), s.answer) << "step " << k;
    EXPECT_EQ(status, s.status) << "step " << k;
    EXPECT_EQ(file->GetComment(), s.comment) << "step " << k;
    // A refused step must leave the stripe's cached box object and its contents untouched.
    if (!s.answer) {
      EXPECT_EQ(stripe->GetBoundingBox(), before) << "step " << k;
      EXPECT_EQ(stripe->GetBoundingBox()->m_max.x, kept.m_max.x) << "step " << k;
    }
    EXPECT_NEAR(file->GetBoundingBox()->m_min.x, s.minX, 1e-9) << "step " << k;
  }
  // A first frame on an empty comment starts its second line.
  CQV_ZEBFile blank;
  EXPECT_TRUE(blank.SetReference(&a));
  EXPECT_EQ(blank.GetComment(), L"\nA");
  // DeleteReference answers false here, and afterwards the file holds no frame.
  EXPECT_FALSE(blank.DeleteReference());
  EXPECT_EQ(blank.GetReference(), nullptr);
}

// New drawing parameters drop the cached stripe boxes: with SmoothCamera at 2, the rebuilt box
// starts at x = 2 instead of 0.
TEST(ScanFileReferenceTest, DrawingParametersDropStripeBoxes) {
  TempFolder folder;
  const auto file = ReadTaz(folder.Put("d.taz", Text(TazImage({8}))));
  CQV_Stripe* stripe = file->GetListStripe()->GetAt(0);
  EXPECT_EQ(stripe->GetBoundingBox()->m_min.x, 0.0);
  _S_drawing_parameters parameters;
  parameters.SmoothCamera = 2;
  file->SetDrawingParameters(parameters);
  EXPECT_EQ(stripe->GetBoundingBox()->m_min.x, 2.0);
}

// The archive starts with version 4 as a little-endian 16-bit word, then the colour with its low
// byte 0x56 first. The load must consume every byte.
TEST(ScanFileArchiveTest, CurrentFormRoundTrip) {
  CQV_File original;
  original.SetName(L"C:\\Scans\\part.taz");
  original.SetColor(0x123456);
  original.SetAttribute1(7);
  original.SetAttribute2(-3);
  original.SetComment(L"Fixture");
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 10, 20, 30), L"Table", L"second");
  original.SetReference(&frame);
  platform::Archive store;
  original.Serialize(store);
  EXPECT_EQ(store.Bytes()[0], 4);
  EXPECT_EQ(store.Bytes()[1], 0);
  EXPECT_EQ(store.Bytes()[2], 0x56);

  platform::Archive load(store.Bytes());
  CQV_File loaded;
  loaded.Serialize(load);
  EXPECT_EQ(load.Remaining(), 0u);
  EXPECT_EQ(loaded.GetFileName(), L"C:\\Scans\\part.taz");
  EXPECT_EQ(loaded.GetColorRef(), 0x123456u);
  EXPECT_EQ(loaded.GetAttribute1Ref(), 7);
  EXPECT_EQ(loaded.GetAttribute2Ref(), -3);
  // The loaded comment carries the frame's name after the stored comment, joined by " & ".
  EXPECT_EQ(loaded.GetComment(), L"Fixture & Table");
  ASSERT_NE(loaded.GetReference(), nullptr);
  EXPECT_TRUE(*loaded.GetReference() == frame);

  // Cut short anywhere: the load fails and the object stays as it was.
  for (std::size_t size = 0; size < store.Bytes().size(); ++size) {
    platform::Archive cut(std::vector<std::uint8_t>(store.Bytes().begin(), store.Bytes().begin() + size));
    CQV_File target;
    target.SetName(L"kept");
    EXPECT_THROW(target.Serialize(cut), platform::ArchiveException) << size;
    EXPECT_EQ(target.GetFileName(), L"kept");
    // 255 is the colour of a fresh CQV_File, and it survives every truncated load.
    EXPECT_EQ(target.GetColorRef(), 255u);
  }
}

// Older forms hold the version, colour, name, attribute1, a CQV_Point object in version 1 only,
// attribute2, and a comment string in version 3 only. Versions 1 and 2 keep the comment set before
// loading. For version 9 only the two version bytes are consumed and the colour stays 255.
TEST(ScanFileArchiveTest, OlderVersions) {
  struct Case {
    std::uint16_t version;
    std::wstring name;
    int attribute2;
    std::wstring comment;
  };
  for (const Case& c : {Case{1, L"v1", 5, L"before"}, Case{2, L"v2", 6, L"before"}, Case{3, L"v3", 7, L"third"},
                        Case{9, L"", 1, L"before"}}) {
    platform::Archive store;
    store << c.version << std::int32_t{99};
    store.WriteString(c.name);
    store << std::int32_t{4};
    if (c.version == 1) {
      // The point is only read past; nothing of it ends up in the loaded file.
      const CQV_Point discarded(1, 2, 3);
      store.WriteObject(&discarded);
    }
    store << std::int32_t{c.attribute2};
    if (c.version == 3) store.WriteString(c.comment);
    platform::Archive load(store.Bytes());
    CQV_File file;
    file.SetName(L"old name");
    file.SetComment(L"before");
    file.Serialize(load);
    EXPECT_EQ(file.GetFileName(), c.name) << c.version;
    EXPECT_EQ(file.GetAttribute2Ref(), c.attribute2) << c.version;
    EXPECT_EQ(file.GetComment(), c.comment) << c.version;
    EXPECT_EQ(file.GetColorRef(), c.version == 9 ? 255u : 99u) << c.version;
    EXPECT_EQ(load.Remaining(), c.version == 9 ? store.Bytes().size() - 2 : 0u) << c.version;
  }
}

// The object of the first form is read and dropped: a later tag in the same
// archive that names it is refused, not answered with a deleted object.
TEST(ScanFileArchiveTest, TheDroppedObjectOfTheFirstFormCannotBeNamedAgain) {
  platform::Archive store;
  store << std::uint16_t{1} << std::int32_t{99};
  store.WriteString(L"v1");
  store << std::int32_t{4};
  const CQV_Point dropped(1, 2, 3);
  store.WriteObject(&dropped);  // class 1, object 2
  store << std::int32_t{5};
  store.WriteObject(&dropped);  // the same object again: tag 2
  platform::Archive load(store.Bytes());
  CQV_File file;
  file.Serialize(load);
  EXPECT_EQ(file.GetFileName(), L"v1");
  // Reading the second reference to the dropped point must throw badIndex rather than hand back
  // that object.
  try {
    load.ReadObject(XELTO_RUNTIME_CLASS(CQV_Point));
    ADD_FAILURE() << "a deleted object was named again";
  } catch (const platform::ArchiveException& e) {
    EXPECT_EQ(e.m_cause, platform::ArchiveException::badIndex);
  }
}

// A stripe of given points and pose, counting its reads.
class FixedStripe : public CQV_Stripe {
 public:
  // The base constructor receives the number of points as the point count and 1 as the index, the
  // order BaseAnswers checks.
  FixedStripe(CQV_File* file, std::vector<CQV_Point> points, const CQV_Matrix& pose)
      : CQV_Stripe(file, 0, static_cast<int>(points.size()), 1), m_points(std::move(points)), m_pose(pose) {}
  // Each call counts a read and returns a fresh copy of the fixed points, so the test can see when
  // the base reads again.
  std::unique_ptr<CQV_ListPoint> GetListPoint() override {
    ++reads;
    auto list = std::make_unique<CQV_ListPoint>();
    for (const CQV_Point& p : m_points) list->Add(std::make_unique<CQV_Point>(p));
    return list;
  }
  void GetMatrix(CQV_Matrix& out) override { out = m_pose; }
  int reads = 0;

 private:
  std::vector<CQV_Point> m_points;
  CQV_Matrix m_pose;
};

// GetBoundingBox reads the points once and caches the box, and ResetBoundingBox makes the next
// call read again. Two points with one on the pose origin give no plane, and no points give
// neither box nor plane.
TEST(StripeBaseTest, LazyBoxAndPlane) {
  CQV_File file;
  FixedStripe stripe(&file, {{3, 2, 0}, {1, 0, 0}, {2, 1, 0}}, CQV_Matrix(0, 5, 0, 0, 0, 0));
  const CQV_BoundingBox* box = stripe.GetBoundingBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->m_min.x, 1.0);
  EXPECT_EQ(box->m_max.y, 2.0);
  stripe.GetBoundingBox();
  EXPECT_EQ(stripe.reads, 1);
  stripe.ResetBoundingBox();
  stripe.GetBoundingBox();
  EXPECT_EQ(stripe.reads, 2);
  // Through (1, 0, 0), (3, 2, 0) and the pose's origin (0, 5, 0): the plane z = 0.
  const auto plane = stripe.GetPlane();
  ASSERT_NE(plane, nullptr);
  EXPECT_NEAR(std::fabs(plane->GetNormal().z), 1.0, 1e-12);
  EXPECT_NEAR(plane->Distance(CQV_Point(7, -4, 0)), 0.0, 1e-12);

  FixedStripe onOrigin(&file, {{0, 5, 0}, {1, 6, 1}}, CQV_Matrix(0, 5, 0, 0, 0, 0));
  EXPECT_EQ(onOrigin.GetPlane(), nullptr);
  FixedStripe empty(&file, {}, CQV_Matrix());
  EXPECT_EQ(empty.GetBoundingBox(), nullptr);
  EXPECT_EQ(empty.GetPlane(), nullptr);
}

// The base stripe holds no points, so every list getter answers null and LoadPoints false. HasData
// is still true, and the count comes from the constructor until ResetPointCount sets it to 0. The
// colour and attribute1 are the owning file's.
TEST(StripeBaseTest, BaseAnswers) {
  CQV_File file;
  file.SetColor(0xABCDEF);
  file.SetAttribute1(12);
  CQV_Stripe stripe(&file, 40, 9, 3);
  EXPECT_EQ(stripe.GetListLC(1), nullptr);
  EXPECT_EQ(stripe.GetListPoint(), nullptr);
  EXPECT_EQ(stripe.BuildListPoint(), nullptr);
  EXPECT_EQ(stripe.GetFlaggedListPoint(), nullptr);
  EXPECT_FALSE(stripe.LoadPoints(nullptr));
  // floats starts non-null, so the check shows that GetPointsFloat clears it.
  const float* floats = reinterpret_cast<const float*>(&file);
  EXPECT_EQ(stripe.GetPointsFloat(floats), 0);
  EXPECT_EQ(floats, nullptr);
  CQV_Matrix pose(1, 2, 3, 4, 5, 6);
  // GetMatrix overwrites the pose passed in, whatever it held, with the identity.
  stripe.GetMatrix(pose);
  EXPECT_TRUE(pose.IsIdentity());
  EXPECT_TRUE(stripe.HasData());
  EXPECT_EQ(stripe.GetFileColorRef(), 0xABCDEFu);
  EXPECT_EQ(stripe.GetFileAttribute1(), 12);
  EXPECT_EQ(stripe.GetIndexRef(), 3);
  EXPECT_EQ(stripe.GetPointCount(), 9);
  stripe.ResetPointCount();
  EXPECT_EQ(stripe.GetPointCount(), 0);
}

}  // namespace
