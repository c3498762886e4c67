// The common container of the scan files: a 20-byte header (a 16-character
// kind tag, a zero word and the kind's version) followed by blocks (chunks)
// of a 16-bit type (1 to 254), a 32-bit payload length (above 0) and the
// payload, little-endian, back to back to the end of the file.
//
// CQV_File keeps what every scan file has (name, comment, 128-byte info
// block, colour, reference frame, display record, stripes, progress sink),
// reads the blocks and hands each to the handler of its type. Reading goes
// through a view of the whole file (mapped with every page in place at
// once; points rewritten in place reach the file), or through the file itself for the
// kinds that open without a view. Writing goes to a new file beside the target that takes
// the target's place only when it is closed after complete success: a
// failed or abandoned write leaves the previous file as it was.
//
// Every offset and length is 64-bit; every block length is checked against
// the bytes that remain before its payload is touched.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CQV_BoundingBox.h"
#include "CQV_ListStripe.h"
#include "CQV_ProgressSink.h"
#include "CQV_Reference.h"
#include "CQV_String.h"
#include "DrawingParameters.h"
#include "Files.h"
#include "MappedFile.h"
#include "Serializable.h"

class CQV_File : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_File)

  // File kinds: the kind number is the position of the tag in the table of
  // tags ("HOV_____________", "TAZ_____________", ...).
  enum Kind { kindHOV = 0, kindTAZ = 1, kindFACET = 2, kindMIRE = 3, kindSHEET = 4, kindMACHINE = 5,
              kindUNKNOWN = 6, kindSNY = 7 };

  // Open flag: create (or replace) the file instead of reading it.
  static constexpr unsigned modeCreate = 0x1000;

  static constexpr std::size_t kSignatureSize = 20;
  static constexpr std::size_t kChunkHeaderSize = 6;
  static constexpr std::size_t kInfoBlockSize = 128;
  using Signature = std::array<std::uint8_t, kSignatureSize>;
  using InfoBlock = std::array<std::uint8_t, kInfoBlockSize>;

  // Block types of the container and of the kinds that read them.
  enum ChunkType : std::uint16_t {
    chunkComment = 1, chunkZEBHeader = 2, chunkZEBStripe = 3, chunkCrt = 4, chunkInfo = 12,
    chunkFusionGrid = 49, chunkHOVHeader = 50, chunkCalibration = 51, chunkHOVStripe = 52,
    chunkSNYHeader = 60, chunkSNYStripe = 61,
  };

  // A block as a handler sees it: the payload and its offset in the file.
  struct Chunk {
    std::uint64_t offset;
    std::span<const std::uint8_t> payload;
  };

  explicit CQV_File(CQV_ProgressSink* notifyWindow = nullptr);
  CQV_File(const CQV_File&) = delete;
  CQV_File& operator=(const CQV_File&) = delete;
  // Closes a view or a file being read; a write not yet closed is abandoned
  // and the previous file stays.
  ~CQV_File() override;

  // A new, unopened object of the class that serves the file: for a missing
  // file, the class of the kind (HOV, TAZ or SNY); for an existing one, the
  // class whose tag its header carries. None for any other kind or tag, and
  // for a kind whose class this program lacks; an existing file that cannot
  // be read is reported in a message box and gives none. The reason of a
  // refusal goes to *error when asked.
  static std::unique_ptr<CQV_File> OpenScanFile(const std::wstring& name, CQV_ProgressSink* notifyWindow,
                                                int kind, std::string* error = nullptr);
  // The 20-byte header of a kind (a kind outside the table gets the
  // "UNKNOWN_________" tag).
  static Signature MakeSignature(int kind, std::uint16_t version);

  // Archive form: version word 4, colour, name, attribute 1, attribute 2,
  // comment, reference frame as an object (none allowed). Versions 1 to 3
  // load their older forms; any other version only empties the name. A load
  // that fails changes nothing.
  void Serialize(platform::Archive& archive) override;

  // Opens the name: with modeCreate, for writing a new file; otherwise the
  // whole file is viewed in memory (read-write) and its header read, the
  // answer telling whether the 20 header bytes were there. A file that
  // cannot be opened is reported in a message box ("The file %s could not
  // be opened: %s") and answers false. A bare name becomes a full path.
  virtual bool OpenFile(unsigned flags, int callerValue = 0);
  // Releases the view or the file being read; a file being written takes
  // the target's place, unless a write failed: the answer is then false
  // and the previous file stays.
  bool CloseFile();
  bool IsOpen() const;

  // Reads the 20 header bytes at the start; false when the file is shorter.
  // The read position moves past them.
  bool ReadSignature(Signature& out);
  // Reads the blocks from the read position to the end of the file and
  // hands each to its handler (types without one are skipped). True when
  // the blocks end exactly at the end of the file; false at a block of type
  // 0 or above 254, of length 0, passing the end of the file, or refused by
  // its handler.
  bool ReadChunks();

  // Writing, at the end of what was written; false on any failure (the
  // file then never replaces the previous one).
  bool WriteSignature(const Signature& signature);
  bool WriteChunkHeader(std::uint16_t type, std::uint32_t length);
  // Block 1 with the text as UTF-16 and its terminating 0; an empty text
  // writes nothing and answers true.
  bool WriteCommentChunk(const std::wstring& text);
  // Keeps the bytes as the info block and writes block 12.
  bool WriteInfoChunk(const InfoBlock& info);

  // Sets the reference frame (a copy of frame, or none) and adds its name
  // to the comment. *status, when asked: 0 same name and matrix, 1 same
  // name and another matrix, 2 another name and the same matrix, 3 another
  // name and matrix, or a frame set where there was none, or removed. False
  // when the frame does not change; otherwise every cached box is dropped.
  virtual bool SetReference(const CQV_Reference* frame, int* status = nullptr);
  // Deletes the frame; false.
  virtual bool DeleteReference();
  const CQV_Reference* GetReference() const { return m_reference.get(); }

  // Keeps a copy; every stripe drops its cached box.
  void SetDrawingParameters(const _S_drawing_parameters& parameters);
  const _S_drawing_parameters& GetDrawingParameters() const { return m_drawingParameters; }

  // Nothing in the base: true.
  virtual bool Commit();
  // The file kind's box of all its points; none in the base until a kind
  // sets it.
  virtual const CQV_BoundingBox* GetBoundingBox();

  // Conversion hooks of the copy into a TAZ file: whether the stripe poses
  // of this file need ReorientAxes, and the flag byte its points take
  // (-1: each point keeps its own flag).
  virtual bool ReorientsCopiedPoses() const { return false; }
  virtual int CopiedPointFlag() const { return -1; }

  // The bytes at an offset: in place in the view, otherwise read from the
  // file into scratch. Empty when the range is not wholly in the file.
  std::span<const std::uint8_t> GetBytes(std::uint64_t offset, std::size_t count,
                                         std::vector<std::uint8_t>& scratch) const;
  // Tells the progress sink, when it is set and visible, that a stripe is
  // about to be read.
  void NotifyStripeRead(std::int64_t stripe) const;

  const CQV_String& GetFileName() const { return m_name; }
  // The file's length (the bytes written so far while writing).
  std::uint64_t GetLength() const;
  const std::string& GetLastError() const { return m_lastError; }

  void SetName(const std::wstring& name) { m_name = CQV_String(name); }
  void SetComment(const std::wstring& comment) { m_comment = comment; }
  const std::wstring& GetComment() const { return m_comment; }
  void SetInfoBlock(const InfoBlock& info) { m_infoBlock = info; }
  void GetInfoBlock(InfoBlock& out) const { out = m_infoBlock; }
  InfoBlock& GetInfoBlockRef() { return m_infoBlock; }
  void SetColor(std::uint32_t color) { m_color = color; }
  std::uint32_t& GetColorRef() { return m_color; }
  void SetAttribute1(int value) { m_attribute1 = value; }
  void SetAttribute2(int value) { m_attribute2 = value; }
  int& GetAttribute1Ref() { return m_attribute1; }
  int& GetAttribute2Ref() { return m_attribute2; }
  void SetCommitFlag(bool flag) { m_commitFlag = flag; }
  // A file written as a scratch copy is put in place without waiting for
  // the disk (platform::AtomicFileWriter::SetFlushToDisk); set before opening.
  void SetFlushToDisk(bool flush) { m_flushToDisk = flush; }
  bool GetCommitFlag() const { return m_commitFlag; }
  void ClearNotifyWindow() { m_notifyWindow = nullptr; }
  CQV_ProgressSink*& GetNotifyWindowRef() { return m_notifyWindow; }
  std::uint16_t& GetVersionRef() { return m_version; }
  int GetCallerValue() const { return m_callerValue; }
  std::uint64_t GetReadPosition() const { return m_readPosition; }
  // The whole file in memory while it is viewed, else null.
  const std::uint8_t* GetMappedView() const { return m_view.IsOpen() ? m_view.Data() : nullptr; }
  CQV_ListStripe* GetListStripe() const { return m_listStripe.get(); }

 protected:
  // Block handlers: true lets the reading go on. The base takes the comment
  // and the info block and refuses the blocks of the file kinds.
  virtual bool OnCommentChunk(const Chunk& chunk);
  virtual bool OnInfoChunk(const Chunk& chunk);
  virtual bool OnZEBHeaderChunk(const Chunk& chunk);
  virtual bool OnZEBStripeChunk(const Chunk& chunk);
  virtual bool OnCrtChunk(const Chunk& chunk);
  virtual bool OnHOVHeaderChunk(const Chunk& chunk);
  virtual bool OnCalibrationChunk(const Chunk& chunk);
  virtual bool OnHOVStripeChunk(const Chunk& chunk);
  virtual bool OnFusionGridChunk(const Chunk& chunk);
  virtual bool OnSNYHeaderChunk(const Chunk& chunk);
  virtual bool OnSNYStripeChunk(const Chunk& chunk);

  // Where a file opened with modeCreate is written until it is closed: the
  // name itself in the base.
  virtual std::string GetWritePath() const;
  // The name as a path of this system ('\' read as a separator).
  std::string GetPath() const { return PathOf(m_name); }
  static std::string PathOf(const std::wstring& name);

  // Opens the name for reading through the file itself, without a view, and
  // reads its header (the kinds that read their blocks from the file).
  bool OpenWithoutView();
  // Opens the name for reading through a read-only view of the whole file
  // (a copy of a small one), reading nothing (the kinds without the
  // container's header); false, the cause recorded, when it cannot be
  // viewed.
  bool OpenReadOnlyView();

  bool WriteBytes(const void* data, std::size_t size);
  // Room for size more bytes at the end of the file, for the caller to fill
  // in place before its next write (platform::AtomicFileWriter::Extend);
  // null, the cause recorded, when there is none.
  std::uint8_t* ExtendWrite(std::size_t size);
  // Overwrites bytes already written.
  bool WriteBytesAt(std::uint64_t offset, const void* data, std::size_t size);
  std::uint64_t GetWritePosition() const;
  bool IsWriting() const { return m_writer != nullptr; }
  // The view for in-place changes; null unless viewed read-write.
  std::uint8_t* GetMutableView() { return m_view.IsOpen() ? m_view.MutableData() : nullptr; }
  void SetReadPosition(std::uint64_t position) { m_readPosition = position; }
  bool Fail(const std::string& reason);
  // Drops the cached boxes of the file and of its stripes.
  void ResetBoundingBoxes();

  int m_callerValue = 0;
  std::uint32_t m_color = 255;
  int m_attribute2 = 1;
  bool m_commitFlag = false;
  std::wstring m_comment;
  CQV_ProgressSink* m_notifyWindow;
  std::unique_ptr<CQV_Reference> m_reference;
  _S_drawing_parameters m_drawingParameters;
  std::uint64_t m_mappedLength = 0;
  CQV_String m_name;
  std::unique_ptr<CQV_ListStripe> m_listStripe;
  std::uint64_t m_readPosition = 0;
  std::uint16_t m_version = 0;
  std::unique_ptr<CQV_BoundingBox> m_boundingBox;
  platform::MappedFile m_view;
  int m_attribute1 = 0;
  InfoBlock m_infoBlock{};

 private:
  void BeginOpen(int callerValue);
  bool ReportOpenFailure(const std::string& reason);
  bool DispatchChunk(std::uint16_t type, const Chunk& chunk);
  bool ReadFromFile(std::uint64_t offset, std::size_t count, void* out) const;
  bool CloseReading();

  int m_fd = -1;  // the file read without a view
  std::unique_ptr<platform::AtomicFileWriter> m_writer;
  bool m_flushToDisk = true;
  std::string m_lastError;
};
